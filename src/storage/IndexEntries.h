#pragma once

#include "storage/EntryDigest.h"
#include "storage/KeyOrder.h"
#include "storage/RecordFormat.h"

#include <QByteArray>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace qm {

// How a table's rows give the entries of one of its indexes: the table's
// column of each key field (-1 for the row id itself, a column that is the
// row id), then the row id.
struct IndexShape {
    std::uint32_t tree = 0; // the index's tree in the account
    std::vector<int> columns;
};

// The entry a row gives an index into `digest`.  `bytesOf(column)` gives
// the bytes of the row's field `column` (one of fields); a column past the
// row's fields is nothing, as the engine reads a short row.
template <typename BytesOf>
void AddRowEntry(const DigestKey& key, const IndexShape& shape, qint64 rowid,
                 const std::vector<RecordField>& fields, const BytesOf& bytesOf,
                 EntryDigest& digest) {
    EntryHash entry(key);
    for (const int column : shape.columns) {
        if (column < 0)
            entry.addInteger(rowid);
        else if (size_t(column) >= fields.size())
            entry.addNull();
        else
            entry.add(bytesOf(size_t(column)), fields[size_t(column)]);
    }
    entry.addInteger(rowid);
    digest.add(key, entry);
}

// An index's record (`payload`, its `fields`) into `digest`; false unless it
// holds `entryFields` values, the last a whole number (the row id).
inline bool AddIndexEntry(const DigestKey& key, const unsigned char* payload,
                          const std::vector<RecordField>& fields, size_t entryFields,
                          EntryDigest& digest) {
    if (fields.size() != entryFields || fields.back().kind != RecordField::Kind::Integer)
        return false;
    EntryHash entry(key);
    for (const RecordField& field : fields)
        entry.add(payload + field.offset, field);
    digest.add(key, entry);
    return true;
}

// An index's key kept beyond its page: a bound of the pages below it, or a
// record still arriving over its overflow pages.
struct IndexKey {
    QByteArray bytes; // the record, whole once complete
    std::vector<RecordField> fields;
    bool complete = false;
};

// Pairs of keys of one index that must stand in order, judged as soon as
// both are whole: a key that spills is whole only once its last overflow
// page is taken.
class KeyOrderWatch {
public:
    // Whether `lower` comes strictly before `higher` by `collations`, now
    // when both are whole (true otherwise, and judged when they are).  A
    // null key bounds nothing.
    bool ordered(const std::shared_ptr<IndexKey>& lower, const std::shared_ptr<IndexKey>& higher,
                 const std::vector<Collation>* collations, std::uint32_t page);
    // `key` is whole now: false, with the page to blame, when a pair it
    // stands in is out of order.
    bool completed(const IndexKey& key, std::uint32_t& page);

private:
    struct Pair {
        std::shared_ptr<IndexKey> lower;
        std::shared_ptr<IndexKey> higher;
        const std::vector<Collation>* collations = nullptr;
        std::uint32_t page = 0;
        int waiting = 0; // keys not yet whole
    };
    static bool inOrder(const Pair& pair);
    std::unordered_multimap<const IndexKey*, std::shared_ptr<Pair>> m_waiting;
};

// A key that lies whole on its page, kept: `payload` of `size` bytes.
std::shared_ptr<IndexKey> KeptKey(const unsigned char* payload, qint64 size);

} // namespace qm
