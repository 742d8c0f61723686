#include "ui/WorkWindow.h"

#include <QEvent>
#include <QTimer>

namespace qm {

WorkWindow::WorkWindow(QWidget* form, bool staysMaximised, QWidget* parent)
    : ChildWindow(form, parent), m_staysMaximised(staysMaximised) {}

void WorkWindow::changeEvent(QEvent* event) {
    ChildWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        maximiseAgainIfNeeded();
}

void WorkWindow::resizeEvent(QResizeEvent* event) {
    ChildWindow::resizeEvent(event);
    maximiseAgainIfNeeded();
}

void WorkWindow::maximiseAgainIfNeeded() {
    if (!m_staysMaximised || m_maximisePending || !isVisible() || isMaximized())
        return;
    // Queued: the sub-window finishes its own restore or minimise first, and
    // would undo a maximise made from inside it.
    m_maximisePending = true;
    QTimer::singleShot(0, this, [this] {
        m_maximisePending = false;
        if (isVisible() && !isMaximized())
            showMaximized();
    });
}

} // namespace qm
