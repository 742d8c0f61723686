#include "storage/EntryDigest.h"

#include "storage/KeyOrder.h"

#include <QRandomGenerator>
#include <cmath>
#include <cstring>

namespace qm {

namespace {

constexpr std::uint64_t kPrime = (std::uint64_t(1) << 61) - 1;
using Wide = unsigned __int128;

// A value below 2^64 into [0, kPrime).
std::uint64_t reduce(std::uint64_t value) {
    value = (value & kPrime) + (value >> 61);
    return value >= kPrime ? value - kPrime : value;
}

// A value below 2^125 (a few products added) into [0, kPrime).
std::uint64_t reduce(Wide value) {
    const auto low = std::uint64_t(value) & kPrime;
    const auto middle = std::uint64_t(value >> 61) & kPrime;
    const auto high = std::uint64_t(value >> 122);
    return reduce(low + middle + high);
}

std::uint64_t multiply(std::uint64_t a, std::uint64_t b) {
    return reduce(Wide(a) * b);
}

std::uint64_t sum(std::uint64_t a, std::uint64_t b) {
    const std::uint64_t total = a + b;
    return total >= kPrime ? total - kPrime : total;
}

// A value drawn at random from [1, kPrime - 1].
std::uint64_t drawn() {
    for (;;) {
        const std::uint64_t value = QRandomGenerator::system()->generate64() & kPrime;
        if (value != 0 && value != kPrime)
            return value;
    }
}

// The kinds of field, each the top bits of the field's first element; every
// element stays below 7 * 2^58, inside the field.  A whole number between
// -2^56 and 2^56 takes one element, any other two.
enum Kind : std::uint64_t { Null = 1, Whole = 2, Real = 3, Text = 4, Blob = 5, LargeWhole = 6 };
constexpr int kKindShift = 58;
constexpr qint64 kSmallWhole = qint64(1) << 56;

} // namespace

DigestKey DigestKey::fresh() {
    DigestKey key{drawn(), drawn(), {}};
    key.powers[0] = 1;
    for (size_t i = 1; i < key.powers.size(); ++i)
        key.powers[i] = multiply(key.powers[i - 1], key.point);
    return key;
}

void EntryHash::flush() {
    // value * point^n + e0 * point^(n-1) + ... + e(n-1): the products are
    // independent of each other, and reduced once.
    const auto& powers = m_key.powers;
    Wide total = Wide(reduce(Wide(m_value) * powers[size_t(m_count)]));
    for (int i = 0; i < m_count; ++i)
        total += Wide(m_pending[size_t(i)]) * powers[size_t(m_count - 1 - i)];
    m_value = reduce(total);
    m_count = 0;
}

std::uint64_t EntryHash::value() {
    if (m_count > 0)
        flush();
    return m_value;
}

void EntryHash::addNull() {
    element(std::uint64_t(Null) << kKindShift);
}

void EntryHash::addInteger(qint64 value) {
    if (value >= -kSmallWhole && value < kSmallWhole) {
        element((std::uint64_t(Whole) << kKindShift) | std::uint64_t(value + kSmallWhole));
        return;
    }
    const auto bits = quint64(value);
    element((std::uint64_t(LargeWhole) << kKindShift) | (bits >> 32));
    element(bits & 0xffffffffu);
}

void EntryHash::bytes(std::uint64_t kind, const unsigned char* at, qint64 size) {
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

void EntryHash::add(const unsigned char* at, const RecordField& field) {
    switch (field.kind) {
    case RecordField::Kind::Null:
        addNull();
        return;
    case RecordField::Kind::Integer:
        addInteger(IntegerAt(at, field));
        return;
    case RecordField::Kind::Real: {
        const double real = RealAt(at);
        // A real that is a whole number equals that number to the engine;
        // 2^63 itself is not a 64-bit whole number.
        if (std::isfinite(real) && real == std::trunc(real) && real >= -9223372036854775808.0 &&
            real < 9223372036854775808.0) {
            addInteger(static_cast<qint64>(real));
            return;
        }
        std::uint64_t bits = 0;
        std::memcpy(&bits, &real, sizeof bits);
        element((std::uint64_t(Real) << kKindShift) | (bits >> 32));
        element(bits & 0xffffffffu);
        return;
    }
    case RecordField::Kind::Text:
        bytes(Text, at, field.size);
        return;
    case RecordField::Kind::Blob:
        bytes(Blob, at, field.size);
        return;
    }
}

void EntryDigest::add(const DigestKey& key, EntryHash& entry) {
    // shift - entry, never 0 but where the entry is the shift itself
    std::uint64_t& product = m_products[size_t(m_count & 1)];
    product = multiply(product, sum(key.shift, kPrime - entry.value()));
    ++m_count;
}

void EntryDigest::merge(const EntryDigest& other) {
    m_products[0] = multiply(m_products[0], other.m_products[0]);
    m_products[1] = multiply(m_products[1], other.m_products[1]);
    m_count += other.m_count;
}

bool EntryDigest::operator==(const EntryDigest& other) const {
    return m_count == other.m_count && multiply(m_products[0], m_products[1]) ==
                                           multiply(other.m_products[0], other.m_products[1]);
}

} // namespace qm
