#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace qm {

// An index of a schema table.  Indexes are no part of the tables' layout:
// whole-row access by position never sees them.
struct IndexDef {
    const char* table;
    std::vector<const char*> columns;
};

// Every index the program keeps, declared once, chosen from the lookups the
// windows run (students by number, class and route, marks by examination,
// the books by date, account and number) and the sums of `totals`.  Session
// fee tables each get the index sessionIndexName() names.
const std::vector<IndexDef>& schemaIndexes();

// Indexes that earlier versions made and this one no longer does; a file
// that has them is still the program's own.
const std::vector<IndexDef>& formerIndexes();

// The statement that makes an index of the program.
QString createIndexSql(const QString& name, const QString& table, const QStringList& columns);

// "idx_<table>_<columns joined by _>"; a session fee table's is "idx_<table>_vno".
QString indexName(const QString& table, const QStringList& columns);
QString sessionIndexName(const QString& table);

} // namespace qm
