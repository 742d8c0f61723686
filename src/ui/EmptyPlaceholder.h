#pragma once

#include <QString>

class QLineEdit;
class QPlainTextEdit;
class QTextEdit;

namespace qm {

// The text the boxes of new-record windows start with.  A box left as it is
// saves "-empty-"; a box started with it selects it whenever it gets the
// focus, so what is typed replaces it.
struct EmptyPlaceholder {
    static constexpr char16_t kText[] = u"-empty-";

    static QString text() { return QString::fromUtf16(kText); }
    // A multi-line box's start: the placeholder and a line break.
    static QString multiLineText() { return text() + QStringLiteral("\r\n"); }

    static void start(QLineEdit* box);
    static void start(QPlainTextEdit* box);
    static void start(QTextEdit* box);
    // Money boxes start with "0".
    static void startMoney(QLineEdit* box);
};

} // namespace qm
