/*
 * Checks the fixed-point money type, which holds a signed 64-bit count of ten-thousandths: its
 * text forms, the parsing of decimal text, conversion to and from double, exact arithmetic,
 * overflow and rounding to whole units. Most tests are tables of cases run in a loop, with each
 * failure tagged by its input. The qm::PrintTo overload lets GoogleTest print a Money as its text
 * in failure messages. Every limit comes from the qint64 range, so the largest amount is
 * 922337203685477.5807.
 */
#include "core/Money.h"

#include <gtest/gtest.h>
#include <limits>
#include <ostream>
#include <stdexcept>
#include <vector>

namespace qm {
// Readable failures.
void PrintTo(const Money& m, std::ostream* os) {
    *os << m.toString().toStdString();
}
} // namespace qm

namespace {

using qm::Money;

// These bounds drive every range case below: kMax is 922337203685477.5807, and kMin is one unit
// further from zero, at -922337203685477.5808.
constexpr qint64 kMax = std::numeric_limits<qint64>::max();
constexpr qint64 kMin = std::numeric_limits<qint64>::min();

// Builds a Money from a raw count of ten-thousandths, so m(125000) is 12.5.
Money m(qint64 units) {
    return Money::fromMinorUnits(units);
}

// toString drops trailing zeros, so 125000 gives "12.5" and not "12.5000". wholePart truncates
// toward zero, so -32500 (-3.25) gives "-3".
TEST(Money, TextOfAmounts) {
    struct Case {
        qint64 units;
        const char* text;
        const char* whole;
    };
    const std::vector<Case> cases = {
        {0, "0", "0"},
        {125000, "12.5", "12"},
        {10000000, "1000", "1000"},
        {-32500, "-3.25", "-3"},
        {12347500, "1234.75", "1234"},
        {1, "0.0001", "0"},
        {-5000, "-0.5", "0"}, // truncation toward zero leaves no sign
        {10010, "1.001", "1"},
        {kMax, "922337203685477.5807", "922337203685477"},
        {kMin, "-922337203685477.5808", "-922337203685477"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(m(c.units).toString(), QString::fromLatin1(c.text)) << c.units;
        EXPECT_EQ(m(c.units).wholePart(), QString::fromLatin1(c.whole)) << c.units;
    }
}

// parse rounds past the fourth place half away from zero. "1.23456" is 12345.6 units and becomes
// 12346, and "0.00005" is exactly half a unit and becomes 1. It accepts a sign, an exponent and a
// missing side of the point. Spaces, commas and trailing text give nullopt, while a tiny exponent
// such as e-99999999999 simply gives 0.
TEST(Money, ParsesDecimalText) {
    struct Case {
        const char* text;
        std::optional<qint64> units;
    };
    const std::vector<Case> cases = {
        {"0", 0},
        {"12.5", 125000},
        {"+12.50", 125000},
        {"-3.25", -32500},
        {".5", 5000},
        {"5.", 50000},
        {"007", 70000},
        {"1.23456", 12346}, // fifth decimal rounds
        {"0.00005", 1},     // half away from zero
        {"-0.00005", -1},
        {"0.000049999", 0},
        {"-0.00001", 0},
        {"1.5e3", 15000000},
        {"25E-4", 25},
        {"1e-99999999999", 0},
        {"922337203685477.5807", kMax},
        {"-922337203685477.5808", kMin},
        {"", std::nullopt},
        {"-", std::nullopt},
        {".", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"1,5", std::nullopt},
        {"1.2.3", std::nullopt},
        {"1e", std::nullopt},
        {"e3", std::nullopt},
        {"12 Rupees", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto parsed = Money::parse(QString::fromLatin1(c.text));
        ASSERT_EQ(parsed.has_value(), c.units.has_value()) << c.text;
        if (c.units) {
            EXPECT_EQ(parsed->minorUnits(), *c.units) << c.text;
        }
    }
}

// Text that is a number but out of range throws overflow_error instead of returning nullopt.
// "922337203685477.58075" fails because its fifth place rounds it to one unit past kMax. "1e15" is
// 10^19 units, above kMax's roughly 9.22 × 10^18.
TEST(Money, OutOfRangeTextThrows) {
    for (const char* text :
         {"922337203685477.5808", "-922337203685477.5809", "922337203685477.58075", "1e15",
          "1e99999999999", "99999999999999999999999"}) {
        EXPECT_THROW(Money::parse(QString::fromLatin1(text)), std::overflow_error) << text;
    }
}

// fromDouble rounds the double's value to the nearest unit. 0.1 + 0.2 is within binary error of
// 0.3 and gives 3000, while 2.5e-5 is a quarter unit and gives 0.
TEST(Money, FromDoubleRoundsToTenThousandths) {
    const std::vector<std::pair<double, qint64>> cases = {
        {0.0, 0},
        {12.35, 123500},
        {0.1 + 0.2, 3000},
        {1.23456, 12346},
        {0.00005, 1},
        {-0.00005, -1},
        {2.5e-5, 0},
        {-1234.75, -12347500},
        {1e14, 1000000000000000000},
        // Whole amounts on both sides of the short way for them.
        {-0.0, 0},
        {-36000, -360000000},
        {899999999999999, 8999999999999990000},
        {9e14, 9000000000000000000},
        {-9e14, -9000000000000000000},
    };
    for (const auto& [value, units] : cases)
        EXPECT_EQ(Money::fromDouble(value).minorUnits(), units) << value;

    // Infinity counts as overflow, but NaN raises domain_error instead.
    EXPECT_THROW(Money::fromDouble(1e15), std::overflow_error);
    EXPECT_THROW(Money::fromDouble(std::numeric_limits<double>::infinity()), std::overflow_error);
    EXPECT_THROW(Money::fromDouble(std::numeric_limits<double>::quiet_NaN()), std::domain_error);
}

TEST(Money, ToDoubleGivesNearestDouble) {
    EXPECT_EQ(m(125000).toDouble(), 12.5);
    EXPECT_EQ(m(1).toDouble(), 0.0001);
    EXPECT_EQ(m(-32500).toDouble(), -3.25);
    EXPECT_EQ(Money::fromDouble(m(12345678).toDouble()), m(12345678));
}

// Ten additions of 0.1 give exactly 1, which adding the double 0.1 ten times would not.
TEST(Money, ArithmeticIsExact) {
    Money sum;
    for (int i = 0; i < 10; ++i)
        sum += m(1000); // 0.1 ten times
    EXPECT_EQ(sum, m(10000));
    EXPECT_EQ(sum.toString(), QStringLiteral("1"));

    EXPECT_EQ(m(125000) + m(-32500), m(92500));
    EXPECT_EQ(m(125000) - m(125000), Money());
    EXPECT_TRUE((m(125000) - m(125000)).isZero());
    EXPECT_EQ(-m(32500), m(-32500));
    Money x = m(5);
    x -= m(7);
    EXPECT_EQ(x, m(-2));

    EXPECT_LT(m(-1), Money());
    EXPECT_GT(m(10000), m(9999));
    EXPECT_NE(m(1), m(2));
    EXPECT_FALSE(m(1).isZero());
}

// Binary +, binary - and unary minus throw instead of wrapping. -kMin fails because its magnitude
// is one more than kMax, while kMax + kMin is exactly -1. A += that throws must leave its target
// unchanged.
TEST(Money, OverflowThrowsAndLeavesValue) {
    EXPECT_THROW(m(kMax) + m(1), std::overflow_error);
    EXPECT_THROW(m(kMin) - m(1), std::overflow_error);
    EXPECT_THROW(m(kMin) + m(-1), std::overflow_error);
    EXPECT_THROW(m(0) - m(kMin), std::overflow_error);
    EXPECT_THROW(-m(kMin), std::overflow_error);
    EXPECT_EQ(m(kMax) + m(kMin), m(-1));

    Money total = m(kMax);
    EXPECT_THROW(total += m(1), std::overflow_error);
    EXPECT_EQ(total, m(kMax));
}

// roundedToWhole rounds an exact half to the even whole amount and every other value to the
// nearest one, the same way for negatives.
TEST(Money, RoundsToWholeUnitsHalfToEven) {
    struct Case {
        qint64 units;
        qint64 rounded;
    };
    const std::vector<Case> cases = {
        {0, 0},
        {70000, 70000},
        {-70000, -70000},
        {1, 0},
        {4999, 0},
        {5000, 0}, // 0.5 to the even 0
        {5001, 10000},
        {9999, 10000},
        {15000, 20000}, // 1.5 up to 2
        {25000, 20000}, // 2.5 down to 2
        {24999, 20000},
        {25001, 30000},
        {35000, 40000},
        {-1, 0},
        {-5000, 0},
        {-5001, -10000},
        {-9999, -10000},
        {-15000, -20000},
        {-25000, -20000},
        {-25001, -30000},
        {-24999, -20000},
        {-35000, -40000},
        {12345675000, 12345680000}, // 1234567.5
        {12345685000, 12345680000}, // 1234568.5
        {kMax - 5807, kMax - 5807}, // the largest whole amount stays
        {kMin + 5808, kMin + 5808},
        {kMax - 5807 + 4999, kMax - 5807},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(m(c.units).toString().toStdString());
        EXPECT_EQ(m(c.units).roundedToWhole(), m(c.rounded));
    }
    // kMax ends in .5807, which is above a half, so it would round up to 922337203685478, which
    // does not fit; kMin likewise rounds away past the range.
    EXPECT_THROW(m(kMax).roundedToWhole(), std::overflow_error);
    EXPECT_THROW(m(kMin).roundedToWhole(), std::overflow_error);
}

} // namespace
