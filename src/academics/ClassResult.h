#pragma once

#include "core/Money.h"

#include <QString>
#include <vector>

namespace qm {

class Connection;

// Competition positions of totals, highest first: equal totals share the
// position of the first of them and the next total skips past them
// (300, 280, 280, 250 give 1, 2, 2, 4).  positions[i] belongs to totals[i].
std::vector<int> RankTotals(const std::vector<Money>& totals);

// Rebuilds `result` (one row per student with a mark of the examination in
// the class, the thirteen subjects, the exact total and the position) and
// `tmpresult` (the heading: the session's examination of that code, and the
// class), in one transaction, as the connection's own temporary tables
// (UseScratchTable): the file is not written.  Throws DbError (nothing
// changed) on failure.
void BuildClassResult(Connection& connection, const QString& level, const QString& ecode,
                      const QString& session);

} // namespace qm
