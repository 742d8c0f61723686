// Spells arbitrary texts as cardinal and ordinal words.  A text of at most 36
// ASCII digits must give words that read back as the same number; anything
// else must be refused with exactly one message and give "".  A date built
// from the bytes must give its day, month and year words in that order.
#include "core/Messages.h"
#include "words/DateWords.h"
#include "words/NumberWords.h"

#include <QDate>
#include <QStringList>
#include <array>
#include <cstdint>
#include <cstdlib>

namespace {

// Counts the messages the spellers show and answers Ok to each; checkSpelling zeroes shown before
// every call, then expects exactly one message for a refused text and none for an accepted one.
struct CountingSink final : qm::MessageSink {
    int shown = 0;
    qm::MessageAnswer show(const qm::MessageRequest&) override {
        ++shown;
        return qm::MessageAnswer::Ok;
    }
};

// The words a reader expects, written out here independently of the speller.
struct Reading {
    // Index 0 of each list is empty and never matched, because indexIn searches from 1; teens[t]
    // stands for 10 + t and tens[t] for 10 * t.
    std::array<const char*, 10> units, teens, tens;
};

constexpr Reading kCardinal = {
    {"", "One", "Two", "Three", "Four", "Five", "Six", "Seven", "Eight", "Nine"},
    {"", "Eleven", "Twelve", "Thirteen", "Fourteen", "Fifteen", "Sixteen", "Seventeen", "Eighteen",
     "Nineteen"},
    {"", "Ten", "Twenty", "Thirty", "Forty", "Fifty", "Sixty", "Seventy", "Eighty", "Ninety"}};
constexpr Reading kOrdinal = {
    {"", "First", "Second", "Third", "Fourth", "Fifth", "Sixth", "Seventh", "Eighth", "Ninth"},
    {"", "Eleventh", "Twelveth", "Thirteenth", "Fourteenth", "Fifteenth", "Sixteenth",
     "Seventeenth", "Eighteenth", "Nineteenth"},
    {"", "Tenth", "Twenty", "Thirty", "Forty", "Fifty", "Sixty", "Seventy", "Eighty", "Ninety"}};
// Scale word g multiplies its group by 1000 to the power g, and index 0 is the group below a
// thousand, so twelve groups of three digits cover the 36 digits checkSpelling accepts.
constexpr std::array<const char*, 12> kScale = {
    "",           "Thousand",   "Million",   "Billion",    "Trillion", "Quadrillion", "Quintillion",
    "Sextillion", "Septillion", "Octillion", "Nintillion", "Decillion"};

// Returning 0 for no match lets readBelowHundred test the result as a condition.
int indexIn(const std::array<const char*, 10>& words, const QString& word) {
    for (int i = 1; i < 10; ++i) {
        if (word == QLatin1String(words[size_t(i)]))
            return i;
    }
    return 0;
}

// 0..99 from one word ("Seven", "Twelve", "Forty") or a pair ("Forty-Two").
int readBelowHundred(const QString& word, const Reading& r) {
    // "Forty-Two" gives dash 5, tens 4, unit 2 and so 42; tens below 2 or an unknown unit after
    // the dash aborts.
    const int dash = int(word.indexOf(QLatin1Char('-')));
    if (dash >= 0) {
        const int tens = indexIn(r.tens, word.left(dash));
        const int unit = indexIn(r.units, word.mid(dash + 1));
        if (tens < 2 || unit == 0)
            std::abort();
        return tens * 10 + unit;
    }
    // Units, then teens, then tens are tried; a word in none of them aborts.
    if (const int u = indexIn(r.units, word))
        return u;
    if (const int t = indexIn(r.teens, word))
        return 10 + t;
    if (const int t = indexIn(r.tens, word))
        return 10 * t;
    std::abort();
}

// The digits the words stand for, without leading zeros ("0" for ZERO).
QString readWords(const QString& text, const Reading& r) {
    if (text == QLatin1String("ZERO"))
        return QStringLiteral("0");
    if (text.startsWith(QLatin1Char(' ')) || text.endsWith(QLatin1Char(' ')))
        std::abort();
    std::array<int, 12> groups{};
    // Starting above every scale lets the first scale word be any; each later one must be strictly
    // smaller, so "Thousand Million" aborts.
    int lastScale = 12;
    int group = 0;
    bool inGroup = false;
    bool afterHundred = false;
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (word == QLatin1String("Hundred")) {
            // Hundred may follow only a single unit word of the group, and only once: "Three
            // Hundred" gives 300.
            if (!inGroup || group < 1 || group > 9 || afterHundred)
                std::abort();
            group *= 100;
            afterHundred = true;
            continue;
        }
        int scale = -1;
        for (int g = 1; g < 12; ++g) {
            if (word == QLatin1String(kScale[size_t(g)]))
                scale = g;
        }
        // A scale word closes the open group: "Two Thousand Five" stores 2 in groups[1], then 5
        // ends in groups[0].
        if (scale > 0) {
            if (!inGroup || scale >= lastScale)
                std::abort();
            groups[size_t(scale)] = group;
            lastScale = scale;
            group = 0;
            inGroup = afterHundred = false;
            continue;
        }
        // Below a hundred: at most one such word per group, after any Hundred.
        if (inGroup && (!afterHundred || group % 100 != 0))
            std::abort();
        group += readBelowHundred(word, r);
        inGroup = true;
    }
    if (inGroup)
        groups[0] = group;
    QString digits;
    // Groups are joined from the highest down, each padded to three digits, so groups[1] = 2 and
    // groups[0] = 5 end in "...002005" and, once stripped, "2005".
    for (int g = 11; g >= 0; --g)
        digits += QString::number(groups[size_t(g)]).rightJustified(3, QLatin1Char('0'));
    while (digits.startsWith(QLatin1Char('0')))
        digits.remove(0, 1);
    if (digits.isEmpty())
        std::abort(); // words that stand for nothing
    return digits;
}

