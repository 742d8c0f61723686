#include "ui/DayPicker.h"

#include "core/Clock.h"
#include "ui/DateTyping.h"

namespace qm {

DayPicker::DayPicker(const QString& name, QWidget* parent) : QDateEdit(parent) {
    setObjectName(name);
    TypedDates(this);
    setCalendarPopup(true);
    showToday();
}

void DayPicker::showToday() {
    setDate(Clock::today());
}

} // namespace qm
