/*
 * Drives the program's Shell through its start in a temporary program folder. start() takes the
 * program lock and opens the database, and the splash hands over when its timer fires. Then the
 * login window or the setup wizard follows, and finished is emitted once the shell ends.
 * handOverNow fires the splash's timer at once, and logIn fills in and submits the login window.
 * The tests check which window comes up, that the main window survives a log-out, that a second
 * copy is refused before the database is touched, and that ending the shell closes the database
 * and removes the lock file.
 */
#include "app/Shell.h"

#include "ScriptedServices.h"
#include "TempProgramFolder.h"
#include "TestFiles.h"
#include "app/LoginWindow.h"
#include "app/MainWindow.h"
#include "app/ProgramLock.h"
#include "app/SplashWindow.h"
#include "core/Passwords.h"
#include "core/ProgramFolder.h"
#include "db/Database.h"
#include "setup/SetupWizard.h"
#include "setup/WizardRestoreWindow.h"
#include "ui/WindowRegistry.h"

#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace qm;

namespace {

// The splash's handOverTimer is restarted at 1 ms so the handover runs without its usual wait.
// QTRY_VERIFY runs the event loop until the splash is gone. A failing ASSERT here returns only
// from this helper, not from the test.
void handOverNow(Shell& shell) {
    auto* timer = shell.splash()->findChild<QTimer*>(QStringLiteral("handOverTimer"));
    ASSERT_NE(timer, nullptr);
    timer->start(1);
    QTRY_VERIFY(shell.splash() == nullptr);
}

// Waits for the login window, types into its two boxes and calls login() directly, as pressing the
// button would.
void logIn(Shell& shell, const QString& user, const QString& password) {
    QTRY_VERIFY(shell.login() != nullptr);
    shell.login()->userBox()->setText(user);
    shell.login()->passwordBox()->setText(password);
    shell.login()->login();
}

} // namespace

// The shell must end with one finished signal and no main window in both cases: when the wizard's
// first page is closed, and when restore is chosen and the restore window is then closed.
TEST(Shell, AFirstStartOpensTheSetupWizard) {
    for (const bool restore : {false, true}) {
        SCOPED_TRACE(restore ? "restore chosen" : "wizard left");
        test::TempProgramFolder folder(false);
        test::messages().clear();
        Shell shell;
        QSignalSpy finished(&shell, &Shell::finished);
        ASSERT_TRUE(shell.start());
        handOverNow(shell);
        EXPECT_EQ(shell.login(), nullptr);
        ASSERT_NE(shell.wizard(), nullptr);
        QPointer<SetupPage> first = shell.wizard()->currentPage();
        ASSERT_FALSE(first.isNull());
        EXPECT_EQ(first->objectName(), QStringLiteral("frmSetup1"));
        EXPECT_TRUE(first->isVisible());
        // Choosing restore opens the restore window Step1 with no message shown. The first page
        // goes away later, which is why QTRY waits for it, and finished must not fire while Step1
        // is open.
        if (restore) {
            first->findChild<QRadioButton*>(QStringLiteral("optRestore"))->setChecked(true);
            first->next();
            QPointer<WizardRestoreWindow> step1 = shell.wizardRestore();
            ASSERT_FALSE(step1.isNull());
            EXPECT_EQ(step1->objectName(), QStringLiteral("Step1"));
            EXPECT_TRUE(step1->isVisible());
            EXPECT_TRUE(test::messages().texts().isEmpty());
            QTRY_VERIFY(first.isNull());
            EXPECT_EQ(finished.count(), 0);
            step1->close();
        } else {
            first->close();
        }
        QTRY_COMPARE(finished.count(), 1);
        EXPECT_EQ(shell.mainWindow(), nullptr);
        test::messages().clear();
    }
}

