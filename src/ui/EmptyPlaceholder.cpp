#include "ui/EmptyPlaceholder.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace qm {

void EmptyPlaceholder::start(QLineEdit* box) {
    box->setText(text());
}

void EmptyPlaceholder::start(QPlainTextEdit* box) {
    box->setPlainText(multiLineText());
}

void EmptyPlaceholder::start(QTextEdit* box) {
    box->setPlainText(multiLineText());
}

void EmptyPlaceholder::startMoney(QLineEdit* box) {
    box->setText(QStringLiteral("0"));
}

} // namespace qm
