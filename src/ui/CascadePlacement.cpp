/*
 * Keeps only the last corner it handed out; each call steps on from it.
 */
#include "ui/CascadePlacement.h"

namespace qm {

QPoint CascadePlacement::next(QSize window, QSize area) {
    QPoint place = m_last ? *m_last + QPoint(m_step, m_step) : QPoint(0, 0);
    // Overflow on either axis starts again at the origin.
    if (place.x() + window.width() > area.width() || place.y() + window.height() > area.height())
        place = QPoint(0, 0);
    m_last = place;
    return place;
}

} // namespace qm
