/*
 * A scope guard: while it lives, it disables the given controls, the main window's menu bar and
 * both tool bars, and each child window that does not contain the worker. Its destructor
 * re-enables only what it disabled, and a file-wide count lets active() report whether any hold
 * exists.
 */
#include "app/CommandHold.h"

#include "app/MainWindow.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QToolBar>

namespace qm {

namespace {
int holds = 0;
}

CommandHold::CommandHold(QWidget* worker, const QList<QWidget*>& controls) {
    ++holds;
    for (QWidget* control : controls)
        disable(control);
    MainWindow* main = MDIForm1();
    if (!main)
        return;
    disable(main->menuBar());
    disable(main->leftToolBar());
    disable(main->rightToolBar());
    for (QMdiSubWindow* window : main->area()->subWindowList()) {
        if (!worker || !window->isAncestorOf(worker))
            disable(window);
    }
}

CommandHold::~CommandHold() {
    --holds;
    // QPointer lets widgets deleted during the hold be skipped.
    for (const QPointer<QWidget>& widget : std::as_const(m_disabled)) {
        if (widget)
            widget->setEnabled(true);
    }
}

bool CommandHold::active() {
    return holds > 0;
}

void CommandHold::disable(QWidget* widget) {
    // One that was disabled already stays so afterwards.
    if (!widget || !widget->isEnabled())
        return;
    widget->setEnabled(false);
    m_disabled.append(widget);
}

} // namespace qm
