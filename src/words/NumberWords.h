#pragma once

#include "core/Money.h"

#include <QString>
#include <array>

namespace qm {

// True when every character is one of the ASCII digits "0123456789" (other
// Unicode digits do not count); true for the empty text.
bool IsAllDigits(const QString& text);

// A whole number given as up to 36 decimal digits, in capitalised English words
// ("Two Thousand Nine"); "ZERO" for zero.  Anything else is refused with a
// message box and gives "".  Words are always one blank apart.
QString NumberToWords(const QString& digits);

// An amount of money in words, the one form of every receipt and dues slip:
// the whole part as NumberToWords spells it ("One Thousand Five Hundred",
// "ZERO"), then, when there is a fraction, " and " and the fraction's digits
// over their power of ten: hundredths when it has at most two places ("One
// Thousand Five Hundred and 50/100"), else as many places as it has ("and
// 9999/10000").  Below one the whole part is "Zero" ("Zero and 75/100").  An
// amount below zero has no words: refused as NumberToWords refuses a sign.
QString AmountToWords(const Money& amount);

namespace words {

// The three tables that differ between cardinal and ordinal spelling; entry 0
// is always empty.  The scale words (Thousand, Million, ...) are shared.
struct WordTables {
    std::array<const char*, 10> units;
    std::array<const char*, 10> teens;
    std::array<const char*, 10> tens;
};

// The grouping procedure behind NumberToWords and DateToWords: checks the
// text (with its message boxes), then spells it group by group with `tables`.
QString SpellDigits(const QString& digits, const WordTables& tables);

} // namespace words

} // namespace qm
