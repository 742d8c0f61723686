#pragma once

#include "core/Money.h"

#include <QString>
#include <optional>

namespace qm {

// How a typed amount was read.
enum class AmountReading {
    Read,          // the amount is in `amount`
    Empty,         // nothing but blanks
    NotANumber,    // anything but digits with at most one point: signs, letters, commas
    TooLong,       // more than nine digits before the point, leading zeros not counted
    TooManyPlaces, // more than four digits after the point, trailing zeros not counted
};

struct TypedAmount {
    AmountReading reading = AmountReading::Empty;
    Money amount; // zero unless read
};

// The one reading of an amount typed into a box that is stored or posted: the
// whole text must be one number, blanks around it allowed, made of digits with
// at most one point (".5" and "5." included).  Thousands separators are
// refused, never taken for a point or skipped.  Money keeps four places, so
// a fifth (not a trailing zero) is refused rather than rounded away.
TypedAmount ReadTypedAmount(const QString& text);

// What to tell the user when a box named `box` ("Basic Salary") cannot be
// stored; empty when it was read.
QString TypedAmountRefusal(const TypedAmount& typed, const QString& box);

} // namespace qm
