#pragma once

#include <QString>

namespace qm {

class Connection;
struct TableDef;

// True when the database's table has exactly the definition's columns: the
// same names in the same order with the same types, and nothing this program
// never declares (defaults, NOT NULL, keys other than an automatic number,
// foreign keys, a virtual or WITHOUT ROWID table).
bool HasDefinedColumns(Connection& connection, const QString& table, const TableDef& definition);

// The program's own definition of a table that may be copied: a session fee
// table (a name of digits) has SesData's columns, any other table its schema
// entry.  Throws DbError when there is no such table or the database's table
// does not have the definition's columns.
const TableDef& CopiedDefinition(Connection& connection, const QString& source);

// Makes the empty fee table of a session with the definition's columns: the
// SQL is built from the program's own names and types, never from text
// stored in the database.  Throws DbError when the name is no session name or
// the table exists.
void CreateSessionTable(Connection& connection, const QString& sessionName,
                        const TableDef& definition);

// The index on a session fee table's student numbers, idx_<table>_vno.
void IndexSessionTable(Connection& connection, const QString& sessionName);

// "Select * INTO <newTable> FROM <source>" for a session fee table: makes the
// new table with the source's columns (CopiedDefinition), copies its rows in
// their order and indexes it.  Fails when the new table exists.  Runs as one
// unit of work.
void SelectInto(Connection& connection, const QString& newTable, const QString& source);

} // namespace qm
