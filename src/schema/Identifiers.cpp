/*
 * Builds the quoted forms that names and formula texts take in SQL and formulas. It also compares
 * names the way the engine does, folding ASCII capitals only. Session names are checked here
 * before they can become table names.
 */
#include "schema/Identifiers.h"

#include "core/DbError.h"

namespace qm {

QString quoteIdentifier(const QString& name) {
    QString quoted = name;
    // Each quote is doubled: a"b becomes "a""b".
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

namespace {

char16_t folded(char16_t c) {
    // Only A to Z shift; every other character, non-ASCII capitals included, passes unchanged.
    return c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c;
}

} // namespace

QString FoldedName(const QString& name) {
    QString out = name;
    for (QChar& c : out)
        c = QChar(folded(c.unicode()));
    return out;
}

bool SameName(const QString& a, const QString& b) {
    // Folding never changes the length, so names of different sizes can never match.
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (folded(a[i].unicode()) != folded(b[i].unicode()))
            return false;
    }
    return true;
}

bool isValidSessionName(const QString& name) {
    // The empty name is refused, so no session becomes the table "".
    if (name.isEmpty())
        return false;
    for (QChar c : name) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

QString sessionTable(const QString& sessionName) {
    if (!isValidSessionName(sessionName))
        throw DbError(
            DbError::InvalidName,
            QStringLiteral("\"%1\" is not a valid session name: a session is named by digits only.")
                .arg(sessionName));
    return quoteIdentifier(sessionName);
}

QString formulaText(const QString& text) {
    QString quoted = text;
    // it's becomes 'it''s'.
    quoted.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

} // namespace qm
