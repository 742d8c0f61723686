#pragma once

namespace qm {

class Connection;

// True when the open database's schema is the program's own (IsProgramSchema
// on its rows) and the engine reads each table with the columns the program
// defines.  Reads nothing but the schema.
bool HoldsOnlyProgramSchema(Connection& connection);

} // namespace qm
