#include "ui/EmptyPlaceholder.h"

#include "ui/SelectAllOnFocus.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace qm {

void EmptyPlaceholder::start(QLineEdit* box) {
    box->setText(text());
    SelectPlaceholderOnFocus(box);
}

void EmptyPlaceholder::start(QPlainTextEdit* box) {
    box->setPlainText(multiLineText());
    SelectPlaceholderOnFocus(box);
}

void EmptyPlaceholder::start(QTextEdit* box) {
    box->setPlainText(multiLineText());
    SelectPlaceholderOnFocus(box);
}

void EmptyPlaceholder::startMoney(QLineEdit* box) {
    box->setText(QStringLiteral("0"));
}

} // namespace qm
