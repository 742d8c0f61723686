/*
 * Builds the controls the posting windows share and moves data between them and a BookEntry.
 * detailsFrame places the date, description and amount boxes in a coloured frame. readEntry turns
 * their text into an entry or shows why it cannot, and clearEntry resets them after a save.
 * accountBoxes builds the three account lists and hands them to an AccountChooser.
 */
#include "cashbook/PostingParts.h"

#include "cashbook/AccountChooser.h"
#include "core/TypedAmount.h"
#include "ui/Colors.h"
#include "ui/DayPicker.h"
#include "ui/FormParts.h"
#include "ui/MultiLineBox.h"
#include "ui/RefusedBox.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace qm::posting {

QComboBox* listBox(QWidget* parent, const QString& name) {
    // A QComboBox is not editable unless made so, which makes this a list that takes no typing.
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    return box;
}

void captioned(QWidget* parent, QWidget* control, const QString& text, int top, int height,
               int labelWidth) {
    // The control ends where it always does; a wider caption narrows it.
    parts::captionedRow(parent, control, text, parent->font(),
                        {120, labelWidth, 120 + labelWidth, 4320 - 120 - labelWidth}, top, height);
}

Details detailBoxes(QWidget* frame) {
    Details boxes;
    boxes.date = new DayPicker(QStringLiteral("DTPicker1"), frame);
    // The rows sit at 360, 840 and 2760 twips. The description is 1800 high, so it ends at 2640,
    // and the amount row starts 120 below that.
    captioned(frame, boxes.date, QStringLiteral("Date:"), 360, 330);
    boxes.description = new QPlainTextEdit(frame);
    boxes.description->setObjectName(QStringLiteral("Text1"));
    LimitBoxLength(boxes.description);
    captioned(frame, boxes.description, QStringLiteral("Discription:"), 840, 1800);
    boxes.amount =
        parts::textBox(frame, QStringLiteral("Text2"),
                       designFont(QStringLiteral("Verdana"), 12, true), colors::kTextGreen);
    captioned(frame, boxes.amount, QStringLiteral("Amount:"), 2760, 420);
    // Any text: the posting names the box when it holds no amount.
    boxes.amount->setText(QStringLiteral("0"));
    return boxes;
}

Details detailsFrame(QWidget* parent, const QColor& colour, const QString& name,
                     const QRect& twips) {
    QGroupBox* frame =
        parts::colouredGroup(parent, QStringLiteral("Transaction Details:"), colour, name);
    parts::placeAt(frame, twips.x(), twips.y(), twips.width(), twips.height());
    return detailBoxes(frame);
}

std::optional<BookEntry> readEntry(const Details& boxes, std::optional<qint64> account,
                                   QWidget* accountBox, MoneyWay way) {
    if (const std::optional<PostingRefusal> refused = RefusePosting(
            boxes.description->toPlainText(), boxes.amount->text(), account.has_value())) {
        // The account widget is the default and is used when the refusal is about the account.
        QWidget* box = accountBox;
        if (refused->box == PostingBox::Description)
            box = boxes.description;
        else if (refused->box == PostingBox::Amount)
            box = boxes.amount;
        RefuseBox(box, refused->message);
        return std::nullopt;
    }
    // account is dereferenced only here, after RefusePosting has confirmed it holds a value; the
    // amount text has likewise already passed its parse.
    return BookEntry{boxes.date->date(), boxText(boxes.description), *account,
                     ReadTypedAmount(boxes.amount->text()).amount, way};
}

void clearEntry(const Details& boxes) {
    // The date and the account choice are left as they are.
    boxes.description->clear();
    boxes.amount->setText(QStringLiteral("0"));
}

AccountChooser* accountBoxes(QWidget* frame, QObject* owner) {
    QComboBox* types = listBox(frame, QStringLiteral("Combo1"));
    captioned(frame, types, QStringLiteral("Account Type:"), 360, 330);
    QComboBox* names = listBox(frame, QStringLiteral("Combo3"));
    captioned(frame, names, QStringLiteral("Account Name:"), 840, 330);
    QComboBox* numbers = listBox(frame, QStringLiteral("Combo2"));
    captioned(frame, numbers, QStringLiteral("Account Number:"), 1320, 330);
    // The three lists are laid out 480 twips apart. The chooser is parented to owner, not to the
    // frame.
    return new AccountChooser(types, names, numbers, owner);
}

} // namespace qm::posting
