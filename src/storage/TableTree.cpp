#include "storage/TableTree.h"

#include <QtEndian>
#include <algorithm>

namespace qm {

namespace {

constexpr unsigned char kInteriorIndex = 0x02;
constexpr unsigned char kInteriorTable = 0x05;
constexpr unsigned char kLeafIndex = 0x0a;
constexpr unsigned char kLeafTable = 0x0d;
// The fewest usable bytes of a page the engine allows.
constexpr int kMinUsable = 480;

// How many bytes of a payload of `size` its page keeps, as the engine works
// it out for a table's leaf or an index's cell.
qint64 localSize(qint64 size, int usable, bool index) {
    const qint64 maxLocal = index ? (qint64(usable) - 12) * 64 / 255 - 23 : usable - 35;
    const qint64 minLocal = (qint64(usable) - 12) * 32 / 255 - 23;
    if (size <= maxLocal)
        return size;
    const qint64 surplus = minLocal + (size - minLocal) % (usable - 4);
    return surplus <= maxLocal ? surplus : minLocal;
}

} // namespace

qint64 DatabasePages(const unsigned char* header, qint64 fileSize, int pageSize) {
    const qint64 whole = fileSize / pageSize;
    const quint32 counted = qFromBigEndian<quint32>(header + 28);
    if (counted == 0 ||
        qFromBigEndian<quint32>(header + 24) != qFromBigEndian<quint32>(header + 92))
        return whole;
    return counted > whole ? -1 : qint64(counted);
}

TableTree::TableTree(PageSource& pages, qint64 pageCount, int usableSize)
    : m_pages(pages), m_pageCount(pageCount), m_usable(usableSize) {}

bool TableTree::fail(std::uint32_t page) {
    if (!m_faulted) {
        m_faulted = true;
        m_faultPage = page;
    }
    return false;
}

bool TableTree::forEachRow(std::uint32_t root, const std::function<bool(const Row&)>& visit) {
    if (m_usable < kMinUsable)
        return fail(0);
    QSet<std::uint32_t> entered;
    return walk(root, 1, visit, entered);
}

bool TableTree::walk(std::uint32_t number, int depth, const std::function<bool(const Row&)>& visit,
                     QSet<std::uint32_t>& entered) {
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
        if (!visit(row))
            return false;
    }
    if (page.leaf())
        return true;
    return walk(page.rightmost, depth + 1, visit, entered);
}

bool TableTree::payload(const Row& row, qint64 offset, qint64 size, QByteArray& out) {
    if (offset < 0 || size < 0 || offset > row.payloadSize || size > row.payloadSize - offset)
        return fail(0);
    out.resize(size);
    char* into = out.data();
    qint64 done = 0;
    const qint64 local = row.localSize;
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
    const qint64 pagesInChain = (row.payloadSize - local + part - 1) / part;
    for (qint64 step = 0; done < size; ++step) {
        if (step >= pagesInChain || page < 2 || qint64(page) > m_pageCount)
            return fail(page);
        const unsigned char* data = m_pages.page(page);
        if (!data)
            return fail(page);
        const qint64 want = offset + done;
        if (want < position + part) {
            const qint64 take = std::min(size - done, position + part - want);
            std::copy_n(data + 4 + (want - position), take, into + done);
            done += take;
        }
        position += part;
        page = qFromBigEndian<quint32>(data);
    }
    return true;
}

bool TableTree::fields(const Row& row, QList<RecordField>& out) {
    const auto* local = reinterpret_cast<const unsigned char*>(row.local);
    quint64 headerSize = 0;
    if (ReadVarint(local, local + row.localSize, headerSize) != 0 &&
        headerSize <= quint64(row.localSize)) {
        // Nearly always: the header lies on the leaf page.
        if (!ReadRecordHeader(local, local + row.localSize, row.payloadSize, out))
            return fail(0);
        return true;
    }
    QByteArray header;
    if (!payload(row, 0, std::min<qint64>(9, row.payloadSize), header))
        return false;
    const auto* begin = reinterpret_cast<const unsigned char*>(header.constData());
    if (ReadVarint(begin, begin + header.size(), headerSize) == 0 ||
        headerSize > quint64(kMaxRecordHeader) || headerSize > quint64(row.payloadSize))
        return fail(0);
    if (!payload(row, 0, qint64(headerSize), header))
        return false;
    begin = reinterpret_cast<const unsigned char*>(header.constData());
    if (!ReadRecordHeader(begin, begin + header.size(), row.payloadSize, out))
        return fail(0);
    return true;
}

