#pragma once

#include <QList>
#include <QString>

class QWidget;

namespace qm {

class WindowRegistry;
struct MainReportControls;

// What the subsystems need of the main window, which the shell implements:
// subsystem folders reach the main window only through this.
class MainFrame {
public:
    virtual ~MainFrame() = default;

    // Title: the school's name and the current session.
    virtual void RefreshMainCaption() = 0;
    // Opens a registered window, or says it is not available in this version.
    virtual void openWindow(const QString& name) = 0;
    virtual WindowRegistry& registry() = 0;
    virtual MainReportControls& reports() = 0;
    // What must not be used while `worker` reads or replaces the database:
    // the menus, the tool bars and every other child window.
    virtual QList<QWidget*> commandSurfaces(QWidget* worker) const = 0;

    // The main window while one exists, else null.
    static MainFrame* current();

protected:
    static void setCurrent(MainFrame* frame);
};

} // namespace qm
