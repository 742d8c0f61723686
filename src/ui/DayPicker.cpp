/*
 * Makes the day picker show its date as dd/MM/yyyy with a drop-down calendar, starting at the
 * program's today.
 */
#include "ui/DayPicker.h"

#include "core/Clock.h"

namespace qm {

DayPicker::DayPicker(const QString& name, QWidget* parent) : QDateEdit(parent) {
    setObjectName(name);
    setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    setCalendarPopup(true);
    showToday();
}

void DayPicker::showToday() {
    setDate(Clock::today());
}

} // namespace qm
