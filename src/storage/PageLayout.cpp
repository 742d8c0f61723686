#include "storage/PageLayout.h"

#include "storage/TableTree.h"

#include <QtEndian>
#include <algorithm>
#include <vector>

namespace qm {

namespace {

// Bytes [begin, end) of the page that a cell or a free block uses.
struct Span {
    int begin = 0;
    int end = 0;
};

bool byBegin(const Span& a, const Span& b) {
    return a.begin < b.begin;
}

int twoBytes(const unsigned char* at) {
    return qFromBigEndian<quint16>(at);
}

QString notLaidOut(std::uint32_t page) {
    return QStringLiteral("its page %1 is not laid out as the database engine lays it out")
        .arg(page);
}

// The bytes a cell takes on its page, as the engine reckons them: its
// header, the payload's local part and its overflow pointer, four at least.
int cellBytes(const BTreePage& read, const BTreeCell& cell, const unsigned char* start,
              const unsigned char* end) {
    if (read.kind == BTreePage::Kind::TableInterior) {
        quint64 rowid = 0;
        return 4 + ReadVarint(start + 4, end, rowid);
    }
    const auto bytes = int(cell.local - start) + int(cell.localSize) + (cell.overflow ? 4 : 0);
    return std::max(bytes, 4);
}

} // namespace

QString PageLayoutProblem(const unsigned char* data, std::uint32_t page, int usableSize) {
    BTreePage read;
    if (!ReadBTreePage(page, data, usableSize, read))
        return notLaidOut(page);
    return PageLayoutProblem(read, data, page, usableSize);
}

QString PageLayoutProblem(const BTreePage& read, const unsigned char* data, std::uint32_t page,
                          int usableSize) {
    const int header = page == 1 ? 100 : 0;
    const int cells = int(read.cells.size());
    const int pointers = header + (read.leaf() ? 8 : 12);
    const int firstCell = pointers + 2 * cells;
    // 0 stands for 65,536, the end of the largest page.
    const int contentStart = twoBytes(data + header + 5) == 0 ? 65536 : twoBytes(data + header + 5);
    if (contentStart < firstCell || contentStart > usableSize)
        return notLaidOut(page);
    const unsigned char* end = data + usableSize;

    // Kept by the thread: a page is judged without taking memory.
    thread_local std::vector<Span> cellSpans;
    thread_local std::vector<Span> blockSpans;
    cellSpans.clear();
    blockSpans.clear();
    for (int i = 0; i < cells; ++i) {
        const int offset = twoBytes(data + pointers + 2 * i);
        const int bytes = cellBytes(read, read.cells[size_t(i)], data + offset, end);
        if (offset < contentStart || offset + bytes > usableSize)
            return QStringLiteral("a cell of its page %1 lies outside the page's cells").arg(page);
        cellSpans.push_back({offset, offset + bytes});
    }
    // The engine mostly writes each cell below the one before: no sort then.
    if (std::is_sorted(cellSpans.rbegin(), cellSpans.rend(), byBegin))
        std::reverse(cellSpans.begin(), cellSpans.end());
    else if (!std::is_sorted(cellSpans.begin(), cellSpans.end(), byBegin))
        std::sort(cellSpans.begin(), cellSpans.end(), byBegin);
    // Each block names the next and its own size; the chain ascends, so it
    // ends, and its blocks come in order.
    for (int block = twoBytes(data + header + 1); block != 0;) {
        if (block < contentStart || block + 4 > usableSize)
            return QStringLiteral("a free block of its page %1 lies outside the page's cells")
                .arg(page);
        const int next = twoBytes(data + block);
        const int size = twoBytes(data + block + 2);
        if (size < 4 || block + size > usableSize)
            return QStringLiteral("a free block of its page %1 lies outside the page's cells")
                .arg(page);
        blockSpans.push_back({block, block + size});
        // Blocks closer than four bytes would have been joined into one.
        if (next != 0 && next <= block + size + 3)
            return QStringLiteral("the free blocks of its page %1 are not in order").arg(page);
        block = next;
    }

    // Cells and blocks from the start of the cell area on, in order.
    int fragments = 0;
    int previousEnd = contentStart;
    auto cell = cellSpans.cbegin();
    auto block = blockSpans.cbegin();
    while (cell != cellSpans.cend() || block != blockSpans.cend()) {
        const bool takeCell =
            block == blockSpans.cend() || (cell != cellSpans.cend() && cell->begin < block->begin);
        const Span& span = takeCell ? *cell++ : *block++;
        if (span.begin < previousEnd)
            return QStringLiteral("bytes of its page %1 are used twice").arg(page);
        fragments += span.begin - previousEnd;
        previousEnd = span.end;
    }
    fragments += usableSize - previousEnd;
    if (fragments != data[header + 7])
        return QStringLiteral("its page %1 counts %2 unused bytes in its cells where there are %3")
            .arg(page)
            .arg(data[header + 7])
            .arg(fragments);

    if (read.kind == BTreePage::Kind::TableLeaf || read.kind == BTreePage::Kind::TableInterior) {
        const bool leaf = read.leaf();
        for (int i = 1; i < cells; ++i) {
            const qint64 before = read.cells[size_t(i - 1)].rowid;
            const qint64 key = read.cells[size_t(i)].rowid;
            if (leaf ? key <= before : key < before)
                return QStringLiteral("the rows of its page %1 are not in the order of their keys")
                    .arg(page);
        }
    }
    return {};
}

} // namespace qm
