/*
 * Checks NumberToWords, which spells digit text of up to 36 digits in groups of three with a scale
 * word per group, and AmountToWords, which spells a parsed Money as its whole part plus a fraction
 * written as digits over a power of ten. Anything other than ASCII digits, or more than 36 of
 * them, yields empty text and exactly one Information message with an OK button. The caller's text
 * must be left as it was, and IsAllDigits decides what counts as a digit.
 */
#include "words/NumberWords.h"

#include "ScriptedServices.h"

#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace {

struct Spelled {
    const char* digits;
    const char* words;
};

// Groups that are all zero are skipped with their scale word, as in "One Million One" for 1000001.
// Leading zeros vanish, so 36 digits ending in "42" give just "Forty-Two".
TEST(NumberWords, SpellsWholeNumbers) {
    const std::vector<Spelled> cases = {
        {"", "ZERO"},
        {"0", "ZERO"},
        {"000", "ZERO"},
        {"007", "Seven"},
        {"10", "Ten"},
        {"15", "Fifteen"},
        {"20", "Twenty"},
        {"21", "Twenty-One"},
        {"99", "Ninety-Nine"},
        {"100", "One Hundred"},
        {"101", "One Hundred One"},
        {"110", "One Hundred Ten"},
        {"115", "One Hundred Fifteen"},
        {"1000", "One Thousand"},
        {"1001", "One Thousand One"},
        {"1100", "One Thousand One Hundred"},
        {"1500", "One Thousand Five Hundred"},
        {"2009", "Two Thousand Nine"},
        {"12345", "Twelve Thousand Three Hundred Forty-Five"},
        // Empty groups and a hundred with nothing after it leave no double blank.
        {"100000", "One Hundred Thousand"},
        {"100100", "One Hundred Thousand One Hundred"},
        {"1000001", "One Million One"},
        {"1000000001", "One Billion One"},
        {"200000300", "Two Hundred Million Three Hundred"},
        {"100000000000000000000000000000000000", "One Hundred Decillion"},
        {"000000000000000000000000000000000042", "Forty-Two"},
        {"999999999999999999999999999999999999",
         "Nine Hundred Ninety-Nine Decillion Nine Hundred Ninety-Nine Nintillion "
         "Nine Hundred Ninety-Nine Octillion Nine Hundred Ninety-Nine Septillion "
         "Nine Hundred Ninety-Nine Sextillion Nine Hundred Ninety-Nine Quintillion "
         "Nine Hundred Ninety-Nine Quadrillion Nine Hundred Ninety-Nine Trillion "
         "Nine Hundred Ninety-Nine Billion Nine Hundred Ninety-Nine Million "
         "Nine Hundred Ninety-Nine Thousand Nine Hundred Ninety-Nine"},
    };
    qm::test::messages().clear();
    for (const Spelled& c : cases) {
        const QString digits = QString::fromLatin1(c.digits);
        EXPECT_EQ(qm::NumberToWords(digits), QString::fromLatin1(c.words)) << c.digits;
        EXPECT_EQ(digits, QString::fromLatin1(c.digits)) << "caller's text changed";
    }
    EXPECT_TRUE(qm::test::messages().shown().isEmpty());
}

