#pragma once

#include "storage/RecordFormat.h"

#include <QtGlobal>
#include <array>
#include <cstdint>
#include <cstring>

namespace qm {

// Arithmetic in the field of integers modulo 2^61 - 1.
namespace field61 {

inline constexpr std::uint64_t kPrime = (std::uint64_t(1) << 61) - 1;
using Wide = unsigned __int128;

// A value below 2^64 into [0, kPrime).
inline std::uint64_t reduce(std::uint64_t value) {
    value = (value & kPrime) + (value >> 61);
    return value >= kPrime ? value - kPrime : value;
}
// A value below 2^127 (a few products added) into [0, kPrime).
inline std::uint64_t reduce(Wide value) {
    const auto low = std::uint64_t(value) & kPrime;
    const auto middle = std::uint64_t(value >> 61) & kPrime;
    const auto high = std::uint64_t(value >> 122);
    return reduce(low + middle + high);
}
inline std::uint64_t multiply(std::uint64_t a, std::uint64_t b) {
    return reduce(Wide(a) * b);
}
inline std::uint64_t sum(std::uint64_t a, std::uint64_t b) {
    const std::uint64_t total = a + b;
    return total >= kPrime ? total - kPrime : total;
}

} // namespace field61

// The key of an order-free digest of a multiset of index entries, drawn from
// the system's random source for each account: one file cannot be made to
// match another whose entries differ without knowing it.
struct DigestKey {
    static constexpr int kRun = 16; // elements added up before they are reduced
    std::uint64_t point = 0;        // where each entry's fields are evaluated
    std::uint64_t shift = 0;        // what each entry is taken from before the product
    std::array<std::uint64_t, kRun + 1> powers{}; // point^0 to point^kRun
    static DigestKey fresh();
};

// One entry's fields (and then its row id) taken in turn, as the engine
// compares them for equality: a real that is a whole number counts as that
// number.  The fields are written self-delimiting (a kind, a length, then
// the bytes) as the elements e0, e1, ... of the polynomial e0 + e1 x +
// e2 x^2 + ... ending in its number of elements, so two entries that differ
// in any field or in their number of fields read as two polynomials that
// differ, equal at a random point with a chance of about their length in
// 2^61.  Each element is one multiplication added to a sum of 128 bits,
// reduced once a run of them.  Small and inline: an entry's sums stay in
// registers.
class EntryHash {
public:
    explicit EntryHash(const DigestKey& key) : m_key(key) {}
    // The field whose bytes begin at `at`.
    void add(const unsigned char* at, const RecordField& field) {
        switch (field.kind) {
        case RecordField::Kind::Null:
            addNull();
            return;
        case RecordField::Kind::Integer:
            addInteger(IntegerAt(at, field));
            return;
        case RecordField::Kind::Real:
            addReal(RealAt(at));
            return;
        case RecordField::Kind::Text:
            bytes(kText, at, field.size);
            return;
        case RecordField::Kind::Blob:
            bytes(kBlob, at, field.size);
            return;
        }
    }
    void addNull() { element(kNull << kKindShift); }
    void addInteger(qint64 value) {
        // Between -2^56 and 2^56 in one element, any other in two.
        if (value >= -kSmallWhole && value < kSmallWhole) {
            element((kWhole << kKindShift) | std::uint64_t(value + kSmallWhole));
            return;
        }
        const auto bits = quint64(value);
        element((kLargeWhole << kKindShift) | (bits >> 32));
        element(bits & 0xffffffffu);
    }
    void addReal(double value);
    // The polynomial's value at the key's point; no field may be added after.
    std::uint64_t value() {
        // The number of elements last: an entry is told from one that is it
        // and more.
        element(std::uint64_t(m_elementsBefore + m_count + 1));
        // Nearly every entry is one run.
        if (m_elementsBefore == 0)
            return field61::reduce(m_run);
        if (m_count > 0)
            flush();
        return m_value;
    }

private:
    // The kinds of field, each the top bits of the field's first element;
    // every element stays below 7 * 2^58, inside the field.
    static constexpr std::uint64_t kNull = 1, kWhole = 2, kReal = 3, kText = 4, kBlob = 5,
                                   kLargeWhole = 6;
    static constexpr int kKindShift = 58;
    static constexpr qint64 kSmallWhole = qint64(1) << 56;

    void element(std::uint64_t value) {
        m_run += field61::Wide(value) * m_key.powers[size_t(m_count)];
        if (++m_count == DigestKey::kRun)
            flush();
    }
    void bytes(std::uint64_t kind, const unsigned char* at, qint64 size) {
        element((kind << kKindShift) | std::uint64_t(size));
        // Seven bytes an element.
        qint64 i = 0;
        for (; i + 7 <= size; i += 7) {
            std::uint64_t word = 0;
            std::memcpy(&word, at + i, 7);
            element(word);
        }
        if (i < size) {
            std::uint64_t word = 0;
            for (int shift = 0; i < size; ++i, shift += 8)
                word |= std::uint64_t(at[i]) << shift;
            element(word);
        }
    }
    // A run of up to 16 products below 2^122 each: below 2^127, reduced once.
    void flush() {
        m_value = field61::sum(m_value, field61::multiply(field61::reduce(m_run), m_scale));
        m_scale = field61::multiply(m_scale, m_key.powers[size_t(m_count)]);
        m_elementsBefore += m_count;
        m_run = 0;
        m_count = 0;
    }

    const DigestKey& m_key;
    field61::Wide m_run = 0;   // this run's elements, each times its power of the point
    int m_count = 0;           // elements in this run
    std::uint64_t m_value = 0; // the runs before, reduced
    std::uint64_t m_scale = 1; // the point to the power of the elements before this run
    qint64 m_elementsBefore = 0;
};

// A multiset of entries as the product of (shift - entry) over the field of
// integers modulo 2^61 - 1, and their count: the same for the same entries in
// any order, combined from parts made on any thread.
class EntryDigest {
public:
    void add(const DigestKey& key, EntryHash& entry) {
        // shift - entry, never 0 but where the entry is the shift itself
        std::uint64_t& product = m_products[size_t(m_count & 1)];
        product =
            field61::multiply(product, field61::sum(key.shift, field61::kPrime - entry.value()));
        ++m_count;
    }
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
