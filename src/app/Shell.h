#pragma once

#include "app/ProgramLock.h"

#include <QObject>
#include <QPointer>

namespace qm {

class LoginWindow;
class MainWindow;
class SetupWizard;
class SplashWindow;
class WizardRestoreWindow;

// The program's course from start-up on: the start-up window, then the setup
// wizard or the login, then the main window; Log out and back in; Cancel at
// the login ends the program, a hidden main window included.  Only one shell
// runs on a program folder at a time; the database is closed when it ends.
class Shell : public QObject {
    Q_OBJECT
public:
    explicit Shell(QObject* parent = nullptr);
    ~Shell() override;

    // Takes the program folder's lock and runs start-up; false when another
    // copy runs there or start-up failed (either was shown).
    bool start();

    SplashWindow* splash() const;
    LoginWindow* login() const;
    MainWindow* mainWindow() const;
    SetupWizard* wizard() const;
    WizardRestoreWindow* wizardRestore() const;

Q_SIGNALS:
    // Nothing is left to show: the program ends.
    void finished();

private:
    void handOver(bool setUp);
    void showLogin();
    void showWizard();
    void showWizardRestore();
    void showMainWindow();
    void endProgram();

    QPointer<SplashWindow> m_splash;
    QPointer<LoginWindow> m_login;
    QPointer<MainWindow> m_main;
    QPointer<SetupWizard> m_wizard;
    QPointer<WizardRestoreWindow> m_wizardRestore;
    bool m_handedOver = false;
    ProgramLock m_lock;
};

} // namespace qm
