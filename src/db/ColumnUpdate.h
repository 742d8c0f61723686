#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QVariant>
#include <utility>

namespace qm {

class Connection;

// A column of a row and the value to write into it.
using ColumnValue = std::pair<QString, QVariant>;

// Writes the columns of the rows that `where` ("WHERE vno = ?") picks in
// `table` (an identifier the program wrote, or quoted), but those in `kept`,
// which keep their stored values; `whereValues` are bound after the columns'.
// Runs nothing when every column is kept.
void UpdateColumns(Connection& connection, const QString& table, const QList<ColumnValue>& columns,
                   const QSet<QString>& kept, const QString& where,
                   const QVariantList& whereValues);

} // namespace qm
