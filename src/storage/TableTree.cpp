#include "storage/TableTree.h"

#include <QtEndian>
#include <algorithm>

namespace qm {

namespace {

constexpr unsigned char kInteriorIndex = 0x02;
constexpr unsigned char kInteriorTable = 0x05;
constexpr unsigned char kLeafTable = 0x0d;
// The payload of one row never exceeds this; the engine reads the size in
// 32 bits, so anything larger would be read otherwise than it is here.
constexpr qint64 kMaxPayload = 0x7fffffff;

// A varint of the record format at `at` (at most nine bytes, none at or past
// `end`): its length in bytes, 0 when it runs past `end`.
int readVarint(const unsigned char* at, const unsigned char* end, quint64& value) {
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

// How many bytes of a payload of `size` the leaf page keeps, as the engine
// works it out for a table's leaf.
qint64 localSize(qint64 size, int usable) {
    const qint64 maxLocal = usable - 35;
    const qint64 minLocal = (qint64(usable) - 12) * 32 / 255 - 23;
    if (size <= maxLocal)
        return size;
    const qint64 surplus = minLocal + (size - minLocal) % (usable - 4);
    return surplus <= maxLocal ? surplus : minLocal;
}

// The kind and byte count of a serial type; false for the reserved ones.
bool serialType(quint64 type, RecordField& field) {
    static const int kIntegerSizes[] = {0, 1, 2, 3, 4, 6, 8};
    field.serialType = type;
    if (type == 0) {
        field.kind = RecordField::Kind::Null;
        field.size = 0;
    } else if (type <= 6) {
        field.kind = RecordField::Kind::Integer;
        field.size = kIntegerSizes[type];
    } else if (type == 7) {
        field.kind = RecordField::Kind::Real;
        field.size = 8;
    } else if (type == 8 || type == 9) {
        field.kind = RecordField::Kind::Integer; // the constants 0 and 1
        field.size = 0;
    } else if (type == 10 || type == 11) {
        return false;
    } else {
        if (type > quint64(2) * kMaxPayload + 13)
            return false;
        field.kind = type % 2 == 0 ? RecordField::Kind::Blob : RecordField::Kind::Text;
        field.size = qint64((type - (type % 2 == 0 ? 12 : 13)) / 2);
    }
    return true;
}

// Parses a record header, [begin, end) being its first bytes (at least the
// whole header), for a payload of `payloadSize` bytes.
bool parseHeader(const unsigned char* begin, const unsigned char* end, qint64 payloadSize,
                 QList<RecordField>& out) {
    out.clear();
    quint64 headerSize = 0;
    const int sizeBytes = readVarint(begin, end, headerSize);
    if (sizeBytes == 0 || headerSize < quint64(sizeBytes) ||
        headerSize > quint64(TableTree::kMaxRecordHeader) || headerSize > quint64(payloadSize) ||
        headerSize > quint64(end - begin))
        return false;
    const unsigned char* headerEnd = begin + headerSize;
    qint64 offset = qint64(headerSize);
    for (const unsigned char* at = begin + sizeBytes; at < headerEnd;) {
        quint64 type = 0;
        const int length = readVarint(at, headerEnd, type);
        RecordField field;
        if (length == 0 || !serialType(type, field))
            return false;
        at += length;
        field.offset = offset;
        offset += field.size;
        if (offset > payloadSize)
            return false;
        out.append(field);
    }
    return true;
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
    // The smallest page the engine allows leaves room for these reckonings.
    if (m_usable < 480)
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
    // A copy: the source's buffer serves the next page read.
    const QByteArray kept(reinterpret_cast<const char*>(source), m_usable);
    const auto* data = reinterpret_cast<const unsigned char*>(kept.constData());
    const unsigned char* end = data + m_usable;
    const int header = number == 1 ? 100 : 0;
    const unsigned char type = data[header];
    if (type != kLeafTable && type != kInteriorTable)
        return fail(number);
    const bool leaf = type == kLeafTable;
    const int cells = qFromBigEndian<quint16>(data + header + 3);
    const int pointers = header + (leaf ? 8 : 12);
    const int firstCell = pointers + 2 * cells;
    if (firstCell > m_usable)
        return fail(number);
    for (int i = 0; i < cells; ++i) {
        const int cell = qFromBigEndian<quint16>(data + pointers + 2 * i);
        if (cell < firstCell || cell >= m_usable)
            return fail(number);
        const unsigned char* at = data + cell;
        if (!leaf) {
            quint64 key = 0;
            if (at + 4 > end || readVarint(at + 4, end, key) == 0)
                return fail(number);
            if (!walk(qFromBigEndian<quint32>(at), depth + 1, visit, entered))
                return false;
            continue;
        }
        quint64 size = 0;
        quint64 rowid = 0;
        const int sizeBytes = readVarint(at, end, size);
        const int rowidBytes = sizeBytes ? readVarint(at + sizeBytes, end, rowid) : 0;
        if (rowidBytes == 0 || size > quint64(kMaxPayload))
            return fail(number);
        Row row;
        row.rowid = qint64(rowid);
        row.payloadSize = qint64(size);
        const qint64 local = localSize(row.payloadSize, m_usable);
        const unsigned char* content = at + sizeBytes + rowidBytes;
        const bool spills = local < row.payloadSize;
        if (content + local + (spills ? 4 : 0) > end)
            return fail(number);
        row.local = reinterpret_cast<const char*>(content);
        row.localSize = local;
        if (spills) {
            row.overflow = qFromBigEndian<quint32>(content + local);
            if (row.overflow == 0)
                return fail(number);
        }
        if (!visit(row))
            return false;
    }
    if (leaf)
        return true;
    return walk(qFromBigEndian<quint32>(data + header + 8), depth + 1, visit, entered);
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
    if (readVarint(local, local + row.localSize, headerSize) != 0 &&
        headerSize <= quint64(row.localSize)) {
        // Nearly always: the header lies on the leaf page.
        if (!parseHeader(local, local + row.localSize, row.payloadSize, out))
            return fail(0);
        return true;
    }
    QByteArray header;
    if (!payload(row, 0, std::min<qint64>(9, row.payloadSize), header))
        return false;
    const auto* begin = reinterpret_cast<const unsigned char*>(header.constData());
    if (readVarint(begin, begin + header.size(), headerSize) == 0 ||
        headerSize > quint64(kMaxRecordHeader) || headerSize > quint64(row.payloadSize))
        return fail(0);
    if (!payload(row, 0, qint64(headerSize), header))
        return false;
    begin = reinterpret_cast<const unsigned char*>(header.constData());
    if (!parseHeader(begin, begin + header.size(), row.payloadSize, out))
        return fail(0);
    return true;
}

bool InteriorPageChildren(std::uint32_t number, const unsigned char* data, int usableSize,
                          qint64 pageCount, std::vector<std::uint32_t>& children) {
    children.clear();
    const int header = number == 1 ? 100 : 0;
    if (data[header] != kInteriorTable && data[header] != kInteriorIndex)
        return false;
    const int cells = qFromBigEndian<quint16>(data + header + 3);
    const int pointers = header + 12;
    const int firstCell = pointers + 2 * cells;
    if (firstCell > usableSize)
        return false;
    children.reserve(size_t(cells) + 1);
    for (int i = 0; i < cells; ++i) {
        const int cell = qFromBigEndian<quint16>(data + pointers + 2 * i);
        if (cell < firstCell || cell + 4 > usableSize)
            return false;
        children.push_back(qFromBigEndian<quint32>(data + cell));
    }
    children.push_back(qFromBigEndian<quint32>(data + header + 8));
    return std::all_of(children.begin(), children.end(), [pageCount](std::uint32_t child) {
        return child >= 2 && qint64(child) <= pageCount;
    });
}

bool DecodeRecord(const QByteArray& payload, QList<RecordField>& out) {
    const auto* begin = reinterpret_cast<const unsigned char*>(payload.constData());
    return parseHeader(begin, begin + payload.size(), payload.size(), out);
}

qint64 IntegerValue(const QByteArray& payload, const RecordField& field) {
    if (field.serialType == 8 || field.serialType == 9)
        return qint64(field.serialType - 8);
    if (field.kind != RecordField::Kind::Integer || field.offset + field.size > payload.size())
        return 0;
    // Big-endian two's complement of 1 to 8 bytes.
    const auto* bytes = reinterpret_cast<const unsigned char*>(payload.constData() + field.offset);
    quint64 value = (bytes[0] & 0x80) ? ~quint64(0) : 0;
    for (qint64 i = 0; i < field.size; ++i)
        value = (value << 8) | bytes[i];
    return qint64(value);
}

} // namespace qm
