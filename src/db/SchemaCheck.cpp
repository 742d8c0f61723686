/*
 * Decides whether an open database holds only the program's schema. All rows of sqlite_master are
 * read first and judged as a whole by IsProgramSchema. Only after that is each table's column list
 * checked against the program's definition.
 */
#include "db/SchemaCheck.h"

#include "db/Connection.h"
#include "db/TableCopy.h"
#include "schema/Identifiers.h"
#include "schema/ProgramSchema.h"
#include "schema/Schema.h"

namespace qm {

namespace {

// The engine's own reading of a program table's columns, too.
bool hasProgramColumns(Connection& connection, const SchemaRow& object) {
    // Indexes, views, other non-table rows and the engine's sqlite_sequence pass; a table with no
    // stored definition fails.
    if (object.type != QLatin1String("table") || object.name == QLatin1String("sqlite_sequence"))
        return true;
    const TableDef* definition = StoredTableDefinition(object.name);
    return definition && HasDefinedColumns(connection, object.name, *definition);
}

} // namespace

bool HoldsOnlyProgramSchema(Connection& connection) {
    QList<SchemaRow> objects;
    Statement rows =
        connection.prepare(QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master"));
    while (rows.step()) {
        // The last field records whether sql is NULL as a flag of its own.
        objects.append({rows.value(0).toString(), rows.value(1).toString(),
                        rows.value(2).toString(), rows.value(3).toString(), !rows.isNull(3)});
    }
    if (!IsProgramSchema(objects))
        return false;
    for (const SchemaRow& object : std::as_const(objects)) {
        if (!hasProgramColumns(connection, object))
            return false;
    }
    return true;
}

} // namespace qm