// Normalises the input for comparison with readWords: "007" gives "7" and "000" gives "0".
QString withoutLeadingZeros(const QString& digits) {
    qsizetype i = 0;
    while (i < digits.size() && digits[i] == QLatin1Char('0'))
        ++i;
    return i == digits.size() ? QStringLiteral("0") : digits.mid(i);
}

void checkSpelling(const QString& digits, CountingSink& sink) {
    const bool acceptable = qm::IsAllDigits(digits) && digits.size() <= 36;
    for (const bool ordinal : {false, true}) {
        sink.shown = 0;
        // The ordinal reading is what DateToWords spells.
        const QString words = ordinal ? qm::DateToWords(digits) : qm::NumberToWords(digits);
        if (!acceptable) {
            if (!words.isEmpty() || sink.shown != 1)
                std::abort();
            continue;
        }
        if (sink.shown != 0 || words.isEmpty())
            std::abort();
        if (readWords(words, ordinal ? kOrdinal : kCardinal) != withoutLeadingZeros(digits))
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The sink is static so it outlives every run; it is set on entry and cleared before
    // returning.
    static CountingSink sink;
    qm::Messages::setSink(&sink);

    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    checkSpelling(QString::fromUtf8(bytes), sink);
    // Mostly digits, so that long numbers are reached often.
    QString digits;
    // Each byte becomes the digit of its value modulo 10, so n bytes give n digits and long
    // numbers are reached often.
    for (char c : bytes)
        digits += QLatin1Char(char('0' + (unsigned char)c % 10));
    checkSpelling(digits, sink);

    if (size >= 4) {
        // Year 1..9999 from two bytes, month 1..12 and day 1..31, so days such as 31 in February
        // make an invalid date, which must spell as "".
        const int year = 1 + (data[0] | data[1] << 8) % 9999;
        const QDate date(year, 1 + data[2] % 12, 1 + data[3] % 31);
        sink.shown = 0;
        const QString text = qm::BirthDateWords(date);
        if (!date.isValid()) {
            if (!text.isEmpty())
                std::abort();
        } else {
            const QString day = qm::DateToWords(QString::number(date.day()));
            const QString yearWords = qm::NumberToWords(QString::number(year));
            // The text must be the ordinal day, a space, something between, a space and the
            // cardinal year; the length test requires that middle part to be non-empty.
            if (!text.startsWith(day + QLatin1Char(' ')) ||
                !text.endsWith(QLatin1Char(' ') + yearWords) ||
                text.size() <= day.size() + yearWords.size() + 2 || sink.shown != 0)
                std::abort();
        }
    }
    qm::Messages::setSink(nullptr);
    return 0;
}
