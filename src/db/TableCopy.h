#pragma once

#include <QString>

namespace qm {

class Connection;

// "Select * INTO <newTable> FROM <source>": makes the new table with the
// source's stored definition (types and keys kept) and copies its rows.
// Fails when the new table exists.  Runs as one unit of work.
void SelectInto(Connection& connection, const QString& newTable, const QString& source);

} // namespace qm
