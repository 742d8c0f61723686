#pragma once

#include "storage/ColumnType.h"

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

// The columns of a table's CREATE statement, each name quoted, with its type.
QString columnsSql(const TableDef& table);
QString createTableSql(const TableDef& table);
// The `totals` view: the fee sums and the count of the students on roll.
QString createTotalsViewSql();

} // namespace qm
