/*
 * Checks DateToWords, which spells a day number held as digit text in ordinal words, and
 * BirthDateWords, which spells a whole date as day, month name and year. Refusals must match those
 * of the number speller. Each returns empty text and shows its message through the scripted
 * message service, whose record is cleared before it is checked. The caller's string must come
 * back unchanged.
 */
#include "words/DateWords.h"

#include "ScriptedServices.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

struct Spelled {
    const char* digits;
    const char* words;
};

// Up to nineteen, and in the units part after twenty, a day is ordinal, while 20 and 30 stay
// cardinal. Leading zeros ("05") are ignored, and "0" and "" both give ZERO.
TEST(DateWords, SpellsDaysAsOrdinals) {
    const std::vector<Spelled> cases = {
        {"1", "First"},
        {"2", "Second"},
        {"3", "Third"},
        {"9", "Ninth"},
        {"05", "Fifth"},
        {"10", "Tenth"},
        {"11", "Eleventh"},
        {"12", "Twelveth"},
        {"13", "Thirteenth"},
        {"19", "Nineteenth"},
        // Tens from twenty up stay cardinal.
        {"20", "Twenty"},
        {"21", "Twenty-First"},
        {"22", "Twenty-Second"},
        {"23", "Twenty-Third"},
        {"29", "Twenty-Ninth"},
        {"30", "Thirty"},
        {"31", "Thirty-First"},
        {"0", "ZERO"},
        {"", "ZERO"},
        {"100", "First Hundred"},
        {"1000", "First Thousand"},
    };
    qm::test::messages().clear();
    for (const Spelled& c : cases) {
        const QString digits = QString::fromLatin1(c.digits);
        EXPECT_EQ(qm::DateToWords(digits), QString::fromLatin1(c.words)) << c.digits;
        EXPECT_EQ(digits, QString::fromLatin1(c.digits)) << "caller's text changed";
    }
    EXPECT_TRUE(qm::test::messages().shown().isEmpty());
}

// Each refusal is checked on a cleared record, so exactly one message must appear for it.
TEST(DateWords, RefusesLikeNumberWords) {
    const std::vector<Spelled> cases = {
        {"-5", "Numeric argument required."},
        {"3rd", "Numeric argument required."},
        {"1000000000000000000000000000000000000", "Argument must not exceed 36 digits."},
    };
    for (const Spelled& c : cases) {
        qm::test::messages().clear();
        const QString digits = QString::fromLatin1(c.digits);
        EXPECT_EQ(qm::DateToWords(digits), QString()) << c.digits;
        EXPECT_EQ(digits, QString::fromLatin1(c.digits));
        ASSERT_EQ(qm::test::messages().texts(), QStringList{QString::fromLatin1(c.words)});
    }
    // Only the last case's message is left, and that is the over-long number, so its title is the
    // too-big one.
    EXPECT_EQ(qm::test::messages().shown().front().title, QStringLiteral("Argument Too Big"));
    qm::test::messages().clear();
}

// The day follows the rules above, and the year is spelled as a cardinal number: 1900 ends in
// "Nine Hundred" with nothing after it. A null date gives empty text, not a refusal, since no
// message is shown.
TEST(DateWords, SpellsDateOfBirth) {
    const std::vector<std::pair<QDate, const char*>> cases = {
        {QDate(2009, 3, 5), "Fifth March Two Thousand Nine"},
        {QDate(1999, 12, 21), "Twenty-First December One Thousand Nine Hundred Ninety-Nine"},
        {QDate(2001, 6, 30), "Thirty June Two Thousand One"},
        {QDate(2010, 8, 12), "Twelveth August Two Thousand Ten"},
        {QDate(2000, 1, 1), "First January Two Thousand"},
        {QDate(1900, 2, 28), "Twenty-Eighth February One Thousand Nine Hundred"},
        {QDate(), ""},
    };
    qm::test::messages().clear();
    for (const auto& [date, words] : cases)
        EXPECT_EQ(qm::BirthDateWords(date), QString::fromLatin1(words)) << words;
    EXPECT_TRUE(qm::test::messages().shown().isEmpty());
}

} // namespace
