#include "ScenarioHost.h"

#include "ControlDriver.h"
#include "ControlFinder.h"
#include "StepFailure.h"
#include "app/LoginWindow.h"
#include "app/MainWindow.h"
#include "app/Startup.h"
#include "db/Database.h"
#include "ui/StyledButton.h"
#include "ui/WindowRegistry.h"

#include <QAction>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

namespace qm::test {

namespace {

bool onOffscreen() {
    return QGuiApplication::platformName() == QLatin1String("offscreen");
}

void bringUp(QWidget* window, const QString& what) {
    if (!onOffscreen())
        return;
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window))
        throw StepFailure{QStringLiteral("%1 did not become active").arg(what)};
}

QString path(const QStringList& captions) {
    return QStringLiteral("\"%1\"").arg(captions.join(QLatin1String("\" > \"")));
}

} // namespace

ScenarioHost::ScenarioHost(ExtraWindows extraWindows) : m_extraWindows(std::move(extraWindows)) {}

ScenarioHost::~ScenarioHost() {
    delete m_login;
    m_main.reset();
}

void ScenarioHost::start() {
    // As start-up: the settings row is read and the report files written
    // from the database the scenario has seeded so far.
    CloseDatabase();
    OpenDatabase();
    WriteDefaultTemplates();
    const ExtraWindows extra = m_extraWindows;
    m_main = std::make_unique<MainWindow>([extra](WindowRegistry& registry) {
        RegisterWindows(registry);
        if (extra)
            extra(registry);
    });
    QObject::connect(m_main.get(), &MainWindow::loggedOut, m_main.get(), [this] { showLogin(); });
    if (onOffscreen()) {
        m_main->showMaximized();
        bringUp(m_main.get(), QStringLiteral("the main window"));
    }
}

MainWindow& ScenarioHost::mainWindow() {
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
    return m_login && m_login->isVisible() ? m_login.data() : nullptr;
}

void ScenarioHost::requireMainShown(const QString& what) {
    if (m_ended)
        throw StepFailure{QStringLiteral("the program has ended: the login was cancelled")};
    if (!mainWindow().isVisible())
        throw StepFailure{
            QStringLiteral("the main window is hidden (logged out), so there is no %1").arg(what)};
}

void ScenarioHost::runMenu(const QStringList& captions) {
    requireMainShown(QStringLiteral("menu"));
    QAction* action = nullptr;
    for (qsizetype depth = 1; depth <= captions.size(); ++depth) {
        const QStringList part = captions.mid(0, depth);
        action = m_main->menuAction(part);
        if (!action)
            throw StepFailure{QStringLiteral("the menus have no entry %1").arg(path(part))};
        if (!action->isVisible())
            throw StepFailure{QStringLiteral("the menu entry %1 is hidden").arg(path(part))};
        if (!action->isEnabled())
            throw StepFailure{QStringLiteral("the menu entry %1 is disabled").arg(path(part))};
    }
    if (action->menu())
        throw StepFailure{QStringLiteral("the menu entry %1 opens a menu; name an entry in it")
                              .arg(path(captions))};
    action->trigger();
}

void ScenarioHost::clickToolButton(const QString& label) {
    requireMainShown(QStringLiteral("tool bar"));
    StyledButton* button = m_main->toolButton(label);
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
    QCoreApplication::processEvents();
    if (m_main->isVisible())
        throw StepFailure{QStringLiteral("the main window is still shown after Log out")};
    if (!login())
        throw StepFailure{QStringLiteral("no login window is shown after Log out")};
    bringUp(m_login, QStringLiteral("the login window"));
}

void ScenarioHost::logIn(const QString& user, const QString& password) {
    LoginWindow* window = login();
    if (!window)
        throw StepFailure{QStringLiteral("no login window is shown: `log out` first")};
    ControlDriver(window->userBox(), QStringLiteral("User Name")).type(user);
    ControlDriver(window->passwordBox(), QStringLiteral("Password")).type(password);
    ControlDriver(ControlFinder(window).button(QStringLiteral("Login")), QStringLiteral("Login"))
        .press();
    QCoreApplication::processEvents();
    if (m_main->isVisible())
        bringUp(m_main.get(), QStringLiteral("the main window"));
}

} // namespace qm::test
