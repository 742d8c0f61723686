/*
 * Draws the random keys for entry digests, decides when a real counts as a 64-bit whole number,
 * and combines and compares digests built elsewhere, possibly on other threads.
 */
#include "storage/EntryDigest.h"

#include <QRandomGenerator>
#include <cmath>

namespace qm {

using namespace field61;

namespace {

// A value drawn at random from [1, kPrime - 1].
std::uint64_t drawn() {
    for (;;) {
        // The mask keeps the low 61 bits, giving [0, 2^61 - 1]; 0 and kPrime itself (which is 0 in
        // the field) are drawn again.
        const std::uint64_t value = QRandomGenerator::system()->generate64() & kPrime;
        if (value != 0 && value != kPrime)
            return value;
    }
}

} // namespace

DigestKey DigestKey::fresh() {
    DigestKey key;
    key.point = drawn();
    key.shift = drawn();
    // powers[i] = point^i, so powers[16] is point^16.
    key.powers[0] = 1;
    for (size_t i = 1; i < key.powers.size(); ++i)
        key.powers[i] = multiply(key.powers[i - 1], key.point);
    return key;
}

bool WholeReal(double value, qint64& whole) {
    // 2^63 itself is not a 64-bit whole number.
    if (std::isfinite(value) && value == std::trunc(value) && value >= -9223372036854775808.0 &&
        value < 9223372036854775808.0) {
        whole = static_cast<qint64>(value);
        return true;
    }
    return false;
}

void EntryDigest::merge(const EntryDigest& other) {
    m_products[0] = multiply(m_products[0], other.m_products[0]);
    m_products[1] = multiply(m_products[1], other.m_products[1]);
    m_count += other.m_count;
}

// Which half an entry lands in depends on the order of adds and merges, so only the two halves'
// product is order-free.
bool EntryDigest::operator==(const EntryDigest& other) const {
    return m_count == other.m_count && multiply(m_products[0], m_products[1]) ==
                                           multiply(other.m_products[0], other.m_products[1]);
}

} // namespace qm
