#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace qm {

class Connection;

// One row of the schema table: an object's type, name, table and the text it
// is made from (none for the engine's own indexes).
struct SchemaRow {
    QString type;
    QString name;
    QString table;
    QString sql;
    bool hasSql = false;
    qint64 rootPage = 0; // where read from the file's pages
};

// The statement text as the engine would parse it, for comparing two texts:
// blanks and comments dropped, names unquoted where that cannot make them an
// SQL word, letter case folded except inside string literals, the optional
// "IF NOT EXISTS" of a CREATE left out.  Each token is one entry.
QStringList NormalisedSql(const QString& sql);

// True when every table, index and view of the database is one this program
// makes, by its own definition: the schema's tables, the session fee tables
// (a name of digits with SesData's columns), the engine's sequence table, the
// `totals` view, and the program's indexes of this version or an earlier one
// (a file may lack some; every open adds them).  Anything else is refused:
// triggers, other views, tables or indexes, constraints, collations or
// defaults the program never declares, any text that differs once blanks and
// quoting are set aside.  Reads nothing but the schema.
bool HoldsOnlyProgramSchema(Connection& connection);

// The same judged on the rows alone, before any engine has parsed them: true
// when every row is an object the program makes, by its own definition, and
// no name stands twice.  HoldsOnlyProgramSchema adds the engine's own reading
// of each table's columns.
bool IsProgramSchema(const QList<SchemaRow>& rows);

// Why a database refused by HoldsOnlyProgramSchema is not opened.
QString ForeignSchemaMessage(const QString& path);

} // namespace qm
