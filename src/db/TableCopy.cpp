/*
 * Copies a session fee table into a new one after checking that the source matches the program's
 * own definition. SelectInto works inside one transaction. CopiedDefinition finds the definition
 * and checks it with HasDefinedColumns, CreateSessionTable builds the empty table from that
 * definition, the rows are copied in rowid order, and IndexSessionTable adds the vno index.
 */
#include "db/TableCopy.h"

#include "core/DbError.h"
#include "db/Connection.h"
#include "schema/Identifiers.h"
#include "schema/ProgramSchema.h"
#include "schema/Schema.h"

#include <QStringList>
#include <functional>
#include <optional>
#include <sqlite3.h>
#include <stdexcept>

namespace qm {

namespace {

// Counts the rows a PRAGMA on one table gives that match `wanted`.
int pragmaRows(Connection& connection, const char* pragma, const QString& table,
               const std::function<bool(const Statement&)>& wanted) {
    Statement rows = connection.prepare(
        QStringLiteral("PRAGMA %1(%2)").arg(QLatin1String(pragma), quoteIdentifier(table)));
    int count = 0;
    while (rows.step()) {
        if (wanted(rows))
            ++count;
    }
    return count;
}

} // namespace

bool HasDefinedColumns(Connection& connection, const QString& table, const TableDef& definition) {
    // An ordinary table's text as the engine writes it; a virtual table's
    // starts otherwise.
    const std::optional<QStringList> stored = StoredSqlForm(
        connection
            .scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = "
                                   "? COLLATE NOCASE"),
                    {table})
            .toString());
    // No parsed form, or a second part other than "table", returns false before any column is
    // read.
    if (!stored || stored->at(1) != QLatin1String("table"))
        return false;

    const QList<ColumnInfo>& columns = connection.tableColumns(table);
    // The column counts must match first, so the indexed loop below never reads past the
    // definition.
    if (columns.size() != qsizetype(definition.columns.size()))
        return false;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const ColumnDef& defined = definition.columns[size_t(i)];
        // Names compare through SameName and types by exact equality, position by position, so
        // reordered columns fail.
        if (!SameName(columns[i].name, QLatin1String(defined.name)) ||
            columns[i].type != defined.type)
            return false;
    }
    // Columns 3 and 4 of table_info: NOT NULL and the default.
    const auto declaresMore = [](const Statement& column) {
        return column.int64(3) != 0 || !column.isNull(4);
    };
    // A primary key other than an automatic number, or WITHOUT ROWID, keeps an index of origin
    // "pk".
    const auto keyIndex = [](const Statement& index) {
        return index.value(3).toString() == QLatin1String("pk");
    };
    return pragmaRows(connection, "table_info", table, declaresMore) == 0 &&
           pragmaRows(connection, "index_list", table, keyIndex) == 0 &&
           pragmaRows(connection, "foreign_key_list", table,
                      [](const Statement&) { return true; }) == 0;
}

const TableDef& CopiedDefinition(Connection& connection, const QString& source) {
    const TableDef* definition = StoredTableDefinition(source);
    // A name the program does not define and a defined name absent from the database give the same
    // "no such table" error.
    if (!definition || !connection.tableExists(source))
        throw DbError(SQLITE_ERROR, QStringLiteral("no such table: %1").arg(source));
    if (!HasDefinedColumns(connection, source, *definition))
        throw DbError(SQLITE_ERROR, QStringLiteral("The table %1 does not have the columns of %2.")
                                        .arg(source, QLatin1String(definition->name)));
    return *definition;
}

void CreateSessionTable(Connection& connection, const QString& sessionName,
                        const TableDef& definition) {
    // The returned name is discarded; only the call's check of the name matters here.
    sessionTable(sessionName); // digits only, so the name is plain Latin-1
    if (connection.tableExists(sessionName))
        throw DbError(SQLITE_ERROR, QStringLiteral("table %1 already exists").arg(sessionName));
    const QByteArray name = sessionName.toLatin1();
    // The TableDef holds the pointer from constData, so `name` has to stay alive until the
    // statement has run.
    connection.exec(createTableSql(TableDef{name.constData(), definition.columns}));
}

void IndexSessionTable(Connection& connection, const QString& sessionName) {
    const QString table = sessionTable(sessionName);
    // IF NOT EXISTS lets a repeated call pass quietly; session "12" gets the index idx_12_vno.
    connection.exec(
        QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2(vno)")
            .arg(quoteIdentifier(QStringLiteral("idx_%1_vno").arg(sessionName)), table));
}

void SelectInto(Connection& connection, const QString& newTable, const QString& source) {
    // The transaction opens before any check, so the lookup, creation, copy and index all fall
    // inside it, and commit is reached only when none of them throws.
    Transaction unit(connection);
    const TableDef& definition = CopiedDefinition(connection, source);
    CreateSessionTable(connection, newTable, definition);
    QStringList columns;
    for (const ColumnDef& column : definition.columns)
        columns << quoteIdentifier(QLatin1String(column.name));
    // The one column list names both the target and the selected columns, so values line up by
    // name, not by their position in the source table.
    connection.exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3 ORDER BY rowid")
                        .arg(sessionTable(newTable), columns.join(QLatin1String(", ")),
                             quoteIdentifier(source)));
    IndexSessionTable(connection, newTable);
    unit.commit();
}

} // namespace qm
