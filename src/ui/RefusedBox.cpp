/*
 * Refusing a box shows the message first and only then calls FocusWholeText, so the cursor returns
 * to the box once the message is closed. AmountOfBox refuses any typed text that does not read as
 * an amount.
 */
#include "ui/RefusedBox.h"

#include "core/Messages.h"
#include "core/TypedAmount.h"
#include "ui/SelectAllOnFocus.h"

#include <QLineEdit>

namespace qm {

void RefuseBox(QWidget* box, const QString& message) {
    Messages::show(message);
    FocusWholeText(box);
}

void RefuseBox(QWidget* box, const MessageRequest& message) {
    Messages::show(message);
    FocusWholeText(box);
}

std::optional<Money> AmountOfBox(QLineEdit* box, const QString& caption) {
    const TypedAmount typed = ReadTypedAmount(box->text());
    // Any reading other than Read is refused, with the wording chosen by TypedAmountRefusal for
    // that reading and caption.
    if (typed.reading != AmountReading::Read) {
        RefuseBox(box, TypedAmountRefusal(typed, caption));
        return std::nullopt;
    }
    return typed.amount;
}

} // namespace qm
