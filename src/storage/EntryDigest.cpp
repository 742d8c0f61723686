#include "storage/EntryDigest.h"

#include "storage/KeyOrder.h"

#include <QRandomGenerator>
#include <cmath>
#include <cstring>

namespace qm {

namespace {

constexpr std::uint64_t kPrime = (std::uint64_t(1) << 61) - 1;

std::uint64_t reduce(std::uint64_t value) {
    value = (value & kPrime) + (value >> 61);
    return value >= kPrime ? value - kPrime : value;
}

std::uint64_t multiply(std::uint64_t a, std::uint64_t b) {
    const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
    const auto low = std::uint64_t(product) & kPrime;
    const auto high = std::uint64_t(product >> 61);
    return reduce(low + high);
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
// element stays below 6 * 2^58, inside the field.
enum Kind : std::uint64_t { Null = 1, Whole = 2, Real = 3, Text = 4, Blob = 5 };
constexpr int kKindShift = 58;

} // namespace

DigestKey DigestKey::fresh() {
    return DigestKey{drawn(), drawn()};
}

void EntryHash::element(std::uint64_t value) {
    m_value = sum(multiply(m_value, m_point), value);
}

void EntryHash::addNull() {
    element(std::uint64_t(Null) << kKindShift);
}

void EntryHash::addInteger(qint64 value) {
    const auto bits = quint64(value);
    element((std::uint64_t(Whole) << kKindShift) | (bits >> 32));
    element(bits & 0xffffffffu);
}

void EntryHash::bytes(int kind, const unsigned char* at, qint64 size) {
    element((std::uint64_t(kind) << kKindShift) | std::uint64_t(size));
    // Seven bytes an element.
    qint64 i = 0;
    for (; i + 7 <= size; i += 7) {
        std::uint64_t word = 0;
        std::memcpy(&word, at + i, 7);
        element(word);
    }
    if (i < size) {
        std::uint64_t word = 0;
        std::memcpy(&word, at + i, size_t(size - i));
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

void EntryDigest::add(const DigestKey& key, const EntryHash& entry) {
    // shift - entry, never 0 but where the entry is the shift itself
    m_product = multiply(m_product, sum(key.shift, kPrime - entry.value()));
    ++m_count;
}

void EntryDigest::merge(const EntryDigest& other) {
    m_product = multiply(m_product, other.m_product);
    m_count += other.m_count;
}

} // namespace qm
