#include "ui/ChildWindow.h"

#include "ui/FormKeyboard.h"

#include <QCloseEvent>
#include <QMenu>

namespace qm {

ChildWindow::ChildWindow(QWidget* form, QWidget* parent) : QMdiSubWindow(parent) {
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(form->objectName());
    setWidget(form);
    FollowKeyboardConventions(form);
    setWindowTitle(form->windowTitle());
    if (!form->windowIcon().isNull())
        setWindowIcon(form->windowIcon());
    // Every frame's menu would claim Ctrl+F4 for itself, and so none would
    // have it: the main window closes the window in front by it instead.
    if (QMenu* menu = systemMenu()) {
        const QKeySequence closeKey(Qt::CTRL | Qt::Key_F4);
        for (QAction* action : menu->actions()) {
            if (action->shortcuts().contains(closeKey))
                action->setShortcuts({});
        }
    }
}

void ChildWindow::showEvent(QShowEvent* event) {
    QMdiSubWindow::showEvent(event);
    // Once placed and activated: the cursor in the form's first box.
    if (!m_opened) {
        m_opened = true;
        FocusOpeningBox(form());
    }
}

void ChildWindow::closeEvent(QCloseEvent* event) {
    QMdiSubWindow::closeEvent(event); // asks the form first; it may refuse
    if (event->isAccepted())
        Q_EMIT closed();
}

QWidget* outerWindow(QWidget* form) {
    if (auto* frame = qobject_cast<QMdiSubWindow*>(form->parentWidget()))
        return frame;
    return form->window();
}

void closeWindow(QWidget* form) {
    outerWindow(form)->close();
}

} // namespace qm
