#include "setup/RestoredSchema.h"

#include "db/Connection.h"
#include "db/Identifiers.h"
#include "db/Schema.h"
#include "db/TableCopy.h"

#include <QList>
#include <QString>
#include <cstring>
#include <stdexcept>

namespace qm {

namespace {

// One row of sqlite_master.  The engine builds its objects from `sql` alone;
// the other columns are only what the file claims.
struct SchemaObject {
    QString type;
    QString name;
    QString table;
    QString sql;
};

const QLatin1String kProgramView("totals");

qsizetype skipSpaceAndComments(const QString& sql, qsizetype i) {
    while (i < sql.size()) {
        if (sql[i].isSpace()) {
            ++i;
        } else if (sql.mid(i, 2) == QLatin1String("--")) {
            const qsizetype end = sql.indexOf(QLatin1Char('\n'), i);
            i = end < 0 ? sql.size() : end + 1;
        } else if (sql.mid(i, 2) == QLatin1String("/*")) {
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? sql.size() : end + 2;
        } else {
            break;
        }
    }
    return i;
}

// The name a CREATE statement with this opening gives its object: the engine
// stores the opening and the name as they stand here.  Empty when the text
// opens otherwise or qualifies the name with a schema.
QString createdName(const QString& sql, const char* opening) {
    if (!sql.startsWith(QLatin1String(opening), Qt::CaseInsensitive))
        return {};
    qsizetype i = qsizetype(std::strlen(opening));
    if (i >= sql.size())
        return {};
    QString name;
    const QChar first = sql[i];
    const QChar close = first == QLatin1Char('[') ? QLatin1Char(']') : first;
    if (first == QLatin1Char('"') || first == QLatin1Char('`') || first == QLatin1Char('[') ||
        first == QLatin1Char('\'')) {
        bool closed = false;
        for (++i; i < sql.size() && !closed; ++i) {
            if (sql[i] != close) {
                name += sql[i];
            } else if (close != QLatin1Char(']') && i + 1 < sql.size() && sql[i + 1] == close) {
                name += close; // a doubled quote stands for one
                ++i;
            } else {
                closed = true;
            }
        }
        if (!closed)
            return {};
    } else {
        while (i < sql.size() && (sql[i].isLetterOrNumber() || sql[i] == QLatin1Char('_') ||
                                  sql[i] == QLatin1Char('$') || sql[i].unicode() > 0x7F))
            name += sql[i++];
    }
    i = skipSpaceAndComments(sql, i);
    if (i < sql.size() && sql[i] == QLatin1Char('.'))
        return {};
    return name;
}

bool creates(const SchemaObject& object, const char* opening) {
    const QString name = createdName(object.sql, opening);
    return !name.isEmpty() && name.compare(object.name, Qt::CaseInsensitive) == 0;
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
    if (!creates(table, "CREATE TABLE ") ||
        table.name.compare(kProgramView, Qt::CaseInsensitive) == 0)
        return false;
    if (const TableDef* definition = programDefinition(table.name))
        return HasDefinedColumns(connection, table.name, *definition);
    return true; // only data
}

// An index cannot run SQL, but one on expressions or with a WHERE clause
// calls functions whenever its table changes.
bool isAllowedIndex(Connection& connection, const SchemaObject& index) {
    if (index.sql.isEmpty()) {
        // The engine's own, for a UNIQUE constraint, has no text.
        if (!index.name.startsWith(QLatin1String("sqlite_autoindex_")))
            return false;
    } else if (!index.name.startsWith(QLatin1String("idx_")) || !creates(index, "CREATE INDEX ")) {
        return false;
    }
    Statement columns = connection.prepare(
        QStringLiteral("PRAGMA index_xinfo(%1)").arg(quoteIdentifier(index.name)));
    while (columns.step()) {
        if (columns.int64(1) == -2) // an expression
            return false;
    }
    Statement indexes = connection.prepare(
        QStringLiteral("PRAGMA index_list(%1)").arg(quoteIdentifier(index.table)));
    while (indexes.step()) {
        if (indexes.value(1).toString() == index.name)
            return indexes.int64(4) == 0; // not partial
    }
    return false; // not on the table it claims
}

bool isProgramView(const SchemaObject& view) {
    return view.name.compare(kProgramView, Qt::CaseInsensitive) == 0 &&
           creates(view, "CREATE VIEW ");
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
