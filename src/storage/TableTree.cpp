#include "storage/TableTree.h"

#include "storage/KeyOrder.h"

#include <QtEndian>
#include <algorithm>

namespace qm {

namespace {

constexpr unsigned char kInteriorIndex = 0x02;
constexpr unsigned char kInteriorTable = 0x05;
constexpr unsigned char kLeafIndex = 0x0a;
constexpr unsigned char kLeafTable = 0x0d;
// The payload of one row never exceeds this; the engine reads the size in
// 32 bits, so anything larger would be read otherwise than it is here.
constexpr qint64 kMaxPayload = 0x7fffffff;
// The fewest usable bytes of a page the engine allows.
constexpr int kMinUsable = 480;

} // namespace

int ReadVarint(const unsigned char* at, const unsigned char* end, quint64& value) {
    value = 0;
    for (int i = 0; i < 9; ++i) {
        if (at + i >= end)
            return 0;
        const unsigned char byte = at[i];
        if (i == 8) {
            value = (value << 8) | byte;
            return 9;
        }
        value = (value << 7) | (byte & 0x7f);
        if (!(byte & 0x80))
            return i + 1;
    }
    return 0;
}

namespace {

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

// The kind and byte count of a serial type; false for the reserved ones.
inline bool serialType(quint64 type, RecordField& field) {
    struct Fixed {
        RecordField::Kind kind;
        unsigned char size;
    };
    // 8 and 9 are the constants 0 and 1; 10 and 11 are reserved.
    static constexpr Fixed kFixed[] = {
        {RecordField::Kind::Null, 0},    {RecordField::Kind::Integer, 1},
        {RecordField::Kind::Integer, 2}, {RecordField::Kind::Integer, 3},
        {RecordField::Kind::Integer, 4}, {RecordField::Kind::Integer, 6},
        {RecordField::Kind::Integer, 8}, {RecordField::Kind::Real, 8},
        {RecordField::Kind::Integer, 0}, {RecordField::Kind::Integer, 0}};
    field.serialType = type;
    if (type < 10) {
        field.kind = kFixed[type].kind;
        field.size = kFixed[type].size;
        return true;
    }
    if (type < 12 || type > quint64(2) * kMaxPayload + 13)
        return false;
    field.kind = type % 2 == 0 ? RecordField::Kind::Blob : RecordField::Kind::Text;
    field.size = qint64((type - 12) / 2);
    return true;
}

// The record header's fields into `out` (a QList or a std::vector).
template <typename Fields>
bool readHeader(const unsigned char* begin, const unsigned char* end, qint64 payloadSize,
                Fields& out) {
    out.clear();
    quint64 headerSize = 0;
    const int sizeBytes = ReadVarint(begin, end, headerSize);
    if (sizeBytes == 0 || headerSize < quint64(sizeBytes) ||
        headerSize > quint64(TableTree::kMaxRecordHeader) || headerSize > quint64(payloadSize) ||
        headerSize > quint64(end - begin))
        return false;
    const unsigned char* headerEnd = begin + headerSize;
    qint64 offset = qint64(headerSize);
    for (const unsigned char* at = begin + sizeBytes; at < headerEnd;) {
        quint64 type = *at;
        // Nearly every serial type takes one byte.
        const int length = type < 0x80 ? 1 : ReadVarint(at, headerEnd, type);
        if (length == 0)
            return false;
        RecordField& field = out.emplace_back();
        if (!serialType(type, field))
            return false;
        at += length;
        field.offset = offset;
        offset += field.size;
        if (offset > payloadSize)
            return false;
    }
    return true;
}

} // namespace

bool ReadRecordHeader(const unsigned char* begin, const unsigned char* end, qint64 payloadSize,
                      QList<RecordField>& out) {
    return readHeader(begin, end, payloadSize, out);
}

bool ReadRecordHeader(const unsigned char* begin, const unsigned char* end, qint64 payloadSize,
                      std::vector<RecordField>& out) {
    return readHeader(begin, end, payloadSize, out);
}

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
    out.cells.clear();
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
                if (sizeBytes == 0 || value > quint64(kMaxPayload))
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
            if (sizeBytes == 0 || value > quint64(kMaxPayload))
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

bool DecodeRecord(const QByteArray& payload, QList<RecordField>& out) {
    const auto* begin = reinterpret_cast<const unsigned char*>(payload.constData());
    return ReadRecordHeader(begin, begin + payload.size(), payload.size(), out);
}

qint64 IntegerValue(const QByteArray& payload, const RecordField& field) {
    if (field.kind != RecordField::Kind::Integer || field.offset + field.size > payload.size())
        return 0;
    return IntegerAt(reinterpret_cast<const unsigned char*>(payload.constData()) + field.offset,
                     field);
}

} // namespace qm
