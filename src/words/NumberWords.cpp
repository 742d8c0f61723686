/*
 * Spells decimal digit strings and money amounts as capitalised English words. SpellDigits checks
 * the text, refusing it through a message box, then pads it to 36 digits. It splits the result
 * into twelve groups of three, most significant first, and spells each group with spellGroup from
 * cardinal or ordinal tables, adding the shared scale word. NumberToWords passes the cardinal
 * tables. AmountToWords splits a Money value into whole and fractional units, spells the whole
 * part through NumberToWords and writes the fraction as digits over a power of ten.
 */
#include "words/NumberWords.h"

#include "core/Messages.h"

#include <QLatin1String>
#include <QStringList>

namespace qm {

namespace {

// The padding width for SpellDigits; 36 digits give kGroups = 12 groups of three, one per entry of
// kScale.
constexpr qsizetype kMaxDigits = 36;

// The places Money keeps after the point.
constexpr int kMoneyPlaces = 4;
// The fraction handling in AmountToWords relies on this: four places, so 10000 minor units make
// one whole.
static_assert(Money::kUnitsPerWhole == 10000);
constexpr int kGroups = kMaxDigits / 3;

// "Nintillion" is the word every stored receipt already carries.
constexpr std::array<const char*, kGroups> kScale = {
    "",           "Thousand",   "Million",   "Billion",    "Trillion", "Quadrillion", "Quintillion",
    "Sextillion", "Septillion", "Octillion", "Nintillion", "Decillion"};

constexpr words::WordTables kCardinal = {
    {"", "One", "Two", "Three", "Four", "Five", "Six", "Seven", "Eight", "Nine"},
    {"", "Eleven", "Twelve", "Thirteen", "Fourteen", "Fifteen", "Sixteen", "Seventeen", "Eighteen",
     "Nineteen"},
    {"", "Ten", "Twenty", "Thirty", "Forty", "Fifty", "Sixty", "Seventy", "Eighty", "Ninety"}};

// Every refusal is an information box with only an OK button; the caller then returns an empty
// text.
void refuse(const char* text, const char* title) {
    Messages::show(MessageRequest{QString::fromLatin1(text), QString::fromLatin1(title),
                                  MessageIcon::Information, MessageButtons::Ok});
}

// Spells one group of hundreds, tens and units, and gives "" when all three are zero. With the
// cardinal tables, 7,1,5 gives "Seven Hundred Fifteen", 0,4,2 gives "Forty-Two" and 1,0,0 gives
// "One Hundred".
QString spellGroup(int h, int t, int u, const words::WordTables& tables) {
    QString text;
    if (t == 0 && u == 0) {
        // nothing below the hundreds
    } else if (u == 0) {
        // Here u is 0 and t is not, so the tens word stands alone; t = 1 reads tens[1] ("Ten"),
        // which is why teens[0] is never used.
        text = QLatin1String(tables.tens[t]);
    } else if (t == 1) {
        text = QLatin1String(tables.teens[u]);
    } else if (t != 0) {
        text = QLatin1String(tables.tens[t]) + QLatin1Char('-') + QLatin1String(tables.units[u]);
    } else {
        text = QLatin1String(tables.units[u]);
    }
    // The hundreds word goes in front, with a blank only when something follows, so 3,0,0 gives
    // "Three Hundred" with no trailing blank.
    if (h != 0)
        text = QLatin1String(tables.units[h]) + QLatin1String(" Hundred") +
               (text.isEmpty() ? QString() : QLatin1Char(' ') + text);
    return text;
}

} // namespace

// Compares UTF-16 code units with the ASCII digit range, so signs, points and non-ASCII digits all
// fail.
bool IsAllDigits(const QString& text) {
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

QString NumberToWords(const QString& digits) {
    return words::SpellDigits(digits, kCardinal);
}

// A negative amount is spelled from its text, so the refusal and the empty result are SpellDigits'
// own.
QString AmountToWords(const Money& amount) {
    if (amount < Money())
        return NumberToWords(amount.toString());
    // Example: 1500.50 is 15005000 units, so whole is 1500 and the remainder 5000 pads to "5000".
    // That chops to "5" and widens to "50", giving "One Thousand Five Hundred and 50/100".
    const qint64 units = amount.minorUnits();
    const qint64 whole = units / Money::kUnitsPerWhole;
    QString fraction = QString::number(units % Money::kUnitsPerWhole)
                           .rightJustified(kMoneyPlaces, QLatin1Char('0'));
    while (fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    if (fraction.isEmpty())
        return NumberToWords(QString::number(whole));
    // One place reads as hundredths ("5" becomes "50"); three or four places keep their length, so
    // a remainder of 7 gives "0007" over 10000.
    fraction = fraction.leftJustified(2, QLatin1Char('0'));
    // A whole part of zero reads "Zero" here, not SpellDigits' "ZERO".
    const QString wholeWords =
        whole == 0 ? QStringLiteral("Zero") : NumberToWords(QString::number(whole));
    // The denominator is "1" followed by one zero per fraction digit: 100 for two places, 10000
    // for four.
    return wholeWords + QStringLiteral(" and ") + fraction + QLatin1Char('/') + QLatin1Char('1') +
           QString(fraction.size(), QLatin1Char('0'));
}

namespace words {

QString SpellDigits(const QString& digits, const WordTables& tables) {
    if (!IsAllDigits(digits)) {
        refuse("Numeric argument required.", "Invalid Argument");
        return {};
    }
    // The digit check comes first, so an over-long text that is not all digits gets the numeric
    // message.
    if (digits.size() > kMaxDigits) {
        refuse("Argument must not exceed 36 digits.", "Argument Too Big");
        return {};
    }
    // Zeros are added on the left so that group g always sits at fixed positions; "2009" leaves
    // 002 and 009 as the last two groups.
    const QString padded = digits.rightJustified(kMaxDigits, QLatin1Char('0'));

    // Groups with nothing to say are left out, so words are single-spaced.
    QStringList groups;
    for (int g = kGroups - 1; g >= 0; --g) {
        // g counts from the least significant group: g = 11 starts at position 0 and g = 0 at
        // position 33.
        const qsizetype at = kMaxDigits - 3 * (g + 1);
        const int h = padded[at].digitValue();
        const int t = padded[at + 1].digitValue();
        const int u = padded[at + 2].digitValue();
        QString group = spellGroup(h, t, u, tables);
        if (group.isEmpty())
            continue;
        // Group 0 gets no scale word; the other groups take kScale[g], so g = 1 adds "Thousand".
        if (g > 0)
            group += QLatin1Char(' ') + QLatin1String(kScale[g]);
        groups.append(group);
    }
    // When no group spoke, as for "0" or "000", the result is the capitalised "ZERO".
    return groups.isEmpty() ? QStringLiteral("ZERO") : groups.join(QLatin1Char(' '));
}

} // namespace words

} // namespace qm
