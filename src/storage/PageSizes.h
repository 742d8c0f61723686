#pragma once

#include <QtGlobal>
#include <cstdint>

namespace qm {

// The page size the program writes its database files with, and the one of
// files written before the move to larger pages.
inline constexpr int kDatabasePageSize = 8192;
inline constexpr int kLegacyDatabasePageSize = 1024;

// The page that holds the file's lock bytes (at 1 GiB) for a page size: the
// engine never writes it nor reads it.
inline std::uint32_t LockBytePage(int pageSize) {
    return std::uint32_t((qint64(1) << 30) / pageSize + 1);
}

} // namespace qm
