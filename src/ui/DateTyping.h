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
// as before.  A day the month does not have shows as the month's last day
// until the month is typed ("31", "Mar" gives 31 March).
void TypedDates(QDateTimeEdit* box);

} // namespace qm
