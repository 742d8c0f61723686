#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace qm {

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

// True when every row of a schema is an object the program makes, by its own
// definition, and no name stands twice: the schema's tables, the session fee
// tables (a name of digits with SesData's columns), the engine's sequence
// table, the `totals` view, and the program's indexes of this version or an
// earlier one (a file may lack some; every open adds them).  Anything else is
// refused: triggers, other views, tables or indexes, constraints, collations
// or defaults the program never declares, any text that differs once blanks
// and quoting are set aside.  Judged on the rows alone, before any engine has
// parsed them; HoldsOnlyProgramSchema (db/SchemaCheck.h) adds the engine's
// own reading of each table's columns.
bool IsProgramSchema(const QList<SchemaRow>& rows);

// Why a database whose schema is refused is not opened.
QString ForeignSchemaMessage(const QString& path);

} // namespace qm
