#include "app/MainTitle.h"

#include <QChildEvent>
#include <QEvent>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>

namespace qm {

namespace {

bool changesTitle(QEvent::Type type) {
    switch (type) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::WindowStateChange:
    case QEvent::WindowTitleChange:
        return true;
    default:
        return false;
    }
}

} // namespace

MainTitle::MainTitle(QMainWindow* frame, QMdiArea* area)
    : QObject(frame), m_frame(frame), m_area(area) {
    // Qt writes the frame's title as child windows are maximised, activated
    // and closed; every such write, and every change of a child, is checked.
    m_frame->installEventFilter(this);
    m_area->viewport()->installEventFilter(this);
    connect(m_area, &QMdiArea::subWindowActivated, this, &MainTitle::show);
}

void MainTitle::setCaption(const QString& caption) {
    m_caption = caption;
    m_captionSet = true;
    show();
}

QString MainTitle::text() const {
    const QWidget* buttons = m_frame->menuBar()->cornerWidget(Qt::TopRightCorner);
    if (buttons) {
        for (const QMdiSubWindow* window : m_area->subWindowList()) {
            if (window->maximizedButtonsWidget() == buttons && !window->windowTitle().isEmpty())
                return m_caption + QStringLiteral(" - [") + window->windowTitle() +
                       QLatin1Char(']');
        }
    }
    return m_caption;
}

void MainTitle::show() {
    // Until the frame is given its caption its title is left alone.
    if (!m_captionSet)
        return;
    const QString title = text();
    if (m_frame->windowTitle() != title)
        m_frame->setWindowTitle(title);
}

bool MainTitle::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_area->viewport()) {
        if (event->type() == QEvent::ChildAdded) {
            if (auto* window =
                    qobject_cast<QMdiSubWindow*>(static_cast<QChildEvent*>(event)->child()))
                window->installEventFilter(this);
        }
        return false;
    }
    if (watched == m_frame) {
        if (event->type() == QEvent::WindowTitleChange)
            show();
        return false;
    }
    if (changesTitle(event->type())) {
        show();
        // A child window's change is seen before the window itself acts on it;
        // look again once it has.
        QMetaObject::invokeMethod(this, &MainTitle::show, Qt::QueuedConnection);
    }
    return false;
}

} // namespace qm
