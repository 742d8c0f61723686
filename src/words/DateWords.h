#pragma once

#include <QDate>
#include <QString>

namespace qm {

// A day of the month given as decimal digits, in ordinal words ("Fifth",
// "Twenty-First").  Only units, teens and ten are ordinal, so 20 reads
// "Twenty".  Refusals are those of NumberToWords.
QString DateToWords(const QString& digits);

// The date of birth in words: ordinal day, English month name, year in
// cardinal words ("Fifth March Two Thousand Nine").  "" for an invalid date.
QString BirthDateWords(const QDate& date);

} // namespace qm
