/*
 * Builds the small widgets the staff windows are made of. Each widget gets its object name and the
 * shared window font here, so the windows only have to position them. Frames and captioned rows
 * are placed through the parts helpers, using the twip coordinates the caller passes in.
 */
#include "staff/StaffParts.h"

#include "ui/DateTyping.h"
#include "ui/FormParts.h"
#include "ui/MultiLineBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace qm {

namespace staffparts {

QFont windowFont() {
    return designFont(QStringLiteral("Verdana"), 8.25, true);
}

// A fixed date rather than today's, so every picker built from it shows the same date until a
// record is loaded.
QDate birthStart() {
    return QDate(2007, 11, 13);
}

QGroupBox* frame(QWidget* parent, const QString& title, const QColor& color, const QString& name,
                 int left, int top, int width, int height) {
    QGroupBox* box = parts::colouredGroup(parent, title, color, name);
    box->setFont(windowFont());
    parts::placeAt(box, left, top, width, height);
    return box;
}

QLineEdit* lineBox(QWidget* parent, const QString& name) {
    return parts::textBox(parent, name, windowFont());
}

QPlainTextEdit* multiBox(QWidget* parent, const QString& name) {
    auto* box = new QPlainTextEdit(parent);
    box->setObjectName(name);
    box->setFont(windowFont());
    // LimitBoxLength is applied before the box is handed back, so every multi-line box the staff
    // windows get carries it.
    LimitBoxLength(box);
    return box;
}

QComboBox* pickList(QWidget* parent, const QString& name) {
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->setFont(windowFont());
    return box;
}

QComboBox* typingList(QWidget* parent, const QString& name, const QStringList& items) {
    QComboBox* box = parts::typingList(parent, name, items);
    box->setFont(windowFont());
    return box;
}

QDateEdit* datePicker(QWidget* parent, const QString& name, const QDate& date) {
    auto* picker = new QDateEdit(parent);
    picker->setObjectName(name);
    picker->setFont(windowFont());
    // The calendar popup lets a date be picked from a calendar as well as typed.
    picker->setCalendarPopup(true);
    TypedDates(picker);
    picker->setDate(date);
    return picker;
}

QCheckBox* checkBox(QWidget* parent, const QString& caption, const QString& name) {
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    box->setFont(windowFont());
    return box;
}

void placeRow(QWidget* parent, QWidget* control, const QString& caption, int left, int top,
              int captionWidth, int width, int height) {
    // The caption width passed on is 60 twips short of captionWidth, and the control starts at
    // left + captionWidth. For example, left 240 and captionWidth 1680, as the certificate window
    // uses, give 1620 and 1920.
    parts::captionedRow(parent, control, caption, windowFont(),
                        {left, captionWidth - 60, left + captionWidth, width}, top, height);
}

QString text(const QPlainTextEdit* box) {
    return boxText(box);
}

} // namespace staffparts

} // namespace qm
