#pragma once

#include "core/Money.h"

#include <QString>

namespace qm {

// Lenient reading of a text box, as BASIC's Val() reads: the number the text
// begins with, spaces, tabs and line feeds skipped wherever they stand, a full
// stop as the decimal point whatever the regional settings, an optional sign
// and an optional exponent (E or D, used only when digits follow).  Reading
// stops at the first character that cannot continue the number; a text that
// does not begin with a number reads as 0.  "12abc" is 12, "1 000" is 1000,
// "12.50 Rupees" is 12.5, "Rupees 12" is 0.

// The number read, as plain decimal text without exponent ("-3", "0.25",
// "1000"); "0" when there is none.
QString LenientNumberText(const QString& text);

// The nearest double (for marks and other measures); overflow gives infinity.
double ReadLenientNumber(const QString& text);

// The amount, read exactly from the text and rounded half away from zero to
// four decimals.  Throws std::overflow_error when beyond Money's range.
Money ReadLenientAmount(const QString& text);

} // namespace qm
