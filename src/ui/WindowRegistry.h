#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>

class QMdiArea;
class QMdiSubWindow;

namespace qm {

class ChildWindow;

enum class WindowKind {
    Work,               // sizable, maximised when opened
    WorkStaysMaximised, // maximises itself again on every resize or state change
    FixedDialog,        // fixed size, no minimise or maximise button
};

// The child windows of the main window, by name.  Each window exists at most
// once: opening an open window brings it to the front; once closed, the next
// open makes a fresh one.  Windows are never modal.
class WindowRegistry : public QObject {
    Q_OBJECT
public:
    // Makes the window's form, a plain QWidget without a parent.
    using Factory = std::function<QWidget*()>;

    explicit WindowRegistry(QMdiArea* area, QObject* parent = nullptr);

    void add(const QString& name, WindowKind kind, Factory factory);
    bool knows(const QString& name) const { return m_kinds.contains(name); }

    // The window's form, created if it is not open; null for an unknown name.
    QWidget* open(const QString& name);
    template <class Form> Form* open(const QString& name) {
        return qobject_cast<Form*>(open(name));
    }

    // The open window's form, or null.
    QWidget* find(const QString& name) const;
    template <class Form> Form* find(const QString& name) const {
        return qobject_cast<Form*>(find(name));
    }
    QMdiSubWindow* subWindow(const QString& name) const;

    // Names of the open windows, in the order they were opened.
    QStringList openWindows() const;

    QMdiArea* area() const { return m_area; }

    // The data under the open windows was replaced: every child window of the
    // area but `keep` (a form or its frame) reloads when its form is
    // DataReloadable and is closed otherwise; one that refuses to close is
    // removed all the same.
    void closeOrReloadAllExcept(QWidget* keep);

private:
    struct Registered {
        WindowKind kind;
        Factory factory;
    };
    struct Open {
        QString name;
        QPointer<ChildWindow> window;
    };

    ChildWindow* openEntry(const QString& name) const;
    void bringToFront(ChildWindow* window, WindowKind kind);
    void forget(ChildWindow* window);
    void discard(QMdiSubWindow* window);

    QMdiArea* m_area;
    QHash<QString, Registered> m_kinds;
    QList<Open> m_open;
};

} // namespace qm