// Amounts are read as typed into a money box, exactly: never through a double.
TEST(NumberWords, SpellsAnAmountWithItsFractionInOneForm) {
    // The fraction keeps its digits but loses trailing zeros, then is padded to at least two: ".5"
    // and ".50" give 50/100, ".990" gives 99/100, ".05" keeps its zero as 05/100, and ".0001"
    // gives 0001/10000. A fraction that is all zeros, as in "1500.0000", adds nothing.
    const std::vector<Spelled> cases = {
        {"0", "ZERO"},
        {"1500", "One Thousand Five Hundred"},
        {"1500.0000", "One Thousand Five Hundred"},
        {"0.75", "Zero and 75/100"},
        {"1500.5", "One Thousand Five Hundred and 50/100"},
        {"1500.50", "One Thousand Five Hundred and 50/100"},
        {"1500.05", "One Thousand Five Hundred and 05/100"},
        {"0.0001", "Zero and 0001/10000"},
        {"12.125", "Twelve and 125/1000"},
        {"100.990", "One Hundred and 99/100"},
        {"999999999.9999",
         "Nine Hundred Ninety-Nine Million Nine Hundred Ninety-Nine Thousand Nine Hundred "
         "Ninety-Nine and 9999/10000"},
    };
    qm::test::messages().clear();
    for (const Spelled& c : cases) {
        const std::optional<qm::Money> amount = qm::Money::parse(QLatin1String(c.digits));
        ASSERT_TRUE(amount) << c.digits;
        EXPECT_EQ(qm::AmountToWords(*amount), QLatin1String(c.words)) << c.digits;
    }
    EXPECT_TRUE(qm::test::messages().shown().isEmpty());
    // Below zero there are no words, as NumberToWords has none for a sign.
    EXPECT_EQ(qm::AmountToWords(*qm::Money::parse(QStringLiteral("-0.5"))), QString());
    EXPECT_EQ(qm::test::messages().texts(), QStringList{"Numeric argument required."});
    qm::test::messages().clear();
}

struct Refused {
    QString digits;
    const char* message;
    const char* title;
};

// A decimal point, a sign or a leading space is refused like any other non-digit. Thirty-seven
// digits, including a 1 followed by 36 zeros, is too big. Forty letters get the digit message,
// which shows that the digit test runs first.
TEST(NumberWords, RefusesWithMessageAndEmptyText) {
    const char* kNumeric = "Numeric argument required.";
    const char* kInvalid = "Invalid Argument";
    const std::vector<Refused> cases = {
        {QStringLiteral("-5"), kNumeric, kInvalid},
        {QStringLiteral("1.5"), kNumeric, kInvalid},
        {QStringLiteral(" 5"), kNumeric, kInvalid},
        {QStringLiteral("12a"), kNumeric, kInvalid},
        {QString(37, QLatin1Char('9')), "Argument must not exceed 36 digits.", "Argument Too Big"},
        {QStringLiteral("1") + QString(36, QLatin1Char('0')), "Argument must not exceed 36 digits.",
         "Argument Too Big"},
        // The digit test comes before the length test.
        {QString(40, QLatin1Char('x')), kNumeric, kInvalid},
    };
    for (const Refused& c : cases) {
        qm::test::messages().clear();
        const QString before = c.digits;
        EXPECT_EQ(qm::NumberToWords(c.digits), QString()) << qPrintable(c.digits);
        EXPECT_EQ(c.digits, before);
        const auto& shown = qm::test::messages().shown();
        ASSERT_EQ(shown.size(), 1) << qPrintable(c.digits);
        EXPECT_EQ(shown[0].text, QString::fromLatin1(c.message));
        EXPECT_EQ(shown[0].title, QString::fromLatin1(c.title));
        EXPECT_EQ(shown[0].icon, qm::MessageIcon::Information);
        EXPECT_EQ(shown[0].buttons, qm::MessageButtons::Ok);
    }
    qm::test::messages().clear();
}

// Empty text passes, which matches "" spelling as ZERO. Decimal digits from other scripts and
// superscripts are refused, so only '0' to '9' get through.
TEST(NumberWords, IsAllDigitsAcceptsOnlyAsciiDigits) {
    const std::vector<std::pair<QString, bool>> cases = {
        {QString(), true},
        {QStringLiteral("0123456789"), true},
        {QStringLiteral("12 "), false},
        {QStringLiteral("+1"), false},
        {QString::fromUtf8("\u0661\u0662"), false}, // Arabic-Indic digits
        {QString::fromUtf8("\uFF11"), false},       // full-width one
        {QString::fromUtf8("\u00B2"), false},       // superscript two
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(qm::IsAllDigits(text), expected) << qPrintable(text);
}

} // namespace
