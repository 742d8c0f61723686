#include "storage/PageLayout.h"

#include "storage/BTreePage.h"
#include "storage/RecordFormat.h"

#include <QtEndian>
#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace qm {

namespace {

// The bytes of a page that cells and free blocks use, a bit for each: a
// byte claimed twice is found without sorting what claims it.
class UsedBytes {
public:
    // Clears the bits of bytes [begin, end).
    void reset(int begin, int end) {
        std::fill(m_words.begin() + begin / 64, m_words.begin() + (end + 63) / 64, 0);
    }
    // Marks bytes [begin, end); false when any of them was marked already.
    bool claim(int begin, int end) {
        bool free = true;
        for (int word = begin / 64; word <= (end - 1) / 64; ++word) {
            const int from = std::max(begin, word * 64) - word * 64;
            const int to = std::min(end, word * 64 + 64) - word * 64;
            const std::uint64_t mask =
                (to - from == 64 ? ~std::uint64_t(0) : ((std::uint64_t(1) << (to - from)) - 1))
                << from;
            free = free && (m_words[size_t(word)] & mask) == 0;
            m_words[size_t(word)] |= mask;
        }
        return free;
    }

private:
    std::array<std::uint64_t, 65536 / 64> m_words{};
};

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

// Whether the spans, in the order of their cells' pointers, each end at
// or before the one before begins (the engine fills a page from its end
// down), or each begin at or after the one before ends; their bytes added
// into `used` when they do.
bool apartInOrder(const std::vector<std::pair<int, int>>& spans, int& used) {
    bool down = true;
    bool up = true;
    int total = 0;
    for (size_t i = 0; i < spans.size(); ++i) {
        total += spans[i].second - spans[i].first;
        if (i > 0) {
            down = down && spans[i].second <= spans[i - 1].first;
            up = up && spans[i].first >= spans[i - 1].second;
        }
    }
    if (!down && !up)
        return false;
    used = total;
    return true;
}

// What is left once no byte of the page is used twice: the fragments
// counted, the rows in order.
QString fragmentsAndOrder(const BTreePage& read, const unsigned char* data, std::uint32_t page,
                          int usableSize, int contentStart, int used) {
    const int header = page == 1 ? 100 : 0;
    const int cells = int(read.cells.size());
    // Every byte of the cell area is a cell's, a free block's or a fragment.
    const int fragments = usableSize - contentStart - used;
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
    thread_local UsedBytes usedBytes;
    thread_local std::vector<std::pair<int, int>> cellSpans;
    cellSpans.clear();
    for (int i = 0; i < cells; ++i) {
        const int offset = twoBytes(data + pointers + 2 * i);
        const int bytes = cellBytes(read, read.cells[size_t(i)], data + offset, end);
        if (offset < contentStart || offset + bytes > usableSize)
            return QStringLiteral("a cell of its page %1 lies outside the page's cells").arg(page);
        cellSpans.emplace_back(offset, offset + bytes);
    }
    int used = 0;
    const int firstBlock = twoBytes(data + header + 1);
    // Cells that lie one after another in the order of their pointers, as
    // the engine lays out a page it fills, with no free block between them,
    // are apart without marking their bytes.
    if (firstBlock == 0 && apartInOrder(cellSpans, used))
        return fragmentsAndOrder(read, data, page, usableSize, contentStart, used);
    // Each block names the next and its own size; the chain ascends, so it
    // ends.
    usedBytes.reset(contentStart, usableSize);
    used = 0;
    for (int block = firstBlock; block != 0;) {
        if (block < contentStart || block + 4 > usableSize)
            return QStringLiteral("a free block of its page %1 lies outside the page's cells")
                .arg(page);
        const int next = twoBytes(data + block);
        const int size = twoBytes(data + block + 2);
        if (size < 4 || block + size > usableSize)
            return QStringLiteral("a free block of its page %1 lies outside the page's cells")
                .arg(page);
        // Blocks closer than four bytes would have been joined into one.
        if (next != 0 && next <= block + size + 3)
            return QStringLiteral("the free blocks of its page %1 are not in order").arg(page);
        // In order and apart, blocks cannot overlap one another.
        usedBytes.claim(block, block + size);
        used += size;
        block = next;
    }
    for (const auto& [begin, finish] : cellSpans) {
        if (!usedBytes.claim(begin, finish))
            return QStringLiteral("bytes of its page %1 are used twice").arg(page);
        used += finish - begin;
    }
    return fragmentsAndOrder(read, data, page, usableSize, contentStart, used);
}

} // namespace qm
