/*
 * Reads a table's B-tree page by page through a PageSource. forEachRow walks the tree depth first
 * from its root and hands each leaf cell to the visitor as a Row. payload and fields then read
 * that row's bytes and record header, following overflow pages when the leaf holds only part of
 * it. Every failure goes through fail, which keeps only the first fault and its page. A Row points
 * into a copy held by walk, so payload and fields must be called while that row is being visited.
 */
#include "storage/TableTree.h"

#include "storage/BTreePage.h"

#include <QtEndian>
#include <algorithm>

namespace qm {

TableTree::TableTree(PageSource& pages, qint64 pageCount, int usableSize)
    : m_pages(pages), m_pageCount(pageCount), m_usable(usableSize) {}

// Only the first fault is recorded, so faultPage() names where reading first went wrong. The
// result is always false, so callers can return it directly.
bool TableTree::fail(std::uint32_t page) {
    if (!m_faulted) {
        m_faulted = true;
        m_faultPage = page;
    }
    return false;
}

bool TableTree::forEachRow(std::uint32_t root, const std::function<bool(const Row&)>& visit) {
    // Below kMinUsableBytes the walk faults before any page is read, with no page to blame.
    if (m_usable < kMinUsableBytes)
        return fail(0);
    // One set serves the whole walk, so a page reached twice, whether through a cycle or from two
    // parents, faults.
    QSet<std::uint32_t> entered;
    return walk(root, 1, visit, entered);
}

bool TableTree::walk(std::uint32_t number, int depth, const std::function<bool(const Row&)>& visit,
                     QSet<std::uint32_t>& entered) {
    // Page numbers start at 1, and the root counts as depth 1, so at most kMaxDepth levels are
    // entered.
    if (depth > kMaxDepth || number < 1 || qint64(number) > m_pageCount || entered.contains(number))
        return fail(number);
    entered.insert(number);
    const unsigned char* source = m_pages.page(number);
    if (!source)
        return fail(number);
    // A copy: the source's buffer serves the next page read, and the cells
    // point into it.
    const QByteArray kept(reinterpret_cast<const char*>(source), m_usable);
    BTreePage page;
    if (!ReadBTreePage(number, reinterpret_cast<const unsigned char*>(kept.constData()), m_usable,
                       page) ||
        page.index())
        return fail(number);
    for (const BTreeCell& cell : page.cells) {
        // Interior cells lead to their children in order. A false from the visitor or from a
        // deeper walk stops every level of the recursion.
        if (!page.leaf()) {
            if (!walk(cell.child, depth + 1, visit, entered))
                return false;
            continue;
        }
        Row row;
        row.rowid = cell.rowid;
        row.payloadSize = cell.payloadSize;
        row.local = reinterpret_cast<const char*>(cell.local);
        row.localSize = cell.localSize;
        row.overflow = cell.overflow;
        row.page = number;
        if (!visit(row))
            return false;
    }
    if (page.leaf())
        return true;
    // The rightmost child comes after every cell's child, which completes the tree's order.
    return walk(page.rightmost, depth + 1, visit, entered);
}

bool TableTree::payload(const Row& row, qint64 offset, qint64 size, QByteArray& out) {
    // The checks are written as subtractions so offset + size cannot overflow. Example: with
    // payloadSize 100, offset 90 and size 20, the call faults because 20 > 10.
    if (offset < 0 || size < 0 || offset > row.payloadSize || size > row.payloadSize - offset)
        return fail(0);
    out.resize(size);
    char* into = out.data();
    qint64 done = 0;
    const qint64 local = row.localSize;
    // Bytes before localSize come straight from the leaf's copy; done can already equal size here.
    if (offset < local) {
        done = std::min(size, local - offset);
        std::copy_n(row.local + offset, done, into);
    }
    if (done == size)
        return true;
    // The rest lies on the overflow pages, each a link and then its part.
    const qint64 part = m_usable - 4;
    qint64 position = local; // the payload offset the current overflow page begins at
    std::uint32_t page = row.overflow;
    // This bounds the loop even when links cycle. Example: usable 4096 gives part 4092; a payload
    // of 10000 with 1000 local needs (9000 + 4091) / 4092 = 3 pages, so a fourth step faults.
    const qint64 pagesInChain = (row.payloadSize - local + part - 1) / part;
    for (qint64 step = 0; done < size; ++step) {
        // Page 1 holds the header and can never be an overflow page.
        if (step >= pagesInChain || page < 2 || qint64(page) > m_pageCount)
            return fail(page);
        const unsigned char* data = m_pages.page(page);
        if (!data)
            return fail(page);
        const qint64 want = offset + done;
        // A page that lies wholly before the wanted range is only followed for its link.
        if (want < position + part) {
            const qint64 take = std::min(size - done, position + part - want);
            std::copy_n(data + 4 + (want - position), take, into + done);
            done += take;
        }
        position += part;
        // The link is read before the next page() call reuses the buffer.
        page = qFromBigEndian<quint32>(data);
    }
    return true;
}

bool TableTree::fields(const Row& row, QList<RecordField>& out) {
    const auto* local = reinterpret_cast<const unsigned char*>(row.local);
    qint64 headerSize = 0;
    // The fast path needs a known header size that fits inside the local bytes.
    if (ReadRecordHeaderSize(local, local + row.localSize, row.payloadSize, headerSize) != 0 &&
        headerSize <= row.localSize) {
        // Nearly always: the header lies on the leaf page.
        if (!ReadRecordHeader(local, local + row.localSize, row.payloadSize, out))
            return fail(0);
        return true;
    }
    QByteArray header;
    // At most 9 bytes are read, capped at payloadSize so a short payload still passes payload's
    // bounds check. The header size is taken from them, and then the whole header is read across
    // overflow pages.
    if (!payload(row, 0, std::min<qint64>(9, row.payloadSize), header))
        return false;
    const auto* begin = reinterpret_cast<const unsigned char*>(header.constData());
    if (ReadRecordHeaderSize(begin, begin + header.size(), row.payloadSize, headerSize) == 0)
        return fail(0);
    if (!payload(row, 0, headerSize, header))
        return false;
    begin = reinterpret_cast<const unsigned char*>(header.constData());
    if (!ReadRecordHeader(begin, begin + header.size(), row.payloadSize, out))
        return fail(0);
    return true;
}

} // namespace qm
