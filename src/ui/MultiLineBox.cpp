#include "ui/MultiLineBox.h"

#include <QPlainTextEdit>
#include <QTextEdit>

namespace qm {

namespace {
QString withCrLf(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\n', QStringLiteral("\r\n"));
    return text;
}
} // namespace

QString boxText(const QPlainTextEdit* box) {
    return withCrLf(box->toPlainText());
}

QString boxText(const QTextEdit* box) {
    return withCrLf(box->toPlainText());
}

} // namespace qm
