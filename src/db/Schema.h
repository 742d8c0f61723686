#pragma once

#include "db/ColumnType.h"

#include <QString>
#include <vector>

namespace qm {

class Connection;

struct ColumnDef {
    const char* name;
    ColumnType type;
};

struct TableDef {
    const char* name;
    std::vector<ColumnDef> columns;
};

// The whole schema, declared once: every table with its columns in the order
// that whole-row access relies on.  Session fee tables are copies of SesData.
const std::vector<TableDef>& schemaTables();
const TableDef& schemaTable(const QString& name); // throws std::out_of_range

QString createTableSql(const TableDef& table);
// Gives the connection its own temporary table `name` (a table of the
// schema) with the stored one's columns; every unqualified use of the name on
// that connection, the reports' included, reads and writes it instead of the
// stored table.  For rows that only the next report reads: the temporary
// table lives in memory, so rebuilding it pays no synced commit of the file.
void UseScratchTable(Connection& connection, const QString& name);
// The `totals` view: the fee sums and the count of the students on roll.
QString createTotalsViewSql();
// Creates every table, the `totals` view and the indexes on an empty database.
void createSchema(Connection& connection);

} // namespace qm
