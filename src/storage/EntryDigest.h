#pragma once

#include "storage/TableTree.h"

#include <QtGlobal>
#include <array>
#include <cstdint>

namespace qm {

// The key of an order-free digest of a multiset of index entries, drawn from
// the system's random source for each account: one file cannot be made to
// match another whose entries differ without knowing it.
struct DigestKey {
    std::uint64_t point = 0; // where each entry's fields are evaluated
    std::uint64_t shift = 0; // what each entry is taken from before the product
    // point^1 to point^4, for four elements at a time.
    std::array<std::uint64_t, 5> powers{};
    static DigestKey fresh();
};

// One entry's fields (and then its row id) taken in turn, as the engine
// compares them for equality: a real that is a whole number counts as that
// number.  The fields are written self-delimiting (a kind, a length, then
// the bytes), so two entries that differ in any field or in their number of
// fields read as two polynomials that differ, equal at a random point with a
// chance of about their length in 2^61.
class EntryHash {
public:
    explicit EntryHash(const DigestKey& key) : m_key(key) {}
    // The field whose bytes begin at `at`.
    void add(const unsigned char* at, const RecordField& field);
    void addNull();
    void addInteger(qint64 value);
    // The polynomial's value; no field may be added after.
    std::uint64_t value();

private:
    void element(std::uint64_t value) {
        m_pending[m_count++] = value;
        if (m_count == 4)
            flush();
    }
    void flush();
    void bytes(std::uint64_t kind, const unsigned char* at, qint64 size);

    const DigestKey& m_key;
    std::uint64_t m_value = 1;
    std::array<std::uint64_t, 4> m_pending{};
    int m_count = 0;
};

// A multiset of entries as the product of (shift - entry) over the field of
// integers modulo 2^61 - 1, and their count: the same for the same entries in
// any order, combined from parts made on any thread.
class EntryDigest {
public:
    void add(const DigestKey& key, EntryHash& entry);
    void merge(const EntryDigest& other);
    bool operator==(const EntryDigest& other) const;
    bool operator!=(const EntryDigest& other) const { return !(*this == other); }
    qint64 count() const { return m_count; }

private:
    // Two products taken in turn, so that one entry's multiplication need
    // not wait for the one before it.
    std::array<std::uint64_t, 2> m_products{1, 1};
    qint64 m_count = 0;
};

} // namespace qm
