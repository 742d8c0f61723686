/*
 * Returns the frozen date when one is valid, otherwise the system's current date.
 */
#include "core/Clock.h"

namespace qm {

namespace {
QDate frozenToday;
}

QDate Clock::today() {
    return frozenToday.isValid() ? frozenToday : QDate::currentDate();
}

void Clock::setToday(const QDate& date) {
    frozenToday = date;
}

} // namespace qm
