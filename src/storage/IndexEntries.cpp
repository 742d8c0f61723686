/*
 * Hashes index entries into a digest and checks that pairs of kept index keys stand in strictly
 * ascending order. A pair whose key is not yet complete is deferred in m_waiting, keyed by that
 * key's address. completed() later counts the pair down and compares it once no key of it is still
 * waiting.
 */
#include "storage/IndexEntries.h"

namespace qm {

bool AddIndexEntry(const DigestKey& key, const unsigned char* payload,
                   const std::vector<RecordField>& fields, size_t entryFields,
                   EntryDigest& digest) {
    // An entry is hashed only when it has exactly entryFields fields and the last one is an
    // integer. Otherwise the digest is left untouched and false tells the caller.
    if (fields.size() != entryFields || fields.back().kind != RecordField::Kind::Integer)
        return false;
    EntryHash entry(key);
    for (const RecordField& field : fields)
        entry.add(payload + field.offset, field);
    // The fields go into the entry's own hash first, and only the finished hash is added to the
    // digest under key.
    digest.add(key, entry);
    return true;
}

std::shared_ptr<IndexKey> KeptKey(const unsigned char* payload, qint64 size) {
    auto key = std::make_shared<IndexKey>();
    // The key keeps its own bytes, and the field offsets are read from that copy, so they stay
    // valid after the page buffer is gone.
    key->bytes = QByteArray(reinterpret_cast<const char*>(payload), qsizetype(size));
    const auto* begin = reinterpret_cast<const unsigned char*>(key->bytes.constData());
    // Read whole on its page already: the header is known to be sound.
    ReadRecordHeader(begin, begin + size, size, key->fields);
    key->complete = true;
    return key;
}

bool KeyOrderWatch::inOrder(const Pair& pair) {
    const auto* a = reinterpret_cast<const unsigned char*>(pair.lower->bytes.constData());
    const auto* b = reinterpret_cast<const unsigned char*>(pair.higher->bytes.constData());
    // The comparison must be strictly below zero, so two equal keys count as out of order.
    return CompareEntries(a, pair.lower->fields, b, pair.higher->fields, *pair.collations) < 0;
}

bool KeyOrderWatch::ordered(const std::shared_ptr<IndexKey>& lower,
                            const std::shared_ptr<IndexKey>& higher,
                            const std::vector<Collation>* collations, std::uint32_t page) {
    // A missing key on either side leaves nothing to compare, so the pair counts as ordered.
    if (!lower || !higher)
        return true;
    auto pair = std::make_shared<Pair>(Pair{lower, higher, collations, page, 0});
    if (lower->complete && higher->complete)
        return inOrder(*pair);
    for (const auto& key : {lower, higher}) {
        if (!key->complete) {
            ++pair->waiting;
            // The pair is shared by the entry of each incomplete key; with both keys incomplete,
            // waiting reaches 2.
            m_waiting.emplace(key.get(), pair);
        }
    }
    // A deferred pair answers true for now; any disorder in it is reported later by completed.
    return true;
}

bool KeyOrderWatch::completed(const IndexKey& key, std::uint32_t& page) {
    const auto [begin, end] = m_waiting.equal_range(&key);
    std::vector<std::shared_ptr<Pair>> ready;
    for (auto it = begin; it != end; ++it) {
        // For example, a pair with waiting 2 drops to 1 at its first key's completion and is
        // compared only at the second.
        if (--it->second->waiting == 0)
            ready.push_back(it->second);
    }
    // Every entry for this key is erased, so a pair is never counted down twice for the same key.
    m_waiting.erase(begin, end);
    for (const auto& pair : ready) {
        // The first pair found out of order hands its page out through `page` and returns false;
        // the pairs after it in ready are not compared.
        if (!inOrder(*pair)) {
            page = pair->page;
            return false;
        }
    }
    return true;
}

} // namespace qm
