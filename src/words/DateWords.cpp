#include "words/DateWords.h"

#include "words/NumberWords.h"

#include <QLatin1String>

namespace qm {

namespace {

// "Twelveth" is kept: it is the spelling stored with every student so far.
constexpr words::WordTables kOrdinal = {
    {"", "First", "Second", "Third", "Fourth", "Fifth", "Sixth", "Seventh", "Eighth", "Ninth"},
    {"", "Eleventh", "Twelveth", "Thirteenth", "Fourteenth", "Fifteenth", "Sixteenth",
     "Seventeenth", "Eighteenth", "Nineteenth"},
    {"", "Tenth", "Twenty", "Thirty", "Forty", "Fifty", "Sixty", "Seventy", "Eighty", "Ninety"}};

// Fixed English names: the words must not follow the regional settings.
constexpr const char* kMonths[12] = {"January",   "February", "March",    "April",
                                     "May",       "June",     "July",     "August",
                                     "September", "October",  "November", "December"};

} // namespace

QString DateToWords(const QString& digits) {
    return words::SpellDigits(digits, kOrdinal);
}

QString BirthDateWords(const QDate& date) {
    if (!date.isValid())
        return {};
    return DateToWords(QString::number(date.day())) + QLatin1Char(' ') +
           QLatin1String(kMonths[date.month() - 1]) + QLatin1Char(' ') +
           NumberToWords(QString::number(date.year()));
}

} // namespace qm
