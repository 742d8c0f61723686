#pragma once

#include <QString>
#include <QtGlobal>
#include <compare>
#include <optional>

namespace qm {

// An exact amount of money: a signed 64-bit count of ten-thousandths (four
// decimal places), so sums of fees never pick up binary rounding.  Overflow
// throws std::overflow_error rather than wrapping.
class Money {
public:
    static constexpr qint64 kUnitsPerWhole = 10000;

    constexpr Money() = default;

    static constexpr Money fromMinorUnits(qint64 tenThousandths) {
        Money m;
        m.m_units = tenThousandths;
        return m;
    }
    // For a value read from a double column: the shortest decimal that gives
    // back the same double, rounded to four places half away from zero.
    // Throws std::overflow_error when out of range, std::domain_error for NaN.
    static Money fromDouble(double value);
    // Exact decimal text: [+|-]digits[.digits][e[+|-]digits], no spaces.
    // More than four decimals round half away from zero.  nullopt when the text
    // is not such a number; std::overflow_error when it is out of range.
    static std::optional<Money> parse(const QString& text);

    constexpr qint64 minorUnits() const { return m_units; }
    // For writing into a double column.
    double toDouble() const;
    // Shortest decimal text: "12.5", "1000", "-3.25"; never an exponent.
    QString toString() const;
    // The whole part, truncated toward zero, as the text NumberToWords takes:
    // 1234.75 gives "1234", -0.5 gives "0", -7.5 gives "-7".
    QString wholePart() const;
    constexpr bool isZero() const { return m_units == 0; }
    // To whole units, half to even (2.5 gives 2, 3.5 gives 4, -2.5 gives -2):
    // the rounding of the dues total and the dashboard's cash in hand.
    // Throws std::overflow_error when the result is out of range.
    Money roundedToWhole() const;

    Money operator-() const;
    Money& operator+=(const Money& other);
    Money& operator-=(const Money& other);
    friend Money operator+(Money a, const Money& b) { return a += b; }
    friend Money operator-(Money a, const Money& b) { return a -= b; }
    friend constexpr bool operator==(const Money&, const Money&) = default;
    friend constexpr std::strong_ordering operator<=>(const Money&, const Money&) = default;

private:
    qint64 m_units = 0;
};

} // namespace qm
