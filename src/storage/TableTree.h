#pragma once

#include "storage/RecordFormat.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <cstdint>
#include <functional>
#include <vector>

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

// A table's B-tree read straight from its pages, without the engine: the
// cells of its interior and leaf pages, their payloads across overflow
// pages, and the record format of the rows.  Every step is bounded: page
// numbers stay within the database, no page of a tree is entered twice, the
// tree is at most as deep as the engine allows, every offset and size is
// checked against the page and the payload.  Crafted bytes end in a fault,
// never a crash or a loop.  What it accepts it reads as the engine does.
class TableTree {
public:
    // The deepest tree the engine walks.
    static constexpr int kMaxDepth = 20;
    // The largest record header the engine reads.
    static constexpr qint64 kMaxRecordHeader = kMaxRecordHeaderBytes;

    TableTree(PageSource& pages, qint64 pageCount, int usableSize);

    // A row as its leaf page holds it, valid while it is visited.
    struct Row {
        qint64 rowid = 0;
        qint64 payloadSize = 0;
        const char* local = nullptr; // the part of the payload on the leaf page
        qint64 localSize = 0;
        std::uint32_t overflow = 0; // its first overflow page, 0 for none
    };

    // Visits every row of the table whose root is `root`, in the tree's
    // order, until `visit` returns false.  False on a fault or when stopped;
    // fault() tells which.
    bool forEachRow(std::uint32_t root, const std::function<bool(const Row&)>& visit);
    // The row's payload bytes [offset, offset + size), across its overflow
    // pages.  False on a fault.
    bool payload(const Row& row, qint64 offset, qint64 size, QByteArray& out);
    // The fields of the row's record, from its header alone.  False on a
    // fault.
    bool fields(const Row& row, QList<RecordField>& out);

    // Set once something is not laid out as the engine lays it out; the
    // page where it was found, 0 when no page is to blame.
    bool faulted() const { return m_faulted; }
    std::uint32_t faultPage() const { return m_faultPage; }

private:
    bool walk(std::uint32_t number, int depth, const std::function<bool(const Row&)>& visit,
              QSet<std::uint32_t>& entered);
    bool fail(std::uint32_t page);

    PageSource& m_pages;
    qint64 m_pageCount;
    int m_usable;
    bool m_faulted = false;
    std::uint32_t m_faultPage = 0;
};

// One cell of a B-tree page as the engine lays it out; what a kind of page
// does not hold is left at 0.
struct BTreeCell {
    std::uint32_t child = 0;              // interior pages: the page left of the cell's key
    qint64 rowid = 0;                     // a table's cells
    qint64 payloadSize = 0;               // a table's leaves and every cell of an index
    const unsigned char* local = nullptr; // the part of the payload on the page
    qint64 localSize = 0;
    std::uint32_t overflow = 0; // the payload's first overflow page, 0 for none
};

// A B-tree page read: its kind, its cells and, for an interior page, its
// rightmost child.
struct BTreePage {
    enum class Kind : unsigned char { TableInterior, TableLeaf, IndexInterior, IndexLeaf };
    Kind kind = Kind::TableLeaf;
    std::uint32_t rightmost = 0;
    std::vector<BTreeCell> cells;
    bool leaf() const { return kind == Kind::TableLeaf || kind == Kind::IndexLeaf; }
    bool index() const { return kind == Kind::IndexInterior || kind == Kind::IndexLeaf; }
};

// The one reader of B-tree cells: false for a page that is no B-tree page,
// or whose cells do not lie whole on it (more cell pointers than the page
// holds, a cell outside the page's cell area, a payload running past the
// page, a spilled payload without an overflow page).  `data`: the page's
// bytes, page 1 with its 100-byte header; the cells point into it.  Page
// numbers are not checked.
bool ReadBTreePage(std::uint32_t number, const unsigned char* data, int usableSize, BTreePage& out);

// The pages an interior page of a B-tree (a table's or an index's) lists, in
// the order a walk enters them: each cell's child, then the rightmost.  False
// for any other page, or one whose list is not sound: more cell pointers than
// the page holds, a cell outside the page's cell area, a child outside pages
// [2, pageCount].  `data`: the page's bytes, page 1 with its 100-byte header.
bool InteriorPageChildren(std::uint32_t number, const unsigned char* data, int usableSize,
                          qint64 pageCount, std::vector<std::uint32_t>& children);

} // namespace qm
