/*
 * Puts the placeholder into a new-record box and, for the text boxes, makes each focus select it;
 * money boxes get a plain "0" instead.
 */
#include "ui/EmptyPlaceholder.h"

#include "ui/SelectAllOnFocus.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace qm {

void EmptyPlaceholder::start(QLineEdit* box) {
    box->setText(text());
    SelectAllOnFocus(box);
}

void EmptyPlaceholder::start(QPlainTextEdit* box) {
    box->setPlainText(multiLineText());
    SelectAllOnFocus(box);
}

void EmptyPlaceholder::start(QTextEdit* box) {
    box->setPlainText(multiLineText());
    SelectAllOnFocus(box);
}

// No select-on-focus is set up for money boxes.
void EmptyPlaceholder::startMoney(QLineEdit* box) {
    box->setText(QStringLiteral("0"));
}

} // namespace qm
