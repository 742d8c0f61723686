#pragma once

#include <QDateEdit>

namespace qm {

// The date picker of the office windows: a day, never a time of day, typed
// or chosen from a drop-down calendar.  It starts at the program's today, so
// what is posted is found by "today" in the reports and the dashboard.
class DayPicker : public QDateEdit {
    Q_OBJECT
public:
    explicit DayPicker(const QString& name, QWidget* parent = nullptr);

    // Back to the program's today.
    void showToday();
};

} // namespace qm
