#pragma once

namespace qm {

// The page size the program writes its database files with, and the one of
// files written before the move to larger pages.
inline constexpr int kDatabasePageSize = 8192;
inline constexpr int kLegacyDatabasePageSize = 1024;

} // namespace qm
