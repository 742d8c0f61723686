#pragma once

#include "fees/FeeStudent.h"

#include <QWidget>
#include <array>

class QLineEdit;

namespace qm {

// The month grid of the fee windows: a column of month captions and six
// columns of twelve boxes, each box bound to one column of the student's
// session row.  The editable rows can be typed into; leaving one of their
// boxes for another control of the same window runs the window's check.
class MonthGrid : public QWidget {
    Q_OBJECT
public:
    // `captions`: the six column headings; `paidEditable`: the paid rows can be
    // typed into (else the fee rows can).
    MonthGrid(const std::array<QString, kGridRows>& captions, bool paidEditable,
              QWidget* parent = nullptr);

    QLineEdit* box(GridRow row, int month) const { return m_boxes[int(row)][month]; }
    QString text(GridRow row, int month) const;
    bool isEditable(GridRow row) const;

    // Every box "0".
    void clearBoxes();
    void showAmounts(const MonthAmounts& amounts);

    // Where a check that failed puts the focus back without being checked again.
    void refocus(QLineEdit* box);

Q_SIGNALS:
    // The focus left an editable box for another control of the same window.
    void boxLeft(GridRow row, int month);

private:
    void onFocusChanged(QWidget* old, QWidget* now);

    std::array<std::array<QLineEdit*, kGridMonths>, kGridRows> m_boxes{};
    bool m_paidEditable;
    bool m_checking = false;
};

} // namespace qm
