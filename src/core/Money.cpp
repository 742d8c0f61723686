/*
 * Converts amounts between text, doubles and a signed count of ten-thousandths, and does checked
 * arithmetic on that count. Text goes through parse, which reduces the number to its significant
 * digits and the place of the decimal point; scaledMagnitude then turns those into ten-thousandths
 * with a single rounding step. fromDouble reuses parse by way of the shortest text that gives back
 * the same double. Any step that would leave the 64-bit range throws std::overflow_error.
 */
#include "core/Money.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

namespace qm {

namespace {

constexpr int kDecimals = 4;

bool isDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

[[noreturn]] void throwOverflow() {
    throw std::overflow_error("amount out of range");
}

// Ten-thousandths of 0.d1d2d3... x 10^pointPos, rounded half away from zero.
// `digits` has no leading zero.
std::uint64_t scaledMagnitude(const std::string& digits, qint64 pointPos) {
    // Example: "12.345678" gives digits 12345678 and pointPos 2, so keep is 6: the loop builds
    // 123456, and the seventh digit, 7, rounds it to 123457. More than 19 kept digits means at
    // least 10^19, beyond any qint64; 19 still fit uint64 after the round-up.
    const qint64 keep = pointPos + kDecimals; // digits that land at or above 0.0001
    if (keep > 19)
        throwOverflow(); // at least 10^19 ten-thousandths
    std::uint64_t magnitude = 0;
    for (qint64 i = 0; i < keep; ++i) {
        // Digits past the end count as zeros, so "5" with pointPos 1 becomes 50000. A negative
        // keep skips the loop and leaves 0.
        const int d = i < qint64(digits.size()) ? digits[size_t(i)] - '0' : 0;
        magnitude = magnitude * 10 + std::uint64_t(d);
    }
    // Only the first dropped digit decides. A keep of 0 covers 0.00005, whose magnitude becomes 1.
    if (keep >= 0 && keep < qint64(digits.size()) && digits[size_t(keep)] >= '5')
        ++magnitude;
    return magnitude;
}

} // namespace

Money Money::fromDouble(double value) {
    if (std::isnan(value))
        throw std::domain_error("amount is not a number");
    if (std::isinf(value))
        throwOverflow();
    // Whole amounts, the usual case, are exact as they stand: no decimal text needed.
    constexpr double kWholeLimit = 9e14; // whole units whose ten-thousandths fit 63 bits
    // 9e14 times 10000 is 9e18, below the qint64 maximum of about 9.22e18, so the multiplication
    // cannot overflow.
    if (std::abs(value) < kWholeLimit && value == std::trunc(value))
        return fromMinorUnits(qint64(value) * kUnitsPerWhole);
    char buffer[64];
    // Without a format, to_chars writes the shortest text that reads back as the same double
    // ("0.1", "1e+20"). NaN and infinity are already gone, so parse always accepts this text and
    // the dereference holds.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return *parse(QString::fromLatin1(buffer, result.ptr - buffer));
}

std::optional<Money> Money::parse(const QString& text) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    bool negative = false;
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    std::string digits;
    qint64 pointPos = 0;
    bool anyDigit = false;
    for (; i < n && isDigit(text[i]); ++i) {
        anyDigit = true;
        if (digits.empty() && text[i] == QLatin1Char('0'))
            continue; // leading zeros carry no weight
        digits += char(text[i].unicode());
        // pointPos counts the significant whole digits. Zeros right after the point move it left
        // instead, so "0.05" keeps digits "5" with pointPos -1.
        ++pointPos;
    }
    if (i < n && text[i] == QLatin1Char('.')) {
        for (++i; i < n && isDigit(text[i]); ++i) {
            anyDigit = true;
            if (digits.empty() && text[i] == QLatin1Char('0')) {
                --pointPos;
                continue;
            }
            digits += char(text[i].unicode());
        }
    }
    // ".", "+" and "e5" have no digit and are refused here; "5." and ".5" pass.
    if (!anyDigit)
        return std::nullopt;
    if (i < n && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        ++i;
        bool expNegative = false;
        if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
            expNegative = text[i] == QLatin1Char('-');
            ++i;
        }
        // An exponent needs at least one digit, so "1e" and "1e+" are refused.
        if (i == n || !isDigit(text[i]))
            return std::nullopt;
        qint64 exponent = 0;
        for (; i < n && isDigit(text[i]); ++i) {
            // Saturate: far beyond this the amount is zero or out of range anyway.
            exponent = std::min<qint64>(exponent * 10 + text[i].digitValue(), 1'000'000'000);
        }
        pointPos += expNegative ? -exponent : exponent;
    }
    if (i != n)
        return std::nullopt;
    // Only zeros were typed, as in "-0.00": the result is plain zero, and no sign is kept.
    if (digits.empty())
        return Money();

