/*
 * Reads RollNoLabel from the first row of the basic table by rowid. A null value, or a DbError
 * that is logged and not rethrown, falls back to the label already loaded in Shared().
 */
#include "ui/RollNoWord.h"

#include "core/DbError.h"
#include "core/Failures.h"
#include "core/SharedValues.h"
#include "db/Database.h"

#include <QVariant>

namespace qm {

QString StoredRollNoLabel() {
    try {
        const QVariant word = DbConnection().scalar(
            QStringLiteral("SELECT RollNoLabel FROM basic ORDER BY rowid LIMIT 1"));
        if (!word.isNull())
            return word.toString();
    } catch (const DbError& error) {
        LogFailure(QStringLiteral("The word for the student number could not be read."), error);
    }
    return Shared().RollNoLabel;
}

} // namespace qm
