#pragma once

#include <QtGlobal>
#include <cstdint>
#include <vector>

namespace qm {

// The fewest usable bytes of a page the engine allows.
inline constexpr int kMinUsableBytes = 480;

// One cell of a B-tree page as the engine lays it out; what a kind of page
// does not hold is left at 0.  Small: an account keeps the cells of every
// page it has read and not yet taken.
struct BTreeCell {
    const unsigned char* local = nullptr; // the part of the payload on the page
    qint64 rowid = 0;                     // a table's cells
    qint32 payloadSize =
        0;                // a table's leaves and every cell of an index (kMaxPayloadBytes at most)
    qint32 localSize = 0; // within the page
    std::uint32_t child = 0;    // interior pages: the page left of the cell's key
    std::uint32_t overflow = 0; // the payload's first overflow page, 0 for none
};
static_assert(sizeof(BTreeCell) == 32);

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

// How many bytes of a payload its page keeps (the rest spilling to
// overflow pages), as the engine works it out for a table's leaf or an
// index's cell on pages of `usable` bytes: its bounds worked out once for a
// page, each cell's in a few instructions.
class LocalPayload {
public:
    LocalPayload(int usable, bool index)
        : m_max(index ? (qint64(usable) - 12) * 64 / 255 - 23 : usable - 35),
          m_min((qint64(usable) - 12) * 32 / 255 - 23), m_chain(usable - 4) {}
    qint64 of(qint64 size) const {
        if (size <= m_max)
            return size;
        const qint64 surplus = m_min + (size - m_min) % m_chain;
        return surplus <= m_max ? surplus : m_min;
    }

private:
    qint64 m_max;
    qint64 m_min;
    qint64 m_chain; // the payload an overflow page holds
};

// The same for a payload of `size`.  Inline: it is asked for every cell read.
inline qint64 LocalPayloadBytes(qint64 size, int usable, bool index) {
    return LocalPayload(usable, index).of(size);
}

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
