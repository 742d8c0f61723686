#include "storage/PageLayout.h"

#include "storage/BTreePage.h"
#include "storage/RecordFormat.h"

#include <QtEndian>
#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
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
    // Marks bytes [begin, end) (begin below end); false when any of them was
    // marked already.  Most spans lie in one word or two.
    bool claim(int begin, int end) {
        const int first = begin / 64;
        const int last = (end - 1) / 64;
        const std::uint64_t low = ~std::uint64_t(0) << (begin % 64);
        const std::uint64_t high = ~std::uint64_t(0) >> (63 - (end - 1) % 64);
        if (first == last) {
            const std::uint64_t mask = low & high;
            const std::uint64_t taken = m_words[size_t(first)] & mask;
            m_words[size_t(first)] |= mask;
            return taken == 0;
        }
        std::uint64_t taken = m_words[size_t(first)] & low;
        m_words[size_t(first)] |= low;
        for (int word = first + 1; word < last; ++word) {
            taken |= m_words[size_t(word)];
            m_words[size_t(word)] = ~std::uint64_t(0);
        }
        taken |= m_words[size_t(last)] & high;
        m_words[size_t(last)] |= high;
        return taken == 0;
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

// Whether a cell shares a byte with a free block: the cells apart from
// each other and in order of their offsets (descending where `descending`),
// the blocks in ascending order.
bool shareAByte(std::span<const std::pair<int, int>> cells, bool descending,
                const std::vector<std::pair<int, int>>& blocks) {
    size_t b = 0;
    for (size_t i = 0; i < cells.size(); ++i) {
        const auto& [begin, end] = cells[descending ? cells.size() - 1 - i : i];
        while (b < blocks.size() && blocks[b].second <= begin)
            ++b;
        if (b < blocks.size() && blocks[b].first < end)
            return true;
    }
    return false;
}

// Whether any two of the spans share a byte, each byte marked as it is
// claimed.
bool claimedTwice(std::span<const std::pair<int, int>> cells,
                  const std::vector<std::pair<int, int>>& blocks, int contentStart,
                  int usableSize) {
    // Kept by the thread: a page is judged without taking memory.
    thread_local UsedBytes usedBytes;
    usedBytes.reset(contentStart, usableSize);
    // In order and apart, blocks cannot overlap one another.
    for (const auto& [begin, end] : blocks)
        usedBytes.claim(begin, end);
    for (const auto& [begin, end] : cells) {
        if (!usedBytes.claim(begin, end))
            return true;
    }
    return false;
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
    thread_local std::vector<std::pair<int, int>> cellSpans;
    thread_local std::vector<std::pair<int, int>> blockSpans;
    if (cellSpans.size() < size_t(cells))
        cellSpans.resize(size_t(cells));
    blockSpans.clear();
    std::pair<int, int>* spans = cellSpans.data();
    const BTreeCell* cell = read.cells.data();
    int used = 0;
    // The cells in the order of their pointers stand in ascending or in
    // descending order of their offsets (the engine fills a page from its end
    // down), each apart from the one before: judged as they are read.
    // Each order is judged whole, each pair's overlap in either order;
    // which counts is known at the end.
    bool up = true;
    bool down = true;
    bool overlapUp = false;
    bool overlapDown = false;
    int before = -1;    // the cell before: where it begins
    int beforeEnd = -1; // and ends
    for (int i = 0; i < cells; ++i) {
        const int offset = twoBytes(data + pointers + 2 * i);
        const int bytes = cellBytes(read, cell[i], data + offset, end);
        if (offset < contentStart || offset + bytes > usableSize)
            return QStringLiteral("a cell of its page %1 lies outside the page's cells").arg(page);
        spans[i] = {offset, offset + bytes};
        used += bytes;
        if (i > 0) {
            up &= offset > before;
            down &= offset < before;
            overlapUp |= offset < beforeEnd;
            overlapDown |= offset + bytes > before;
        }
        before = offset;
        beforeEnd = offset + bytes;
    }
    const bool overlap = up ? overlapUp : overlapDown;
    // Each block names the next and its own size; the chain ascends, so it
    // ends.
    for (int block = twoBytes(data + header + 1); block != 0;) {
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
        blockSpans.emplace_back(block, block + size);
        used += size;
        block = next;
    }
    // Cells in order are held against each other as they were read, and
    // against the blocks in one pass; any others byte by byte.
    const std::span<std::pair<int, int>> cellList(spans, size_t(cells));
    bool twice = false;
    if (!up && !down)
        twice = claimedTwice(cellList, blockSpans, contentStart, usableSize);
    else if (overlap)
        twice = true;
    else if (!blockSpans.empty())
        twice = shareAByte(cellList, down && cells > 1, blockSpans);
    if (twice)
        return QStringLiteral("bytes of its page %1 are used twice").arg(page);
    return fragmentsAndOrder(read, data, page, usableSize, contentStart, used);
}

} // namespace qm
