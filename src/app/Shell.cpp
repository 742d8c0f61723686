/*
 * Leads the program from start to end. start takes the folder lock, checks memory and runs the
 * splash. The splash's hand-over opens the login or the setup wizard, and either one leads to the
 * main window. The QPointer members turn null when their windows are deleted, which lets the
 * destroyed handlers and the destructor tell which windows still exist.
 */
#include "app/Shell.h"

#include "app/LoginWindow.h"
#include "app/MainWindow.h"
#include "app/SplashWindow.h"
#include "app/Startup.h"
#include "core/Messages.h"
#include "core/ProgramFolder.h"
#include "db/Database.h"
#include "setup/SetupWizard.h"
#include "setup/WizardRestoreWindow.h"

#include <QDir>

namespace qm {

Shell::Shell(QObject* parent) : QObject(parent) {}

// Deleting a null QPointer does nothing, so windows already closed with delete-on-close are
// skipped.
Shell::~Shell() {
    delete m_login;
    delete m_wizard;
    delete m_wizardRestore;
    delete m_main;
    delete m_splash;
    // Before the program's statics are torn down, and before the lock goes.
    CloseDatabase();
}

SplashWindow* Shell::splash() const {
    return m_splash;
}

LoginWindow* Shell::login() const {
    return m_login;
}

MainWindow* Shell::mainWindow() const {
    return m_main;
}

SetupWizard* Shell::wizard() const {
    return m_wizard;
}

WizardRestoreWindow* Shell::wizardRestore() const {
    return m_wizardRestore;
}

bool Shell::start() {
    switch (m_lock.acquire(ProgramFolder::path())) {
    case ProgramLock::Result::Acquired:
        break;
    case ProgramLock::Result::HeldElsewhere:
        Messages::show(QStringLiteral("Quillmere is already running. Only one copy of the "
                                      "program can work on the school's database."));
        return false;
    case ProgramLock::Result::Failed:
        Messages::show(QStringLiteral("The program folder \"%1\" cannot be used: %2.")
                           .arg(QDir::toNativeSeparators(ProgramFolder::path()), m_lock.error()));
        return false;
    }
    // Before the first window: one short of its threads freezes for ever.
    if (!EnsureMemoryToStart())
        return false;
    m_splash = new SplashWindow;
    connect(m_splash, &SplashWindow::handOver, this, &Shell::handOver);
    // Esc before the hand-over closes the start-up window and ends the program.
    connect(m_splash, &QObject::destroyed, this, [this] {
        if (!m_handedOver)
            endProgram();
    });
    // This delete fires the destroyed handler above, so endProgram runs and finished is emitted
    // before start returns false.
    if (!m_splash->start()) {
        delete m_splash;
        return false;
    }
    return true;
}

// setUp is true when the login table has at least one row.
void Shell::handOver(bool setUp) {
    m_handedOver = true;
    if (setUp) {
        showLogin();
        return;
    }
    showWizard();
}

void Shell::showWizard() {
    m_wizard = new SetupWizard(this);
    connect(m_wizard, &SetupWizard::finished, this, &Shell::showMainWindow);
    connect(m_wizard, &SetupWizard::abandoned, this, &Shell::endProgram);
    connect(m_wizard, &SetupWizard::restoreRequested, this, &Shell::showWizardRestore);
    m_wizard->start();
}

void Shell::showWizardRestore() {
    // Whatever happens there, a restart follows: its closing ends the program.
    m_wizardRestore = new WizardRestoreWindow;
    connect(m_wizardRestore, &WizardRestoreWindow::finished, this, &Shell::endProgram);
    m_wizardRestore->show();
}

void Shell::showLogin() {
    m_login = new LoginWindow;
    m_login->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_login, &LoginWindow::loggedIn, this, &Shell::showMainWindow);
    connect(m_login, &LoginWindow::cancelled, this, &Shell::endProgram);
    m_login->show();
}

void Shell::showMainWindow() {
    // After a log out the hidden main window still exists and is shown again rather than rebuilt.
    if (!m_main) {
        m_main = new MainWindow;
        m_main->setAttribute(Qt::WA_DeleteOnClose);
        connect(m_main, &MainWindow::loggedOut, this, &Shell::showLogin);
        // If a login window is open after a log out, losing the main window does not end the
        // program.
        connect(m_main, &QObject::destroyed, this, [this] {
            if (!m_login)
                endProgram();
        });
    }
    m_main->showMaximized();
}

void Shell::endProgram() {
    if (m_main) {
        m_main->close(); // closes the child windows, then the database
        if (m_main && m_main->isVisible())
            return; // a child window refused to close
    }
    // This is also reached when no main window was ever made, as with Cancel at the first login.
    CloseDatabase();
    Q_EMIT finished();
}

} // namespace qm
