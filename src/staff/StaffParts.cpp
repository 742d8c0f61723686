#include "staff/StaffParts.h"

#include "ui/FormParts.h"
#include "ui/MultiLineBox.h"
#include "ui/StyledButton.h"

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

QGroupBox* frame(QWidget* parent, const QString& title, const QColor& color, const QString& name,
                 int left, int top, int width, int height) {
    auto* box = new QGroupBox(title, parent);
    box->setObjectName(name);
    box->setFont(windowFont());
    parts::fillBackground(box, color);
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
    box->setTabChangesFocus(true);
    return box;
}

QComboBox* pickList(QWidget* parent, const QString& name) {
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->setFont(windowFont());
    return box;
}

QComboBox* typingList(QWidget* parent, const QString& name, const QStringList& items) {
    QComboBox* box = pickList(parent, name);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setCompleter(nullptr);
    box->addItems(items);
    box->setCurrentIndex(-1);
    box->setEditText(QString());
    return box;
}

QDateEdit* datePicker(QWidget* parent, const QString& name, const QDate& date) {
    auto* picker = new QDateEdit(parent);
    picker->setObjectName(name);
    picker->setFont(windowFont());
    picker->setCalendarPopup(true);
    picker->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    picker->setDate(date);
    return picker;
}

QCheckBox* checkBox(QWidget* parent, const QString& caption, const QString& name) {
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    box->setFont(windowFont());
    return box;
}

StyledButton* button(QWidget* parent, const QString& caption, int left, int top, int width,
                     int height) {
    auto* styled = new StyledButton(caption, parent);
    parts::placeAt(styled, left, top, width, height);
    return styled;
}

void placeRow(QWidget* parent, QWidget* control, const QString& caption, int left, int top,
              int captionWidth, int width, int height) {
    QLabel* label = parts::label(parent, caption, windowFont());
    parts::placeAt(label, left, top + 60, captionWidth - 60, 255);
    parts::placeAt(control, left + captionWidth, top, width, height);
    label->setBuddy(control);
}

QString text(const QPlainTextEdit* box) {
    return boxText(box);
}

} // namespace staffparts

} // namespace qm
