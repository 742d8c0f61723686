#include "db/NextNumber.h"

#include "db/DbError.h"

namespace qm {

qint64 NextNumberAfter(const QVariant& last, NumberWidth width, const QString& what) {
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

} // namespace qm
