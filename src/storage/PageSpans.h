#pragma once

#include <QtGlobal>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <sqlite3.h>

namespace qm {

// Serves an engine's read of any span of a paged file a page at a time:
// `pageOf(number, data)` points `data` at that page's bytes and returns
// SQLITE_OK, SQLITE_IOERR_SHORT_READ for a page past the end (its bytes
// zeros) or an error, which ends the read.
template <typename PageOf>
int ReadThroughPages(unsigned char* out, int amount, qint64 offset, int pageSize,
                     const PageOf& pageOf) {
    bool shorter = false;
    while (amount > 0) {
        const int within = int(offset % pageSize);
        const int part = std::min(amount, pageSize - within);
        const unsigned char* data = nullptr;
        const int rc = pageOf(std::uint32_t(offset / pageSize + 1), data);
        if (rc == SQLITE_IOERR_SHORT_READ)
            shorter = true;
        else if (rc != SQLITE_OK)
            return rc;
        std::memcpy(out, data + within, size_t(part));
        out += part;
        offset += part;
        amount -= part;
    }
    return shorter ? SQLITE_IOERR_SHORT_READ : SQLITE_OK;
}

} // namespace qm
