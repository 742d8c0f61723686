/*
 * Drives the program for scenario steps in one of two ways. In the first, a main window built on
 * first need by start(), with log-out and log-in going through login windows this host creates. In
 * the second, once startProgram() has run, a Shell owns the start-up window, the wizard, the login
 * and the main window, and the host only reads them. Windows are shown and activated only on the
 * offscreen platform, and m_broughtUp records the last one activated so each window is waited for
 * only once. Every step that cannot go on throws StepFailure with a reason for the scenario's
 * report.
 */
#include "ScenarioHost.h"

#include "ControlDriver.h"
#include "ControlFinder.h"
#include "StepFailure.h"
#include "app/LoginWindow.h"
#include "app/MainWindow.h"
#include "app/Shell.h"
#include "app/SplashWindow.h"
#include "app/Startup.h"
#include "db/Database.h"
#include "setup/SetupWizard.h"
#include "setup/WizardRestoreWindow.h"
#include "ui/StyledButton.h"
#include "ui/WindowRegistry.h"

#include <QAction>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>

namespace qm::test {

namespace {

bool onOffscreen() {
    return QGuiApplication::platformName() == QLatin1String("offscreen");
}

// Off the offscreen platform this returns at once, so nothing is activated or waited for there.
// Otherwise it throws when the window does not become active within QTest's wait, naming it by
// what.
void bringUp(QWidget* window, const QString& what) {
    if (!onOffscreen())
        return;
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window))
        throw StepFailure{QStringLiteral("%1 did not become active").arg(what)};
}

// For {"System", "Log out"} this gives "System" > "Log out", quotes included, for the failure
// messages of runMenu.
QString path(const QStringList& captions) {
    return QStringLiteral("\"%1\"").arg(captions.join(QLatin1String("\" > \"")));
}

} // namespace

ScenarioHost::ScenarioHost(ExtraWindows extraWindows) : m_extraWindows(std::move(extraWindows)) {}

// m_login is a QPointer, so a login window already deleted on close reads as null and the delete
// does nothing. The windows go before the shell, and all before the temporary folder whose
// database they use.
ScenarioHost::~ScenarioHost() {
    delete m_login;
    m_main.reset();
    m_shell.reset();
}

void ScenarioHost::startProgram() {
    if (m_shell)
        throw StepFailure{QStringLiteral("the program has started already")};
    if (m_main)
        throw StepFailure{QStringLiteral("the main window has started already: `start program` "
                                         "comes before every step that needs a window")};
    // Start-up opens the database itself, after compacting the file.
    CloseDatabase();
    m_shell = std::make_unique<Shell>();
    // Set when the shell reports it has finished, so later steps can say the program ended rather
    // than that a window is missing.
    QObject::connect(m_shell.get(), &Shell::finished, m_shell.get(), [this] { m_ended = true; });
    if (!m_shell->start())
        return; // the failure was shown and the program has ended
    SplashWindow* splash = m_shell->splash();
    // The start-up window is expected to hold a QTimer child by this object name; without it there
    // is no way to skip its wait.
    auto* timer = splash ? splash->findChild<QTimer*>(QStringLiteral("handOverTimer")) : nullptr;
    if (!timer)
        throw StepFailure{QStringLiteral("the start-up window has no hand-over timer")};
    // The hand-over the timer makes after five seconds, made now.
    timer->start(0);
    // QTest::qWaitFor runs the event loop until the shell drops its start-up window or the wait
    // times out.
    if (!QTest::qWaitFor([this] { return m_shell->splash() == nullptr; }))
        throw StepFailure{QStringLiteral("the start-up window did not hand over")};
}

MainWindow* ScenarioHost::main() const {
    // In shell mode this is null until the wizard or the login opens the main window; otherwise it
    // is null until start() has run.
    return m_shell ? m_shell->mainWindow() : m_main.get();
}

bool ScenarioHost::hasMainWindow() const {
    return main() != nullptr;
}

// The order is front to back reversed: the login, then a visible wizard page, then a visible
// restore window, so the last entry is the one in front. Without a shell only the login can
// appear.
QList<QWidget*> ScenarioHost::topLevels() const {
    QList<QWidget*> windows;
    if (LoginWindow* window = login())
        windows << window;
    if (!m_shell)
        return windows;
    if (SetupWizard* wizard = m_shell->wizard()) {
        if (SetupPage* page = wizard->currentPage(); page && page->isVisible())
            windows << page;
    }
    if (WizardRestoreWindow* restore = m_shell->wizardRestore(); restore && restore->isVisible())
        windows << restore;
    return windows;
}

QWidget* ScenarioHost::frontTopLevel() {
    const QList<QWidget*> windows = topLevels();
    if (windows.isEmpty())
        return nullptr;
    QWidget* front = windows.last();
    // Activation is done only when the front window changes, so repeated calls do not wait again
    // for a window already active.
    if (m_broughtUp != front) {
        bringUp(front, QStringLiteral("the window %1").arg(front->objectName()));
        m_broughtUp = front;
    }
    return front;
}

QWidget* ScenarioHost::topLevel(const QString& name) const {
    for (QWidget* window : topLevels()) {
        if (window->objectName() == name)
            return window;
    }
    return nullptr;
}

QStringList ScenarioHost::topLevelNames() const {
    QStringList names;
    for (const QWidget* window : topLevels())
        names << window->objectName();
    return names;
}