    const std::uint64_t magnitude = scaledMagnitude(digits, pointPos);
    constexpr auto kMax = std::uint64_t(std::numeric_limits<qint64>::max());
    // A negative amount may reach 2^63, the size of the qint64 minimum, which is one more than any
    // positive amount.
    if (magnitude > kMax + (negative ? 1 : 0))
        throwOverflow();
    // Written so that the most negative amount does not overflow on the way.
    return fromMinorUnits(negative ? qint64(0 - magnitude) : qint64(magnitude));
}

double Money::toDouble() const {
    return double(m_units) / double(kUnitsPerWhole);
}

QString Money::toString() const {
    // Negating in unsigned arithmetic keeps the qint64 minimum from overflowing.
    const std::uint64_t magnitude =
        m_units < 0 ? 0 - std::uint64_t(m_units) : std::uint64_t(m_units);
    QString text = QString::number(magnitude / kUnitsPerWhole);
    if (const auto fraction = magnitude % kUnitsPerWhole; fraction != 0) {
        // Padding to four places keeps the fraction's leading zeros: 30 units give "0030", chopped
        // to "003", so the text is "0.003".
        QString decimals = QString::number(fraction).rightJustified(kDecimals, QLatin1Char('0'));
        while (decimals.endsWith(QLatin1Char('0')))
            decimals.chop(1);
        text += QLatin1Char('.') + decimals;
    }
    return m_units < 0 ? QLatin1Char('-') + text : text;
}

QString Money::wholePart() const {
    return QString::number(m_units / kUnitsPerWhole);
}

Money Money::roundedToWhole() const {
    const qint64 whole = m_units / kUnitsPerWhole; // toward zero
    const qint64 rest = m_units % kUnitsPerWhole;  // same sign as m_units
    const qint64 half = kUnitsPerWhole / 2;
    const qint64 restSize = rest < 0 ? -rest : rest;
    // Worked cases: 25000 has whole 2 and rest 5000, exactly half with an even whole, so it stays
    // 2. For -35000, whole is -3 and -3 % 2 is -1, so it moves to -4.
    const bool awayFromZero = restSize > half || (restSize == half && whole % 2 != 0);
    qint64 units = whole * kUnitsPerWhole;
    // whole * 10000 is never larger in size than m_units, so only the step away from zero can
    // overflow.
    if (awayFromZero &&
        __builtin_add_overflow(units, rest < 0 ? -kUnitsPerWhole : kUnitsPerWhole, &units))
        throwOverflow();
    return fromMinorUnits(units);
}

Money Money::operator-() const {
    // The qint64 minimum has no positive counterpart.
    if (m_units == std::numeric_limits<qint64>::min())
        throwOverflow();
    return fromMinorUnits(-m_units);
}

Money& Money::operator+=(const Money& other) {
    qint64 result = 0;
    if (__builtin_add_overflow(m_units, other.m_units, &result))
        throwOverflow();
    m_units = result;
    return *this;
}

Money& Money::operator-=(const Money& other) {
    qint64 result = 0;
    if (__builtin_sub_overflow(m_units, other.m_units, &result))
        throwOverflow();
    m_units = result;
    return *this;
}

} // namespace qm
