#include "storage/BTreePage.h"

#include "storage/RecordFormat.h"

#include <QtEndian>
#include <algorithm>

namespace qm {

namespace {

constexpr unsigned char kInteriorIndex = 0x02;
constexpr unsigned char kInteriorTable = 0x05;
constexpr unsigned char kLeafIndex = 0x0a;
constexpr unsigned char kLeafTable = 0x0d;

} // namespace

bool ReadBTreePage(std::uint32_t number, const unsigned char* data, int usableSize,
                   BTreePage& out) {
    // On a failure, what is left of the cells means nothing.
    // The smallest page the engine allows leaves room for the reckonings of
    // a payload's local part.
    if (usableSize < kMinUsableBytes)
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
    // The cells made where the page read before left room (a resize does
    // not clear what is there); each is written whole where it is read.
    out.cells.resize(size_t(cells));
    BTreeCell* const cell0 = out.cells.data();
    const LocalPayload localPart(usableSize, index);
    for (int i = 0; i < cells; ++i) {
        const int offset = qFromBigEndian<quint16>(data + pointers + 2 * i);
        if (offset < firstCell || offset >= usableSize)
            return false;
        const unsigned char* at = data + offset;
        BTreeCell& cell = cell0[i];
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
                cell.payloadSize = qint32(value);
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
            cell.payloadSize = qint32(value);
            at += sizeBytes;
        }
        const qint64 local = localPart.of(cell.payloadSize);
        const bool spills = local < cell.payloadSize;
        if (at + local + (spills ? 4 : 0) > end)
            return false;
        cell.local = at;
        cell.localSize = qint32(local);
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
