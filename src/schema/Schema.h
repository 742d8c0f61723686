#pragma once

#include "schema/ColumnType.h"

#include <QString>
#include <vector>

namespace qm {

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

// The table whose columns every session's fee table copies.
inline constexpr char kSessionFeeTable[] = "SesData";
// The program's definition of a table stored under `name`: a session's fee
// table (a name of digits) has SesData's; null for a name the program
// defines no table for (such as the engine's sequence table).
const TableDef* StoredTableDefinition(const QString& name);

// The columns of a table's CREATE statement, each name quoted, with its type.
QString columnsSql(const TableDef& table);
QString createTableSql(const TableDef& table);
// The `totals` view: the fee sums and the count of the students on roll.
QString createTotalsViewSql();

} // namespace qm