TEST(Shell, LogInLogOutAndBackKeepsTheWindowsThenCancelEnds) {
    // Password protection is cut to 2 iterations so the test runs quickly; the saved value is put
    // back at the end.
    const int saved = PasswordIterations();
    SetPasswordIterationsForTests(2);
    test::TempProgramFolder folder;
    // The database is filled in and then closed, so the shell opens it itself when it starts.
    DbConnection().exec(
        QStringLiteral("UPDATE basic SET SchoolName = 'Hill School', CurrentSession = '2009'"));
    DbConnection().exec(QStringLiteral("INSERT INTO login (user, pass) VALUES ('admin', ?)"),
                        {ProtectPassword(QStringLiteral("secret"))});
    CloseDatabase();
    test::messages().clear();

    Shell shell;
    QSignalSpy finished(&shell, &Shell::finished);
    ASSERT_TRUE(shell.start());
    handOverNow(shell);
    // The row is stored as 'admin' but "ADMIN" logs in, so the user name is matched regardless of
    // case. Shared().LoginUser keeps the name as it was typed.
    logIn(shell, QStringLiteral("ADMIN"), QStringLiteral("secret"));
    QPointer<MainWindow> main = shell.mainWindow();
    ASSERT_FALSE(main.isNull());
    QTRY_VERIFY(main->isVisible());
    // The title is the school's name and the session, joined by a colon and two blanks.
    EXPECT_EQ(main->windowTitle(), QStringLiteral("Hill School:  Session 2009"));
    EXPECT_EQ(Shared().LoginUser, QStringLiteral("ADMIN"));

    main->openWindow(QStringLiteral("frmAbout"));
    QPointer<QWidget> about = main->registry().find(QStringLiteral("frmAbout"));
    ASSERT_FALSE(about.isNull());

    // Log-out hides the main window and brings back the login window. Logging in again, in lower
    // case, returns the same main window with the About window still registered.
    main->logOut();
    EXPECT_FALSE(main->isVisible());
    QTRY_VERIFY(shell.login() != nullptr && shell.login()->isVisible());
    logIn(shell, QStringLiteral("admin"), QStringLiteral("secret"));
    QTRY_VERIFY(main->isVisible());
    EXPECT_EQ(shell.mainWindow(), main.data()) << "the same main window comes back";
    EXPECT_FALSE(about.isNull()) << "child windows are kept over a log-out";

    main->logOut();
    QTRY_VERIFY(shell.login() != nullptr);
    // Cancelling the login after a log-out deletes the main window, closes the database and ends
    // the shell once, with no message shown.
    shell.login()->cancel();
    QTRY_VERIFY(main.isNull());
    EXPECT_FALSE(DbConnection().isOpen());
    EXPECT_EQ(finished.count(), 1);
    EXPECT_TRUE(test::messages().shown().isEmpty());
    SetPasswordIterationsForTests(saved);
}

TEST(Shell, AnUnreadableAccountTableAtHandOverEndsWithItsMessage) {
    test::TempProgramFolder folder(false);
    test::messages().clear();
    Shell shell;
    QSignalSpy finished(&shell, &Shell::finished);
    ASSERT_TRUE(shell.start());
    // The login table is dropped after start() but before the handover, so the failure appears
    // when the handover reads the accounts. Its one message carries the engine's error text.
    DbConnection().exec(QStringLiteral("DROP TABLE login"));
    handOverNow(shell);
    EXPECT_EQ(shell.login(), nullptr);
    EXPECT_EQ(shell.wizard(), nullptr);
    ASSERT_EQ(test::messages().texts().size(), 1);
    EXPECT_TRUE(test::messages().texts().front().contains(QStringLiteral("no such table: login")))
        << test::messages().texts().front().toStdString();
    QTRY_COMPARE(finished.count(), 1);
    test::messages().clear();
}

TEST(Shell, OneCopyAtATimeOnAProgramFolder) {
    test::TempProgramFolder folder(false);
    const QString lockFile = folder.file(ProgramLock::fileName());

    // Two locks in one process: the second is refused while the first is held, and releasing the
    // first removes the lock file.
    ProgramLock first;
    ProgramLock second;
    ASSERT_EQ(first.acquire(folder.path()), ProgramLock::Result::Acquired);
    EXPECT_EQ(second.acquire(folder.path()), ProgramLock::Result::HeldElsewhere);
    first.release();
    EXPECT_FALSE(QFile::exists(lockFile)) << "an ended copy leaves no file";
    // A file no one holds (a copy that crashed) does not stop the next start.
    test::writeFile(lockFile, "12345");
    EXPECT_EQ(second.acquire(folder.path()), ProgramLock::Result::Acquired);

    const QByteArray database = test::readFile(ProgramFolder::database());
    test::messages().clear();
    {
        // While second holds the lock, start() returns false before any splash appears and shows
        // its one message. It leaves the database closed and byte for byte unchanged, and second
        // keeps the lock.
        Shell shell;
        EXPECT_FALSE(shell.start());
        EXPECT_EQ(shell.splash(), nullptr);
    }
    EXPECT_EQ(test::messages().texts(),
              QStringList{QStringLiteral("Quillmere is already running. Only one copy of the "
                                         "program can work on the school's database.")});
    EXPECT_FALSE(DbConnection().isOpen());
    EXPECT_EQ(test::readFile(ProgramFolder::database()), database) << "not even compacted";
    EXPECT_TRUE(second.isHeld());

    // Once the lock is released, a new Shell starts, and its lock file exists while it runs.
    second.release();
    test::messages().clear();
    Shell shell;
    EXPECT_TRUE(shell.start());
    EXPECT_TRUE(QFile::exists(lockFile));
    EXPECT_TRUE(test::messages().texts().isEmpty());
}

// Leaving the block destroys the shell while the wizard is still open. That alone must close the
// shared connection, free the database file and remove the lock file.
TEST(Shell, TheDatabaseIsClosedWhenTheShellEnds) {
    test::TempProgramFolder folder(false);
    {
        Shell shell;
        ASSERT_TRUE(shell.start());
        handOverNow(shell);
        ASSERT_NE(shell.wizard(), nullptr);
        ASSERT_TRUE(DbConnection().isOpen());
    } // as main() leaves with a window still open, before the program's statics go
    EXPECT_FALSE(DbConnection().isOpen());
    EXPECT_FALSE(Connection::isFileOpen(ProgramFolder::database()));
    EXPECT_FALSE(QFile::exists(folder.file(ProgramLock::fileName())));
}
