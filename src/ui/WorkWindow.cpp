#include "ui/WorkWindow.h"

#include <QEvent>
#include <QMdiArea>
#include <QTimer>

namespace qm {

WorkWindow::WorkWindow(QWidget* form, bool staysMaximised, QWidget* parent)
    : ChildWindow(form, parent), m_staysMaximised(staysMaximised) {
    // Brought to the front again, it is maximised again.
    connect(this, &QMdiSubWindow::windowStateChanged, this,
            [this](Qt::WindowStates, Qt::WindowStates now) {
                if (now & Qt::WindowActive)
                    maximiseAgainIfNeeded();
            });
}

void WorkWindow::changeEvent(QEvent* event) {
    ChildWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        maximiseAgainIfNeeded();
}

void WorkWindow::resizeEvent(QResizeEvent* event) {
    ChildWindow::resizeEvent(event);
    maximiseAgainIfNeeded();
}

bool WorkWindow::inFront() const {
    return !mdiArea() || mdiArea()->activeSubWindow() == this;
}

void WorkWindow::maximiseAgainIfNeeded() {
    // One restored because another window came forward maximised (a report's
    // preview) waits behind it: maximised now, it would come back over it.
    if (!m_staysMaximised || m_maximisePending || !isVisible() || isMaximized() || !inFront())
        return;
    // Queued: the sub-window finishes its own restore or minimise first, and
    // would undo a maximise made from inside it.
    m_maximisePending = true;
    QTimer::singleShot(0, this, [this] {
        m_maximisePending = false;
        if (isVisible() && !isMaximized() && inFront())
            showMaximized();
    });
}

} // namespace qm
