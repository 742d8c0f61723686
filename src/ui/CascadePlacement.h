#pragma once

#include <QPoint>
#include <QSize>
#include <optional>

namespace qm {

// Where the main window puts each new dialog: the first at the top left
// corner of its work area, each next one a step down and right from the one
// before, and back at the top left corner when the next would reach past the
// area's right or bottom edge.  A window larger than the area goes to the top
// left corner, so its title bar is always inside the area.
class CascadePlacement {
public:
    explicit CascadePlacement(int step) : m_step(step) {}

    // The top left corner of a new window of `window` size in an area of `area` size.
    QPoint next(QSize window, QSize area);

private:
    int m_step;
    std::optional<QPoint> m_last;
};

} // namespace qm
