#include "ui/MultiLineBox.h"

#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <algorithm>
#include <memory>
#include <utility>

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

void LimitBoxLength(QPlainTextEdit* box) {
    // The document counts a closing paragraph mark of its own.
    const auto length = [box] { return box->document()->characterCount() - 1; };
    auto before = std::make_shared<int>(length());
    QObject::connect(box, &QPlainTextEdit::textChanged, box, [box, before, length] {
        const int grown = length() - std::exchange(*before, length());
        // A text the program sets comes while the user is elsewhere; what
        // the user put in ends at the cursor.
        const int cut = std::min(grown, length() - kMaxBoxCharacters);
        if (cut <= 0 || !box->hasFocus())
            return;
        QTextCursor excess = box->textCursor();
        const int end = excess.position();
        excess.setPosition(std::max(0, end - cut));
        excess.setPosition(end, QTextCursor::KeepAnchor);
        excess.removeSelectedText();
    });
}

} // namespace qm
