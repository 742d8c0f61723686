#pragma once

#include <QString>

namespace qm {

class Connection;

// Creates every table, the `totals` view and the indexes on an empty database.
void createSchema(Connection& connection);

// Creates the indexes that are missing: those of schemaIndexes() whose table
// exists, and the `vno` index of SesData and of every session fee table that
// `tblsession` lists.  Older files get them this way at their next open.
// Does nothing on a file opened for reading only.  True when it created any.
bool CreateMissingIndexes(Connection& connection);

// Gives the connection its own temporary table `name` (a table of the
// schema) with the stored one's columns; every unqualified use of the name on
// that connection, the reports' included, reads and writes it instead of the
// stored table.  For rows that only the next report reads: the temporary
// table lives in memory, so rebuilding it pays no synced commit of the file.
void UseScratchTable(Connection& connection, const QString& name);

} // namespace qm
