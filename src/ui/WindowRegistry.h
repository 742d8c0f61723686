#pragma once

#include "ui/CascadePlacement.h"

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
enum class ReplacedData;

enum class WindowKind {
    Work,                 // sizable, maximised when opened
    WorkStaysMaximised,   // maximises itself again on every resize or state change
    FixedDialog,          // fixed size, no minimise or maximise button
    FixedDialogAtTopLeft, // a fixed dialog that opens at the top left corner of the area
    Backdrop,             // borderless, fixed at the top left, never maximised nor listed
};

// What an open window holds of the data under it, which says what becomes of
// it when a new session becomes current or a restore replaces the database.
enum class WindowHolds {
    SessionData,  // rows of the current session (and so of the database): the safe default
    DatabaseData, // rows of the database, nothing of a session
    Nothing,      // nothing that either change makes stale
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

    void add(const QString& name, WindowKind kind, Factory factory,
             WindowHolds holds = WindowHolds::SessionData);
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

    // Names of every window that can be opened, sorted.
    QStringList names() const;
    // Names of the open windows, in the order they were opened.
    QStringList openWindows() const;
    // Whether the window belongs in the main window's list of open windows.
    bool isListed(const QMdiSubWindow* window) const;

    QMdiArea* area() const { return m_area; }

    // The data under the open windows was replaced: every child window of the
    // area but `keep` (a form or its frame) that holds such data reloads when
    // its form is DataReloadable and is closed otherwise; one that refuses to
    // close is removed all the same.  A session's data is held by every
    // window but those registered as holding database data or nothing; the
    // database's by every window but those holding nothing.  Windows the
    // registry did not open count as holding session data.
    void closeOrReloadHolders(ReplacedData what, QWidget* keep);

private:
    struct Registered {
        WindowKind kind;
        Factory factory;
        WindowHolds holds;
    };
    struct Open {
        QString name;
        QPointer<ChildWindow> window;
    };

    ChildWindow* openEntry(const QString& name) const;
    const Registered* registeredOf(const QMdiSubWindow* window) const;
    WindowHolds holdsOf(const QMdiSubWindow* window) const;
    void bringToFront(ChildWindow* window, WindowKind kind);
    // Activates the window last worked in that is shown, if any, instead of the backdrop.
    void passOverBackdrop();
    void forget(ChildWindow* window);
    void discard(QMdiSubWindow* window);

    QMdiArea* m_area;
    // Dialogs open stepped from the top left corner; the backdrop is not in their way.
    CascadePlacement m_cascade;
    QHash<QString, Registered> m_kinds;
    QList<Open> m_open;
};

} // namespace qm
