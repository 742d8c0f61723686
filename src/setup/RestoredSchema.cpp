#include "setup/RestoredSchema.h"

#include "db/Connection.h"
#include "db/Identifiers.h"
#include "db/Schema.h"
#include "db/TableCopy.h"

#include <QList>
#include <QString>
#include <stdexcept>

namespace qm {

namespace {

struct SchemaObject {
    QString type;
    QString name;
    QString table;
    QString sql;
};

// The engine stores these openings itself; anything else was written by hand.
bool startsWith(const QString& sql, const char* opening) {
    return sql.startsWith(QLatin1String(opening), Qt::CaseInsensitive);
}

bool isProgramView(const SchemaObject& view) {
    return view.name.compare(QLatin1String("totals"), Qt::CaseInsensitive) == 0 &&
           startsWith(view.sql, "CREATE VIEW ");
}

// The program's definition of a table, or null for a table it does not know.
const TableDef* programDefinition(const QString& table) {
    if (isValidSessionName(table))
        return &schemaTable(QStringLiteral("SesData"));
    try {
        return &schemaTable(table);
    } catch (const std::out_of_range&) {
        return nullptr;
    }
}

bool isAllowedTable(Connection& connection, const SchemaObject& table) {
    if (table.name.compare(QLatin1String("totals"), Qt::CaseInsensitive) == 0)
        return false;
    if (const TableDef* definition = programDefinition(table.name))
        return HasDefinedColumns(connection, table.name, *definition);
    return startsWith(table.sql, "CREATE TABLE ");
}

// An index cannot run SQL, but one on expressions or with a WHERE clause
// calls functions whenever its table changes.
bool isAllowedIndex(Connection& connection, const SchemaObject& index) {
    // The engine's own, for a UNIQUE constraint: it has no text.
    if (index.name.startsWith(QLatin1String("sqlite_autoindex_")) && index.sql.isEmpty())
        return true;
    if (!index.name.startsWith(QLatin1String("idx_")) || !startsWith(index.sql, "CREATE INDEX "))
        return false;
    Statement columns = connection.prepare(
        QStringLiteral("PRAGMA index_xinfo(%1)").arg(quoteIdentifier(index.name)));
    while (columns.step()) {
        if (columns.int64(1) == -2) // an expression
            return false;
    }
    Statement indexes = connection.prepare(
        QStringLiteral("PRAGMA index_list(%1)").arg(quoteIdentifier(index.table)));
    while (indexes.step()) {
        if (indexes.value(1).toString() == index.name && indexes.int64(4) != 0) // partial
            return false;
    }
    return true;
}

} // namespace

bool HoldsOnlyProgramSchema(Connection& connection) {
    QList<SchemaObject> objects;
    Statement rows =
        connection.prepare(QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master"));
    while (rows.step()) {
        objects.append({rows.value(0).toString(), rows.value(1).toString(),
                        rows.value(2).toString(), rows.value(3).toString()});
    }
    for (const SchemaObject& object : objects) {
        bool allowed = false;
        if (object.type == QLatin1String("table"))
            allowed = isAllowedTable(connection, object);
        else if (object.type == QLatin1String("index"))
            allowed = isAllowedIndex(connection, object);
        else if (object.type == QLatin1String("view"))
            allowed = isProgramView(object);
        if (!allowed)
            return false; // a trigger, or anything else
    }
    return true;
}

} // namespace qm
