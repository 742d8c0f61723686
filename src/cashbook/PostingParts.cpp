#include "cashbook/PostingParts.h"

#include "cashbook/AccountChooser.h"
#include "cashbook/DayPicker.h"
#include "ui/Colors.h"
#include "ui/DigitsOnly.h"
#include "ui/FormParts.h"

#include <QComboBox>
#include <QPlainTextEdit>

namespace qm::posting {

QComboBox* listBox(QWidget* parent, const QString& name) {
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
    captioned(frame, boxes.date, QStringLiteral("Date:"), 360, 330);
    boxes.description = new QPlainTextEdit(frame);
    boxes.description->setObjectName(QStringLiteral("Text1"));
    captioned(frame, boxes.description, QStringLiteral("Discription:"), 840, 1800);
    boxes.amount =
        parts::textBox(frame, QStringLiteral("Text2"),
                       designFont(QStringLiteral("Verdana"), 12, true), colors::kTextGreen);
    captioned(frame, boxes.amount, QStringLiteral("Amount:"), 2760, 420);
    boxes.amount->setText(QStringLiteral("0"));
    DigitsOnly(boxes.amount);
    return boxes;
}

AccountChooser* accountBoxes(QWidget* frame, QObject* owner) {
    QComboBox* types = listBox(frame, QStringLiteral("Combo1"));
    captioned(frame, types, QStringLiteral("Account Type:"), 360, 330);
    QComboBox* names = listBox(frame, QStringLiteral("Combo3"));
    captioned(frame, names, QStringLiteral("Account Name:"), 840, 330);
    QComboBox* numbers = listBox(frame, QStringLiteral("Combo2"));
    captioned(frame, numbers, QStringLiteral("Account Number:"), 1320, 330);
    return new AccountChooser(types, names, numbers, owner);
}

} // namespace qm::posting
