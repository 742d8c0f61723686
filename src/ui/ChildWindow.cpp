#include "ui/ChildWindow.h"

#include "ui/SelectAllOnFocus.h"

#include <QCloseEvent>

namespace qm {

ChildWindow::ChildWindow(QWidget* form, QWidget* parent) : QMdiSubWindow(parent) {
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(form->objectName());
    setWidget(form);
    SelectPlaceholdersOnFocus(form);
    setWindowTitle(form->windowTitle());
    if (!form->windowIcon().isNull())
        setWindowIcon(form->windowIcon());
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
