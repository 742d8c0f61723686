/*
 * Builds the database's schema and adds the indexes a file lacks. wantedIndexes lists the index
 * name and CREATE INDEX statement for each wanted index on a table that exists now.
 * CreateMissingIndexes compares those names with the indexes in sqlite_master and creates the rest
 * in one transaction. createSchema creates the tables before the indexes because wantedIndexes
 * skips any table not yet present.
 */
#include "db/SchemaSetup.h"

#include "db/Connection.h"
#include "schema/Identifiers.h"
#include "schema/Indexes.h"
#include "schema/Schema.h"

#include <QSet>

namespace qm {

namespace {

struct Wanted {
    QString name;
    QString sql;
};

void addSessionIndex(Connection& connection, const QString& table, QList<Wanted>& wanted) {
    if (!connection.tableExists(table))
        return;
    const QString name = sessionIndexName(table);
    wanted.append({name, createIndexSql(name, table, {QStringLiteral("vno")})});
}

QList<Wanted> wantedIndexes(Connection& connection) {
    QList<Wanted> wanted;
    for (const IndexDef& index : schemaIndexes()) {
        const QString table = QString::fromLatin1(index.table);
        if (!connection.tableExists(table))
            continue;
        QStringList columns;
        for (const char* column : index.columns)
            columns << QString::fromLatin1(column);
        const QString name = indexName(table, columns);
        wanted.append({name, createIndexSql(name, table, columns)});
    }
    addSessionIndex(connection, QLatin1String(kSessionFeeTable), wanted);
    if (connection.tableExists(QStringLiteral("tblsession"))) {
        QStringList sessions;
        Statement rows = connection.prepare(QStringLiteral("SELECT sessionName FROM tblsession"));
        while (rows.step())
            sessions << rows.value(0).toString();
        // Only a name of digits names a table; anything else names none to index.
        for (const QString& session : std::as_const(sessions)) {
            if (isValidSessionName(session))
                addSessionIndex(connection, session, wanted);
        }
    }
    return wanted;
}

} // namespace

void createSchema(Connection& connection) {
    for (const TableDef& table : schemaTables())
        connection.exec(createTableSql(table));
    connection.exec(createTotalsViewSql());
    // On a new database tblsession has no rows, so this adds only the schemaIndexes() ones and the
    // kSessionFeeTable index.
    CreateMissingIndexes(connection);
    connection.forgetSchema();
}

bool CreateMissingIndexes(Connection& connection) {
    if (connection.isReadOnly())
        return false;
    QSet<QString> present;
    Statement existing =
        connection.prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index'"));
    while (existing.step())
        present.insert(FoldedName(existing.value(0).toString()));
    QList<Wanted> missing;
    for (const Wanted& index : wantedIndexes(connection)) {
        if (!present.contains(FoldedName(index.name)))
            missing.append(index);
    }
    // Returns false without opening a transaction when nothing is missing.
    if (missing.isEmpty())
        return false;
    Transaction unit(connection);
    for (const Wanted& index : std::as_const(missing))
        connection.exec(index.sql);
    unit.commit();
    return true;
}

void UseScratchTable(Connection& connection, const QString& name) {
    const TableDef& table = schemaTable(name);
    // IF NOT EXISTS makes a second call leave the temporary table and its rows as they are;
    // schemaTable throws std::out_of_range for a name outside the schema.
    connection.exec(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS %1 (%2)")
                        .arg(quoteIdentifier(QLatin1String(table.name)), columnsSql(table)));
}

} // namespace qm