void ScenarioHost::start() {
    // As start-up: the settings row is read and the report files written
    // from the database the scenario has seeded so far.
    CloseDatabase();
    OpenDatabase();
    WriteDefaultTemplates();
    // The callback is copied into the lambda, so the main window's registration does not reach
    // back into this host.
    const ExtraWindows extra = m_extraWindows;
    m_main = std::make_unique<MainWindow>([extra](WindowRegistry& registry) {
        RegisterWindows(registry);
        if (extra)
            extra(registry);
    });
    // Each log-out makes a fresh login window through showLogin.
    QObject::connect(m_main.get(), &MainWindow::loggedOut, m_main.get(), [this] { showLogin(); });
    if (onOffscreen()) {
        m_main->showMaximized();
        bringUp(m_main.get(), QStringLiteral("the main window"));
    }
}

MainWindow& ScenarioHost::mainWindow() {
    if (m_shell) {
        MainWindow* shown = m_shell->mainWindow();
        if (!shown) {
            if (m_ended)
                throw StepFailure{QStringLiteral("the program has ended")};
            throw StepFailure{QStringLiteral("the main window is not open yet (shown: %1)")
                                  .arg(topLevelNames().join(QLatin1String(", ")))};
        }
        // A hidden main window, for example after a log-out, is not activated; the caller gets it
        // anyway.
        if (m_broughtUp != shown && shown->isVisible()) {
            bringUp(shown, QStringLiteral("the main window"));
            m_broughtUp = shown;
        }
        return *shown;
    }
    // Without a shell the main window starts lazily here, so settings seeded by earlier steps are
    // read from the database as start-up would read them.
    if (!m_main)
        start();
    return *m_main;
}

WindowRegistry& ScenarioHost::registry() {
    return mainWindow().registry();
}

QMdiArea& ScenarioHost::area() {
    return *mainWindow().area();
}

LoginWindow* ScenarioHost::login() const {
    LoginWindow* window = m_shell ? m_shell->login() : m_login.data();
    // Only a visible login counts, so a closed or not yet shown window reads as null.
    return window && window->isVisible() ? window : nullptr;
}

void ScenarioHost::requireMainShown(const QString& what) {
    if (m_ended)
        throw StepFailure{QStringLiteral("the program has ended: the login was cancelled")};
    // Calling mainWindow() here may start the main window, or throw when the shell has not opened
    // one yet.
    if (!mainWindow().isVisible())
        throw StepFailure{
            QStringLiteral("the main window is hidden (logged out), so there is no %1").arg(what)};
}

void ScenarioHost::runMenu(const QStringList& captions) {
    requireMainShown(QStringLiteral("menu"));
    QAction* action = nullptr;
    // Each prefix of the captions is looked up and checked in turn. For {"File", "Export", "CSV"}
    // it checks "File", then "File" > "Export", then all three, so the failure names the first
    // level that is missing, hidden or disabled.
    for (qsizetype depth = 1; depth <= captions.size(); ++depth) {
        const QStringList part = captions.mid(0, depth);
        action = main()->menuAction(part);
        if (!action)
            throw StepFailure{QStringLiteral("the menus have no entry %1").arg(path(part))};
        if (!action->isVisible())
            throw StepFailure{QStringLiteral("the menu entry %1 is hidden").arg(path(part))};
        if (!action->isEnabled())
            throw StepFailure{QStringLiteral("the menu entry %1 is disabled").arg(path(part))};
    }
    // The last caption must name a leaf entry; triggering a submenu's action would not run a
    // command.
    if (action->menu())
        throw StepFailure{QStringLiteral("the menu entry %1 opens a menu; name an entry in it")
                              .arg(path(captions))};
    action->trigger();
}

void ScenarioHost::clickToolButton(const QString& label) {
    requireMainShown(QStringLiteral("tool bar"));
    StyledButton* button = main()->toolButton(label);
    if (!button)
        throw StepFailure{QStringLiteral("the tool bars have no button \"%1\"").arg(label)};
    ControlDriver(button, label).press();
}

void ScenarioHost::showLogin() {
    // A fresh login window each time, as the shell shows it.
    m_login = new LoginWindow;
    m_login->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(m_login, &LoginWindow::loggedIn, m_main.get(), [this] { showMainWindow(); });
    QObject::connect(m_login, &LoginWindow::cancelled, m_main.get(), [this] { m_ended = true; });
    if (onOffscreen())
        m_login->show();
}

void ScenarioHost::showMainWindow() {
    m_main->showMaximized();
}

void ScenarioHost::logOut() {
    runMenu({QStringLiteral("System"), QStringLiteral("Log out")});
    // Lets posted events from the log-out run before the window states are checked.
    QCoreApplication::processEvents();
    if (main()->isVisible())
        throw StepFailure{QStringLiteral("the main window is still shown after Log out")};
    LoginWindow* window = login();
    if (!window)
        throw StepFailure{QStringLiteral("no login window is shown after Log out")};
    bringUp(window, QStringLiteral("the login window"));
    m_broughtUp = window;
}

void ScenarioHost::logIn(const QString& user, const QString& password) {
    LoginWindow* window = login();
    if (!window)
        throw StepFailure{QStringLiteral("no login window is shown: `log out` first")};
    ControlDriver(window->userBox(), QStringLiteral("User Name")).type(user);
    ControlDriver(window->passwordBox(), QStringLiteral("Password")).type(password);
    ControlDriver(ControlFinder(window).button(QStringLiteral("Login")), QStringLiteral("Login"))
        .press();
    // A refused login throws nothing here; the main window just stays hidden, for a later step to
    // check.
    QCoreApplication::processEvents();
    if (MainWindow* shown = main(); shown && shown->isVisible()) {
        bringUp(shown, QStringLiteral("the main window"));
        m_broughtUp = shown;
    }
}

} // namespace qm::test
