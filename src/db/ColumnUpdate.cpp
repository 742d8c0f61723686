/*
 * Builds one UPDATE that sets every column not in `kept` to a placeholder, then binds the column
 * values followed by `whereValues`, in the same order as the placeholders appear in the statement.
 */
#include "db/ColumnUpdate.h"

#include "db/Connection.h"
#include "schema/Identifiers.h"

#include <QStringList>

namespace qm {

void UpdateColumns(Connection& connection, const QString& table, const QList<ColumnValue>& columns,
                   const QSet<QString>& kept, const QString& where,
                   const QVariantList& whereValues) {
    QStringList sets;
    QVariantList values;
    for (const auto& [column, value] : columns) {
        if (kept.contains(column))
            continue;
        sets.append(quoteIdentifier(column) + QStringLiteral(" = ?"));
        values.append(value);
    }
    // With every column kept no statement runs, since a SET with nothing after it would not parse.
    if (sets.isEmpty())
        return;
    connection.exec(
        QStringLiteral("UPDATE %1 SET %2 %3").arg(table, sets.join(QStringLiteral(", ")), where),
        values + whereValues);
}

} // namespace qm
