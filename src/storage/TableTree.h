#pragma once

#include "storage/RecordFormat.h"
#include "storage/StoredFile.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <cstdint>
#include <functional>

namespace qm {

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

    TableTree(PageSource& pages, qint64 pageCount, int usableSize);

    // A row as its leaf page holds it, valid while it is visited.
    struct Row {
        qint64 rowid = 0;
        qint64 payloadSize = 0;
        const char* local = nullptr; // the part of the payload on the leaf page
        qint64 localSize = 0;
        std::uint32_t overflow = 0; // its first overflow page, 0 for none
        std::uint32_t page = 0;     // its leaf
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

} // namespace qm
