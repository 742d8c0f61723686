#include "ui/WindowRegistry.h"

#include "ui/DataReloadable.h"
#include "ui/DataReplaced.h"
#include "ui/FixedDialog.h"
#include "ui/WorkWindow.h"

#include <QEvent>
#include <QMdiArea>
#include <QPointer>
#include <QStyle>

namespace qm {

namespace {

// A window behind the others: no border or title bar, its form's size, and
// nothing the user can move, resize, minimise or maximise.
class BackdropWindow : public ChildWindow {
public:
    explicit BackdropWindow(QWidget* form) : ChildWindow(form) {
        setWindowFlags(Qt::SubWindow | Qt::FramelessWindowHint);
        const QSize designSize =
            form->testAttribute(Qt::WA_Resized) ? form->size() : form->sizeHint();
        form->setFixedSize(designSize);
        setFixedSize(designSize);
    }

protected:
    bool event(QEvent* event) override {
        const bool handled = ChildWindow::event(event);
        // Whatever raised it (an activation after another window closed, a
        // click), it goes straight back under the others; lowering a window
        // already at the bottom changes nothing, so this does not recur.
        if (event->type() == QEvent::ZOrderChange)
            lower();
        return handled;
    }
};

bool isFixedDialog(WindowKind kind) {
    return kind == WindowKind::FixedDialog || kind == WindowKind::FixedDialogAtTopLeft;
}

bool isBackdrop(const QMdiSubWindow* window) {
    return dynamic_cast<const BackdropWindow*>(window) != nullptr;
}

} // namespace

WindowRegistry::WindowRegistry(QMdiArea* area, QObject* parent)
    : QObject(parent), m_area(area),
      m_cascade(area->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, area)) {
    // Each window keeps its own state: activating one must neither maximise a
    // fixed dialog nor restore the maximised work window behind it.
    m_area->setOption(QMdiArea::DontMaximizeSubWindowOnActivation);
    // When the window in front closes, the area activates the one before it,
    // which may be the backdrop: the work goes on in the next window instead.
    connect(m_area, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* window) {
        if (window && isBackdrop(window))
            passOverBackdrop();
    });
}

void WindowRegistry::passOverBackdrop() {
    const QList<QMdiSubWindow*> recent = m_area->subWindowList(QMdiArea::ActivationHistoryOrder);
    for (auto window = recent.crbegin(); window != recent.crend(); ++window) {
        if (!isBackdrop(*window) && (*window)->isVisible() && !(*window)->isMinimized()) {
            m_area->setActiveSubWindow(*window);
            return;
        }
    }
}

void WindowRegistry::add(const QString& name, WindowKind kind, Factory factory, WindowHolds holds) {
    m_kinds.insert(name, Registered{kind, std::move(factory), holds});
}

QWidget* WindowRegistry::open(const QString& name) {
    const auto registered = m_kinds.constFind(name);
    if (registered == m_kinds.constEnd())
        return nullptr;
    if (ChildWindow* window = openEntry(name)) {
        bringToFront(window, registered->kind);
        return window->form();
    }

    QWidget* form = registered->factory();
    if (!form)
        return nullptr;
    if (form->objectName().isEmpty())
        form->setObjectName(name);

    ChildWindow* window = nullptr;
    if (isFixedDialog(registered->kind))
        window = new FixedDialog(form);
    else if (registered->kind == WindowKind::Backdrop)
        window = new BackdropWindow(form);
    else
        window = new WorkWindow(form, registered->kind == WindowKind::WorkStaysMaximised);
    m_open.append(Open{name, window});
    connect(window, &ChildWindow::closed, this, [this, window] { forget(window); });
    connect(window, &QObject::destroyed, this, [this, window] { forget(window); });

    m_area->addSubWindow(window);
    // The area's own placement would keep dialogs off the backdrop, down in a corner.
    if (registered->kind == WindowKind::Backdrop ||
        registered->kind == WindowKind::FixedDialogAtTopLeft)
        window->move(0, 0);
    else if (registered->kind == WindowKind::FixedDialog)
        window->move(m_cascade.next(window->sizeHint(), m_area->viewport()->size()));
    if (isFixedDialog(registered->kind) || registered->kind == WindowKind::Backdrop)
        window->show();
    else
        window->showMaximized();
    return form;
}

QWidget* WindowRegistry::find(const QString& name) const {
    ChildWindow* window = openEntry(name);
    return window ? window->form() : nullptr;
}

QMdiSubWindow* WindowRegistry::subWindow(const QString& name) const {
    return openEntry(name);
}

QStringList WindowRegistry::names() const {
    QStringList names = m_kinds.keys();
    names.sort();
    return names;
}

QStringList WindowRegistry::openWindows() const {
    QStringList names;
    for (const Open& entry : m_open) {
        if (entry.window)
            names.append(entry.name);
    }
    return names;
}

bool WindowRegistry::isListed(const QMdiSubWindow* window) const {
    const Registered* registered = registeredOf(window);
    return !registered || registered->kind != WindowKind::Backdrop;
}

void WindowRegistry::closeOrReloadHolders(ReplacedData what, QWidget* keep) {
    QList<QPointer<QMdiSubWindow>> windows;
    for (QMdiSubWindow* window : m_area->subWindowList())
        windows.append(window);
    for (const QPointer<QMdiSubWindow>& window : std::as_const(windows)) {
        if (!window || window == keep || window->widget() == keep)
            continue;
        const WindowHolds holds = holdsOf(window);
        if (holds == WindowHolds::Nothing ||
            (holds == WindowHolds::DatabaseData && what == ReplacedData::Session))
            continue;
        if (auto* reloadable = dynamic_cast<DataReloadable*>(window->widget())) {
            reloadable->reloadData();
            continue;
        }
        // A window that refuses to close still holds data of before the change,
        // and one of its buttons could write that data into what came after:
        // it goes without being asked again.
        if (!window->close() && window)
            discard(window);
    }
}

ChildWindow* WindowRegistry::openEntry(const QString& name) const {
    for (const Open& entry : m_open) {
        if (entry.name == name && entry.window)
            return entry.window;
    }
    return nullptr;
}

const WindowRegistry::Registered* WindowRegistry::registeredOf(const QMdiSubWindow* window) const {
    for (const Open& entry : m_open) {
        if (entry.window == window) {
            const auto registered = m_kinds.constFind(entry.name);
            return registered == m_kinds.constEnd() ? nullptr : &*registered;
        }
    }
    return nullptr;
}

WindowHolds WindowRegistry::holdsOf(const QMdiSubWindow* window) const {
    const Registered* registered = registeredOf(window);
    return registered ? registered->holds : WindowHolds::SessionData;
}

void WindowRegistry::bringToFront(ChildWindow* window, WindowKind kind) {
    if (window->isMinimized()) {
        if (isFixedDialog(kind) || kind == WindowKind::Backdrop)
            window->showNormal();
        else
            window->showMaximized();
    }
    m_area->setActiveSubWindow(window);
    window->raise();
}

void WindowRegistry::discard(QMdiSubWindow* window) {
    if (auto* child = qobject_cast<ChildWindow*>(window))
        forget(child);
    window->hide();
    m_area->removeSubWindow(window);
    window->deleteLater();
}

void WindowRegistry::forget(ChildWindow* window) {
    m_open.removeIf(
        [window](const Open& entry) { return entry.window == window || !entry.window; });
}

} // namespace qm
