#include "db/TableCopy.h"

#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Identifiers.h"

#include <sqlite3.h>

namespace qm {

void SelectInto(Connection& connection, const QString& newTable, const QString& source) {
    const QString definition =
        connection
            .scalar(
                QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ? "
                               "COLLATE NOCASE"),
                {source})
            .toString();
    const int columns = static_cast<int>(definition.indexOf(QLatin1Char('(')));
    if (definition.isEmpty() || columns < 0)
        throw DbError(SQLITE_ERROR, QStringLiteral("no such table: %1").arg(source));
    if (connection.tableExists(newTable))
        throw DbError(SQLITE_ERROR, QStringLiteral("table %1 already exists").arg(newTable));
    Transaction unit(connection);
    connection.exec(QStringLiteral("CREATE TABLE %1 %2")
                        .arg(quoteIdentifier(newTable), definition.mid(columns)));
    connection.exec(QStringLiteral("INSERT INTO %1 SELECT * FROM %2")
                        .arg(quoteIdentifier(newTable), quoteIdentifier(source)));
    unit.commit();
}

} // namespace qm
