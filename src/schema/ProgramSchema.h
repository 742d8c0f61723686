#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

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

// The statement text as the engine reads it, for comparing two texts: one
// entry a token, blanks and comments dropped by the engine's own rules (a
// blank begins with a space, tab, line or form feed or carriage return; a
// vertical tab only goes on one), names unquoted where that cannot make them
// an SQL word, A-Z folded to a-z outside string literals (the engine's only
// letter case), the optional "IF NOT EXISTS" of a CREATE left out.  A
// character the engine's reader refuses, or a quote never closed, gives one
// token that no statement of the program has.
QStringList NormalisedSql(const QString& sql);

// The schema text of a table, index or view as the engine writes it, in the
// form of NormalisedSql: it begins "CREATE TABLE ", "CREATE INDEX " or
// "CREATE VIEW " letter for letter, and has no "IF NOT EXISTS".  Nothing for
// any other text: the engine reads others too, but the compaction's copy by
// the second engine leaves out a text that does not begin "CRE", and the
// encrypted engine's export rebuilds a table or an index from its text past
// the first 13 characters.
std::optional<QStringList> StoredSqlForm(const QString& sql);

// True when every row of a schema is an object the program makes, by its own
// definition, and no name stands twice: the schema's tables, the session fee
// tables (a name of digits with SesData's columns), the engine's sequence
// table, the `totals` view, and the program's indexes of this version or an
// earlier one (a file may lack some; every open adds them).  Anything else is
// refused: triggers, other views, tables or indexes, constraints, collations
// or defaults the program never declares, any text that differs once blanks
// and quoting are set aside or is not as the engine writes it (StoredSqlForm);
// names compared as the engine compares them (SameName).  Judged on the rows alone, before any
// engine has parsed them.  The rows come from a file's pages (ReadProgramSchema,
// storage/SchemaReader.h) or from an open connection (HoldsOnlyProgramSchema,
// db/SchemaCheck.h, which adds the engine's own reading of each table's columns).
bool IsProgramSchema(const QList<SchemaRow>& rows);

// The columns, in order, of the program's index that a schema row of type
// "index" names (this version's, an earlier one's or a session fee table's);
// nothing for any other row.
std::optional<QStringList> ProgramIndexColumns(const SchemaRow& index);

// Why a database whose schema is refused is not opened.
QString ForeignSchemaMessage(const QString& path);
// The refusal of a database whose schema is not the program's:
// DbError(NotADatabase) with ForeignSchemaMessage.
[[noreturn]] void ThrowForeignSchema(const QString& path);

} // namespace qm
