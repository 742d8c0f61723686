#pragma once

#include <QString>

class QDateTimeEdit;

namespace qm {

// The one form a date takes in the windows: "15-Dec-2026".
inline QString dateFormat() {
    return QStringLiteral("dd-MMM-yyyy");
}

// Shows the box's date as dateFormat() and lets it be typed in that form, one
// character at a time: the day's digits, the month's digits or the first
// letters of its name, then the year's four digits (or two, taken as 20xx when
// the box is left).  A separator ("-", "/", "." or a blank) ends the part being
// typed, Ctrl+A starts again at the day, and the arrows and the calendar work
// as before.  Tab and Shift+Tab alike enter the box at its day; a click, at
// the part clicked.  A day the month does not have is never moved to another day:
// the box waits while a part still to come can make it a day ("31" then
// "Mar", "29-Feb" then a leap year), and otherwise refuses it, going back to
// the date it held before the typing and saying why in a note at the box;
// the keys typed after the refusal, up to Tab, Enter or a click, are dropped.
void TypedDates(QDateTimeEdit* box);

} // namespace qm
