#pragma once

namespace qm {

class Connection;

// True when the database holds nothing that this program did not make and
// that could run SQL or stand in for its tables: no trigger, no view but the
// program's `totals`, no virtual table, no index but the engine's own and the
// program's plain `idx_` indexes, and every table of the schema and every
// session fee table with exactly its defined columns.  Tables the program
// does not know are only data and may stay.
bool HoldsOnlyProgramSchema(Connection& connection);

} // namespace qm
