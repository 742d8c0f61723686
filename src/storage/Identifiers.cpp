/*
 * Quotes names and texts for SQL and the report formula by doubling the quote character inside and
 * wrapping the result. For example, a"b becomes "a""b". Only a nonempty string of digits is
 * admitted as a session table name.
 */
#include "storage/Identifiers.h"

#include "core/DbError.h"

namespace qm {

QString quoteIdentifier(const QString& name) {
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

bool isValidSessionName(const QString& name) {
    // The empty string is refused, so a session never maps to the table "".
    if (name.isEmpty())
        return false;
    for (QChar c : name) {
        // QChar compares code points, so digits from other scripts fall outside '0' to '9' and are
        // refused.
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
    quoted.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

} // namespace qm
