#pragma once

#include <QtGlobal>
#include <cstdint>

namespace qm {

// A database's pages as the engine reads them once decrypted: page 1 with
// its 100-byte header, every page its usable bytes first.
class PageSource {
public:
    virtual ~PageSource() = default;
    // The page's bytes, or null when it cannot be read or does not prove;
    // valid until the next call.
    virtual const unsigned char* page(std::uint32_t number) = 0;
};

// What the engine takes from a database's header to read its tables.
struct StoredFile {
    qint64 pages = 0;           // the database's pages, as the engine counts them
    int usableSize = 0;         // the bytes of a page it may use: all but the reserve
    std::uint32_t encoding = 0; // the texts' encoding: 1 for UTF-8
    int pageSize = 0;           // the whole page, reserve and all
};

// The pages of a file of `fileSize` bytes whose header (its first 100 bytes,
// in the clear) is `header`: the count the header gives when it vouches for
// it (bytes 24 and 92 agree), else the file's whole pages; -1 when the
// header counts more pages than the file holds.
qint64 DatabasePages(const unsigned char* header, qint64 fileSize, int pageSize);

} // namespace qm
