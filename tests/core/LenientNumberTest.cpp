/*
 * Checks the lenient reading of the number a text begins with, in three forms: its canonical text,
 * a double, and an amount in ten-thousandths. One table of cases covers skipped white space,
 * signs, points, exponents and rounding. A second test covers exponents far beyond any range.
 */
#include "core/LenientNumber.h"

#include <gtest/gtest.h>
#include <limits>
#include <stdexcept>
#include <vector>

namespace {

struct Case {
    QString input;
    const char* text; // LenientNumberText
    double number;    // ReadLenientNumber
    qint64 units;     // ReadLenientAmount, ten-thousandths
};

TEST(LenientNumber, ReadsTheNumberTheTextBeginsWith) {
    // Spaces, tabs and line feeds are skipped anywhere, even between a sign and its digits. The
    // first other character ends the number, so "12abc" reads 12, and a second point or a comma
    // ends it too.
    const std::vector<Case> cases = {
        {QString(), "0", 0.0, 0},
        {QStringLiteral("abc"), "0", 0.0, 0},
        {QStringLiteral("12abc"), "12", 12.0, 120000},
        {QStringLiteral("1 000"), "1000", 1000.0, 10000000},
        {QStringLiteral(" 12"), "12", 12.0, 120000},
        {QStringLiteral("\t1\n2"), "12", 12.0, 120000},
        {QStringLiteral("12.50 Rupees"), "12.5", 12.5, 125000},
        {QStringLiteral("Rupees 12"), "0", 0.0, 0},
        {QStringLiteral("-5"), "-5", -5.0, -50000},
        {QStringLiteral("+7"), "7", 7.0, 70000},
        {QStringLiteral("  -  3"), "-3", -3.0, -30000},
        {QStringLiteral("1.2.3"), "1.2", 1.2, 12000},
        {QStringLiteral(".5"), "0.5", 0.5, 5000},
        {QStringLiteral("-.5"), "-0.5", -0.5, -5000},
        {QStringLiteral("5."), "5", 5.0, 50000},
        {QStringLiteral("007.500"), "7.5", 7.5, 75000},
        {QStringLiteral("1,000"), "1", 1.0, 10000},
        {QStringLiteral("1\r2"), "1", 1.0, 10000},       // a carriage return is not skipped
        {QStringLiteral("1\u00a0000"), "1", 1.0, 10000}, // nor a no-break space
        {QStringLiteral("-"), "0", 0.0, 0},
        {QStringLiteral("."), "0", 0.0, 0},
        {QStringLiteral("-0"), "0", 0.0, 0},
        {QStringLiteral("+-3"), "0", 0.0, 0},
        {QStringLiteral("&H1F"), "0", 0.0, 0},
        {QStringLiteral("\u0661\u0662"), "0", 0.0, 0}, // only ASCII digits count
        // Exponent: E or D, used only when digits follow.
        {QStringLiteral("1e3"), "1000", 1000.0, 10000000},
        {QStringLiteral("1E+2"), "100", 100.0, 1000000},
        {QStringLiteral("1d2"), "100", 100.0, 1000000},
        {QStringLiteral("2.5e-3"), "0.0025", 0.0025, 25},
        {QStringLiteral("1 e 3 x"), "1000", 1000.0, 10000000},
        {QStringLiteral("1e"), "1", 1.0, 10000},
        {QStringLiteral("1e+"), "1", 1.0, 10000},
        {QStringLiteral("1ex"), "1", 1.0, 10000},
        {QStringLiteral("e3"), "0", 0.0, 0},
        // Amounts round half away from zero at the fifth decimal.
        {QStringLiteral("0.00005"), "0.00005", 0.00005, 1},
        {QStringLiteral("-0.00005"), "-0.00005", -0.00005, -1},
        {QStringLiteral("12.34564"), "12.34564", 12.34564, 123456},
        {QStringLiteral("1e-5"), "0.00001", 0.00001, 0},
    };
    for (const Case& c : cases) {
        // Each input is labelled in percent-encoded form with its spaces kept, so tabs, line
        // breaks and non-ASCII characters show in a failure message.
        const QByteArray label = c.input.toUtf8().toPercentEncoding(" ");
        EXPECT_EQ(qm::LenientNumberText(c.input), QString::fromLatin1(c.text)) << label.data();
        EXPECT_EQ(qm::ReadLenientNumber(c.input), c.number) << label.data();
        // For example, 0.00005 is half a unit and becomes 1, 12.34564 drops its 4 to give 123456,
        // and 1e-5 is below half a unit, so it gives 0.
        EXPECT_EQ(qm::ReadLenientAmount(c.input).minorUnits(), c.units) << label.data();
    }
}

TEST(LenientNumber, NumbersBeyondEveryRange) {
    // Exponents too large even for an int saturate as a double would: to infinity with the
    // number's sign, or to zero.
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<std::pair<QString, double>> cases = {
        {QStringLiteral("1e400"), inf},
        {QStringLiteral("-9e99999999999"), -inf},
        {QStringLiteral("1e-400"), 0.0},
        {QStringLiteral("1e-99999999999"), 0.0},
    };
    for (const auto& [input, number] : cases)
        EXPECT_EQ(qm::ReadLenientNumber(input), number) << qPrintable(input);

    EXPECT_EQ(qm::LenientNumberText(QStringLiteral("1e-99999999999")), QStringLiteral("0"));
    EXPECT_TRUE(qm::ReadLenientAmount(QStringLiteral("1e-400")).isZero());
    // An amount must fit a qint64 of ten-thousandths. 1e20 is 10^24 units, past the largest qint64
    // of about 9.2·10^18, so it throws overflow_error instead of giving a value.
    EXPECT_THROW(qm::ReadLenientAmount(QStringLiteral("1e20")), std::overflow_error);
    EXPECT_THROW(qm::ReadLenientAmount(QStringLiteral("9e99999999999")), std::overflow_error);
}

} // namespace
