#pragma once

#include <QString>

namespace qm {

// Throws DbError(Unreachable) when `database` is a symbolic link that leads to
// no file (a disk or share not connected, a file moved) or round in a circle,
// naming where it leads: no new database may take its place, and nothing
// beside it is settled until it leads to the school's file again.
void RequireDatabaseLinkLeadsToAFile(const QString& database);

} // namespace qm
