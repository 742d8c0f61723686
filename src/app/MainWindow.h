#pragma once

#include "app/MainCommandCatalog.h"
#include "app/WindowCatalog.h"
#include "core/Camera.h"
#include "core/CommandTable.h"
#include "core/MainCommands.h"
#include "reports/MainReportControls.h"
#include "reports/PreviewWindow.h"
#include "reports/ReportControl.h"
#include "ui/MainFrame.h"

#include <QMainWindow>
#include <functional>
#include <memory>

class QLabel;
class QMdiArea;
class QMenu;
class QToolBar;

namespace qm {

class MainTitle;
class StyledButton;
class WindowRegistry;

// MDIForm1: the frame every child window opens in, with the menus and side
// tool bars of the command table.  Loads on its first showing; Log out hides
// it with its child windows; closing it closes them all and the database.
class MainWindow : public QMainWindow, public MainFrame {
    Q_OBJECT
public:
    using WindowRegistration = std::function<void(WindowRegistry&)>;
    using CommandRegistration = std::function<void(MainCommands&)>;

    explicit MainWindow(const WindowRegistration& registerWindows = RegisterWindows,
                        const CommandRegistration& registerCommands = RegisterMainCommands,
                        QWidget* parent = nullptr);
    ~MainWindow() override;

    // Title: SchoolName, ":  Session ", CurrentSession; the maximised child
    // window in front adds " - [its title]".
    void RefreshMainCaption() override;

    // What a menu entry or tool-bar button does.
    void run(const Command& command);
    // Opens a registered window, or says it is not available in this version.
    void openWindow(const QString& name) override;

    void logOut();
    // Closes the child window in front, as its close button does.
    void closeActiveWindow();
    void exitProgram();
    void compactAndRepair();

    WindowRegistry& registry() override { return *m_registry; }
    QMdiArea* area() const { return m_area; }
    MainCommands& commands() { return m_commands; }
    MainReportControls& reports() override { return m_reports; }
    QList<QWidget*> commandSurfaces(QWidget* worker) const override;

    // The action of a menu entry by the captions leading to it, from the
    // menu bar's caption on ("Reports", "Transactions Report", "Current Day").
    QAction* menuAction(const QStringList& captions) const;
    // The System menu's entries for the open child windows, refreshed.
    QList<QAction*> windowListActions();
    // A side tool-bar button by its label.
    StyledButton* toolButton(const QString& label) const;
    QToolBar* leftToolBar() const { return m_left; }
    QToolBar* rightToolBar() const { return m_right; }

Q_SIGNALS:
    // Log out: the login window is to be shown; the main window hides itself.
    void loggedOut();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void dispatch(const Command& command);
    void load();
    void buildMenus();
    void addEntries(QMenu* menu, const QList<MenuEntry>& entries);
    QToolBar* buildToolBar(const QString& name, Qt::ToolBarArea where, int widthTwips,
                           int buttonWidthTwips, const QList<ToolBarButton>& buttons,
                           int firstPicture);
    void buildStatusBar();
    void refreshWindowList();

    QMdiArea* m_area = nullptr;
    WindowRegistry* m_registry = nullptr;
    MainTitle* m_title = nullptr;
    MainCommands m_commands;
    MainReportControls m_reports;
    QMenu* m_systemMenu = nullptr;
    QList<QAction*> m_windowList;
    QToolBar* m_left = nullptr;
    QToolBar* m_right = nullptr;
    bool m_loaded = false;
    // Reports printed while this window lives open their preview in its area.
    std::unique_ptr<WindowPreviewSink> m_previewSink;
    ReportPreviewSink* m_previousSink = nullptr;
    // The machine's cameras, for the camera window.
    std::unique_ptr<CameraSource> m_cameras;
};

// The program's main window while one exists, else null.
MainWindow* MDIForm1();

} // namespace qm
