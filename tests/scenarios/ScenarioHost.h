#pragma once

#include "ScenarioRunner.h"
#include "TempProgramFolder.h"

#include <QPointer>
#include <QStringList>
#include <memory>

class QMdiArea;
class QWidget;

namespace qm {
class LoginWindow;
class MainWindow;
class Shell;
} // namespace qm

namespace qm::test {

// The program as a user meets it: a fresh database in a temporary program
// folder, and the real main window with its menus, tool bars and window
// list.  The main window starts at the first step that needs it, opening the
// database as start-up does, so settings seeded before then show in its
// title.  Log out and back in go through a login window as in the shell.
// Or, once startProgram() ran, the program's own course from its start-up
// window on: the setup wizard or the login, then the main window.
// Shown only on the offscreen platform, so focus and activation work as for
// a user while nothing appears on a screen.
class ScenarioHost {
public:
    explicit ScenarioHost(ExtraWindows extraWindows);
    ~ScenarioHost();
    ScenarioHost(const ScenarioHost&) = delete;
    ScenarioHost& operator=(const ScenarioHost&) = delete;

    QString programFolder() const { return m_folder.path(); }

    // Runs start-up on the database as it stands and hands over at once, not
    // after the start-up window's five seconds.
    void startProgram();
    bool started() const { return m_shell != nullptr; }

    MainWindow& mainWindow();
    WindowRegistry& registry();
    QMdiArea& area();
    // Whether the main window exists; a started program has none before the
    // setup wizard or the login opens it.
    bool hasMainWindow() const;

    // The login window while one is shown after a log out, else null.
    LoginWindow* login() const;
    // The shown window outside the main window (the login, a setup wizard
    // page, the wizard's restore window) that is in front, else null.
    QWidget* frontTopLevel();
    // Such a window by its name, else null.
    QWidget* topLevel(const QString& name) const;
    QStringList topLevelNames() const;

    // Triggers the menu entry at the end of the captions, as a click on it.
    void runMenu(const QStringList& captions);
    // Clicks the side tool-bar button with that label.
    void clickToolButton(const QString& label);
    void logOut();
    void logIn(const QString& user, const QString& password);

private:
    void start();
    void showLogin();
    void showMainWindow();
    void requireMainShown(const QString& what);
    MainWindow* main() const;
    QList<QWidget*> topLevels() const;

    TempProgramFolder m_folder; // first made, last gone: the windows use its database
    ExtraWindows m_extraWindows;
    std::unique_ptr<Shell> m_shell; // the program's course, once started
    QPointer<QWidget> m_broughtUp;  // the top-level window last made active
    std::unique_ptr<MainWindow> m_main;
    QPointer<LoginWindow> m_login;
    bool m_ended = false; // the login was cancelled: the program would have ended
};

} // namespace qm::test