bool ReadBTreePage(std::uint32_t number, const unsigned char* data, int usableSize,
                   BTreePage& out) {
    // The cells of the page read before are written over, not made anew:
    // on a failure, what is left of them means nothing.
    // The smallest page the engine allows leaves room for the reckonings of
    // a payload's local part.
    if (usableSize < kMinUsable)
        return false;
    const int header = number == 1 ? 100 : 0;
    switch (data[header]) {
    case kInteriorIndex:
        out.kind = BTreePage::Kind::IndexInterior;
        break;
    case kInteriorTable:
        out.kind = BTreePage::Kind::TableInterior;
        break;
    case kLeafIndex:
        out.kind = BTreePage::Kind::IndexLeaf;
        break;
    case kLeafTable:
        out.kind = BTreePage::Kind::TableLeaf;
        break;
    default:
        return false;
    }
    const bool leaf = out.leaf();
    const bool index = out.index();
    const unsigned char* end = data + usableSize;
    const int cells = qFromBigEndian<quint16>(data + header + 3);
    const int pointers = header + (leaf ? 8 : 12);
    const int firstCell = pointers + 2 * cells;
    if (firstCell > usableSize)
        return false;
    out.rightmost = leaf ? 0 : qFromBigEndian<quint32>(data + header + 8);
    out.cells.resize(size_t(cells));
    for (int i = 0; i < cells; ++i) {
        const int offset = qFromBigEndian<quint16>(data + pointers + 2 * i);
        if (offset < firstCell || offset >= usableSize)
            return false;
        const unsigned char* at = data + offset;
        BTreeCell& cell = out.cells[size_t(i)];
        cell = BTreeCell{};
        if (!leaf) {
            if (at + 4 > end)
                return false;
            cell.child = qFromBigEndian<quint32>(at);
            at += 4;
        }
        quint64 value = 0;
        if (!index) {
            // A table's cell: its payload's size on a leaf, then the rowid
            // (an interior page's key).
            if (leaf) {
                const int sizeBytes = ReadVarint(at, end, value);
                if (sizeBytes == 0 || value > quint64(kMaxPayloadBytes))
                    return false;
                cell.payloadSize = qint64(value);
                at += sizeBytes;
            }
            const int rowidBytes = ReadVarint(at, end, value);
            if (rowidBytes == 0)
                return false;
            cell.rowid = qint64(value);
            at += rowidBytes;
            if (!leaf)
                continue;
        } else {
            const int sizeBytes = ReadVarint(at, end, value);
            if (sizeBytes == 0 || value > quint64(kMaxPayloadBytes))
                return false;
            cell.payloadSize = qint64(value);
            at += sizeBytes;
        }
        const qint64 local = localSize(cell.payloadSize, usableSize, index);
        const bool spills = local < cell.payloadSize;
        if (at + local + (spills ? 4 : 0) > end)
            return false;
        cell.local = at;
        cell.localSize = local;
        if (spills) {
            cell.overflow = qFromBigEndian<quint32>(at + local);
            if (cell.overflow == 0)
                return false;
        }
    }
    return true;
}

bool InteriorPageChildren(std::uint32_t number, const unsigned char* data, int usableSize,
                          qint64 pageCount, std::vector<std::uint32_t>& children) {
    children.clear();
    // Most pages asked about are leaves: told by their first byte, not by
    // reading every cell.
    const unsigned char kind = data[number == 1 ? 100 : 0];
    if (kind != kInteriorIndex && kind != kInteriorTable)
        return false;
    BTreePage page;
    if (!ReadBTreePage(number, data, usableSize, page))
        return false;
    children.reserve(page.cells.size() + 1);
    for (const BTreeCell& cell : page.cells)
        children.push_back(cell.child);
    children.push_back(page.rightmost);
    return std::all_of(children.begin(), children.end(), [pageCount](std::uint32_t child) {
        return child >= 2 && qint64(child) <= pageCount;
    });
}

} // namespace qm
