#pragma once

#include <QString>
#include <optional>

namespace qm {

class Connection;

// The last month a run of the dues fills, as a school-year month index
// (0 April .. 11 March); nullopt for the one-time dues alone.
using DuesLastMonth = std::optional<int>;

// Refills the scratch table `dues` (the connection's own temporary table,
// UseScratchTable: the file is not written) from the session's students on roll: one
// row per student whose total is not 0, with the one-time dues, the tuition
// and transport dues of April to the last month, and, when `hostel` is set,
// the hostel dues of all twelve months (which the total never counts).
// The whole run is one unit of work: on any failure the previous rows stay.
// Throws DbError naming what failed (a missing or invalid session table, an
// amount beyond range).  Shows no message.
void BuildDuesTable(Connection& connection, const QString& sessionName, DuesLastMonth lastMonth,
                    bool hostel);

// The same on the program's connection and the current session.
void BuildDuesTable(DuesLastMonth lastMonth, bool hostel);

// The dues list's run: up to `lastMonth`, never with hostel dues.
void FillDuesList(int lastMonth);

} // namespace qm
