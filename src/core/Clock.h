#pragma once

#include <QDate>

namespace qm {

// Today's date for the whole program (date pickers, "currentDate" in report
// formulas, postings).  Tests freeze it.
class Clock {
public:
    static QDate today();
    // A valid date freezes today; an invalid one returns to the system clock.
    static void setToday(const QDate& date);
};

} // namespace qm
