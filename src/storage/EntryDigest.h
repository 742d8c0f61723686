#pragma once

#include "storage/RecordFormat.h"

#include <QtEndian>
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
// Two values of the field: their product is below 2^122, so its two parts
// below and above bit 61 add up below 2^62.
inline std::uint64_t multiply(std::uint64_t a, std::uint64_t b) {
    const Wide product = Wide(a) * b;
    return reduce((std::uint64_t(product) & kPrime) + std::uint64_t(product >> 61));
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
// Whether `value` is a whole number of 64 bits (`whole`), as the engine
// takes a real for equality.
bool WholeReal(double value, qint64& whole);

// Inlined whole where an entry is made: its sums stay in registers.
#define QM_ENTRY_INLINE inline __attribute__((always_inline))

class EntryHash {
public:
    explicit EntryHash(const DigestKey& key) : m_key(key) {}
    // The field whose bytes begin at `at`.
    QM_ENTRY_INLINE void add(const unsigned char* at, const RecordField& field) {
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
    QM_ENTRY_INLINE void addNull() { element(kNull << kKindShift); }
    QM_ENTRY_INLINE void addInteger(qint64 value) {
        // Between -2^56 and 2^56 in one element, any other in two.
        if (value >= -kSmallWhole && value < kSmallWhole) {
            element((kWhole << kKindShift) | std::uint64_t(value + kSmallWhole));
            return;
        }
        const auto bits = quint64(value);
        element((kLargeWhole << kKindShift) | (bits >> 32));
        element(bits & 0xffffffffu);
    }
    QM_ENTRY_INLINE void addReal(double value) {
        // A real that is a whole number equals that number to the engine.
        qint64 whole = 0;
        if (WholeReal(value, whole)) {
            addInteger(whole);
            return;
        }
        std::uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        element((kReal << kKindShift) | (bits >> 32));
        element(bits & 0xffffffffu);
    }
    // The polynomial's value at the key's point; no field may be added after.
    QM_ENTRY_INLINE std::uint64_t value() {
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
    static constexpr std::uint64_t kSevenBytes = (std::uint64_t(1) << 56) - 1;
    static constexpr qint64 kSmallWhole = qint64(1) << 56;

    QM_ENTRY_INLINE void element(std::uint64_t value) {
        m_run += field61::Wide(value) * m_key.powers[size_t(m_count)];
        if (++m_count == DigestKey::kRun)
            flush();
    }
    QM_ENTRY_INLINE void bytes(std::uint64_t kind, const unsigned char* at, qint64 size) {
        element((kind << kKindShift) | std::uint64_t(size));
        // Seven bytes an element, read eight at a time where eight are there.
        qint64 i = 0;
        for (; i + 8 <= size; i += 7) {
            std::uint64_t word = 0;
            std::memcpy(&word, at + i, 8);
            element(qFromLittleEndian(word) & kSevenBytes);
        }
        if (i < size)
            element(lastBytes(at + i, int(size - i)));
    }
    // The last 1 to 7 bytes of a text or blob, little-endian, read in a few
    // loads that may overlap (a byte read twice is the same byte).
    static QM_ENTRY_INLINE std::uint64_t lastBytes(const unsigned char* at, int count) {
        if (count >= 4) {
            std::uint32_t low = 0;
            std::uint32_t high = 0;
            std::memcpy(&low, at, 4);
            std::memcpy(&high, at + count - 4, 4);
            return std::uint64_t(qFromLittleEndian(low)) |
                   (std::uint64_t(qFromLittleEndian(high)) << (8 * (count - 4)));
        }
        return std::uint64_t(at[0]) | (std::uint64_t(at[count / 2]) << (8 * (count / 2))) |
               (std::uint64_t(at[count - 1]) << (8 * (count - 1)));
    }
    // A run of up to 16 products below 2^122 each: below 2^127, reduced once.
    QM_ENTRY_INLINE void flush() {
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
    QM_ENTRY_INLINE void add(const DigestKey& key, EntryHash& entry) {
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
