/*
 * Issues the next number of a numbering. LastStoredNumber reads the stored last value, either the
 * highest or the most recently stored row. NextNumberAfter adds one and refuses any value past the
 * width's limit. NextNumber chains the two for a NumberRule.
 */
#include "db/NextNumber.h"

#include "core/DbError.h"
#include "db/Connection.h"
#include "schema/Identifiers.h"

namespace qm {

qint64 NextNumberAfter(const QVariant& last, NumberWidth width, const QString& what) {
    // A null or invalid last, as an empty table gives, starts at 1. In 16 bits a last of 32767
    // gives 32768, which the check below refuses.
    const qint64 next = (last.isValid() && !last.isNull()) ? last.toLongLong() + 1 : 1;
    const qint64 limit = width == NumberWidth::Bits16 ? 32767 : 2147483647;
    if (next > limit)
        throw DbError(
            DbError::NumberExhausted,
            QStringLiteral("No new %1 can be issued: the highest number, %2, has been used.")
                .arg(what)
                .arg(limit));
    return next;
}

QVariant LastStoredNumber(Connection& connection, const QString& table, const QString& column,
                          LastBy lastBy) {
    const QString sql = lastBy == LastBy::HighestNumber
                            ? QStringLiteral("SELECT max(%1) FROM %2")
                            : QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid DESC LIMIT 1");
    return connection.scalar(sql.arg(quoteIdentifier(column), quoteIdentifier(table)));
}

qint64 NextNumber(Connection& connection, const NumberRule& rule) {
    const QVariant last = LastStoredNumber(connection, QString::fromLatin1(rule.table),
                                           QString::fromLatin1(rule.column), rule.lastBy);
    return NextNumberAfter(last, rule.width, QString::fromLatin1(rule.what));
}

} // namespace qm
