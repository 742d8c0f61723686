/*
 * Tests the program's start: the display check, the compaction at start, the writing of default
 * report templates from the rpt table, the refusal of databases whose template file names or
 * session name are not allowed, the setup check, a failing step, the default picture and the copy
 * kept from before a restore, and the splash window that runs the steps and hands over. Each test
 * works in its own TempProgramFolder, with message boxes recorded and answered through
 * test::messages(). Tests that prepare the database close it again before RunStartupSteps, so that
 * the start opens it itself.
 */
#include "app/Startup.h"

#include "FileSizeLimit.h"
#include "ScriptedServices.h"
#include "TempProgramFolder.h"
#include "TestFiles.h"
#include "app/DisplaySwitch.h"
#include "app/SplashWindow.h"
#include "core/DbError.h"
#include "core/ProgramFolder.h"
#include "core/SharedValues.h"
#include "db/Compaction.h"
#include "db/Database.h"
#include "setup/Sessions.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace qm;

namespace {

using test::readFile;
using test::writeFile;

// A display whose width and answer to a switch the test sets; it counts the switch and restart
// calls EnsureScreenResolution makes, so each case can check exactly which it made.
class FakeDisplay final : public DisplaySwitch {
public:
    // Wide by default, so a test that sets nothing expects no switch.
    int width = 1280;
    DisplayChange answer = DisplayChange::Changed;
    int switches = 0;
    int restarts = 0;
    int screenWidthPixels() override { return width; }
    DisplayChange switchTo1024x768() override {
        ++switches;
        return answer;
    }
    // Only counts; nothing is restarted.
    void restartMachine() override { ++restarts; }
};

// Installs a display for one scope and puts back the one DisplaySwitch::set returned on installing
// it, so a stack-local FakeDisplay is never left installed after it is gone, even when an
// assertion ends the case early.
class DisplayScope {
public:
    explicit DisplayScope(DisplaySwitch* display) : m_previous(DisplaySwitch::set(display)) {}
    ~DisplayScope() { DisplaySwitch::set(m_previous); }

private:
    DisplaySwitch* m_previous;
};

// Inserts one rpt row of type 1 with the stored bytes, the default flag as 1 or 0 and the file
// name, bound in the order of the placeholders; "default" is quoted because it is an SQL keyword.
void addTemplate(const QString& name, const QString& fileName, const QByteArray& bytes,
                 bool isDefault) {
    DbConnection().exec(
        QStringLiteral("INSERT INTO rpt (rpttypid, name, report_file, \"default\", file_name) "
                       "VALUES (1, ?, ?, ?, ?)"),
        {name, bytes, isDefault ? 1 : 0, fileName});
}

} // namespace

// From the cases: a width of 1024 or more is left alone with no switch; a narrower one is
// switched; NeedsRestart shows "You've to reboot" and restarts only on Yes, yet the start goes on
// either way; NotSupported after a switch shows a message and ends the start.
TEST(Startup, DisplaySwitchOutcomes) {
    struct Case {
        const char* label;
        int width;
        DisplayChange answer;
        MessageAnswer reply;
        bool goesOn;
        int switches;
        int restarts;
        // Tested as *c.message, so the empty string means no message is expected.
        const char* message; // empty: none
    };
    const std::vector<Case> cases = {
        {"wide display left alone", 1280, DisplayChange::NotSupported, MessageAnswer::Ok, true, 0,
         0, ""},
        {"exactly 1024 left alone", 1024, DisplayChange::NotSupported, MessageAnswer::Ok, true, 0,
         0, ""},
        {"narrow display switched", 800, DisplayChange::Changed, MessageAnswer::Ok, true, 1, 0, ""},
        {"restart accepted", 800, DisplayChange::NeedsRestart, MessageAnswer::Yes, true, 1, 1,
         "You've to reboot"},
        {"restart declined", 800, DisplayChange::NeedsRestart, MessageAnswer::No, true, 1, 0,
         "You've to reboot"},
        {"mode not supported", 800, DisplayChange::NotSupported, MessageAnswer::Ok, false, 1, 0,
         "Display Mode not supported"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        FakeDisplay display;
        display.width = c.width;
        display.answer = c.answer;
        DisplayScope scope(&display);
        // Cleared for each case so shown() holds only this case's message; the queued reply is
        // what the message box gives back.
        test::messages().clear();
        test::messages().queueAnswer(c.reply);
        EXPECT_EQ(EnsureScreenResolution(), c.goesOn);
        EXPECT_EQ(display.switches, c.switches);
        EXPECT_EQ(display.restarts, c.restarts);
        if (*c.message) {
            ASSERT_EQ(test::messages().shown().size(), 1);
            EXPECT_EQ(test::messages().shown().first().text, QLatin1String(c.message));
            // Every expected message is shown system-modal.
            EXPECT_TRUE(test::messages().shown().first().systemModal);
        } else {
            EXPECT_TRUE(test::messages().shown().isEmpty());
        }
    }
    // Leaves no messages from this test for the tests after it.
    test::messages().clear();
}

TEST(Startup, CompactionReplacesTheDatabaseOrLeavesItAsItWas) {
    // With the folder as set up, a compaction succeeds and leaves no compaction target file
    // behind.
    test::TempProgramFolder folder(false);
    CompactAtStartup();
    EXPECT_FALSE(QFile::exists(ProgramFolder::compactionTarget()));
    // The compacted database still opens; it is closed again so the compactions below work on the
    // file.
    OpenDatabase();
    CloseDatabase();

    // A damaged database ends the start and stays as it was.
    writeFile(ProgramFolder::database(), QByteArray(4096, 'q'));
    // 4096 bytes of 'q' are no database, so the compaction throws DbError.
    EXPECT_THROW(CompactAtStartup(), DbError);
    // The damaged file stays byte for byte as it was and no target is left beside it.
    EXPECT_EQ(readFile(ProgramFolder::database()), QByteArray(4096, 'q'));
    EXPECT_FALSE(QFile::exists(ProgramFolder::compactionTarget()));

    QFile::remove(ProgramFolder::database());
    // Caught by hand to look at the message; a return without a throw is a failure.
    try {
        CompactAtStartup();
        ADD_FAILURE() << "a missing database must end the compaction";
    } catch (const DbError& error) {
        EXPECT_TRUE(error.message().startsWith(QStringLiteral("File not found")));
    }
}

TEST(Startup, WritesExactlyTheStoredBytesOfEachDefaultTemplate) {
    test::TempProgramFolder folder;
    // With no rows at all, nothing is skipped and no file is written.
    DbConnection().exec(QStringLiteral("DELETE FROM rpt"));
    EXPECT_TRUE(WriteDefaultTemplates().isEmpty());
    EXPECT_FALSE(QFile::exists(ProgramFolder::file(QStringLiteral("receipt.rpt"))))
        << "no default rows: no files";

    addTemplate(QStringLiteral("Receipt"), QStringLiteral("receipt.rpt"),
                QByteArray("\x01\x02short", 7), true);
    // A non-default row for the same file must not be written over the default one.
    addTemplate(QStringLiteral("Receipt 2"), QStringLiteral("receipt.rpt"),
                QByteArray("not the default"), false);
    // A default row with no bytes still gives a file, one that is empty.
    addTemplate(QStringLiteral("Dues"), QStringLiteral("dues.rpt"), QByteArray(), true);
    // The old file is longer than the new bytes, so an exact read-back shows that no tail of the
    // old bytes remains.
    writeFile(ProgramFolder::file(QStringLiteral("receipt.rpt")), QByteArray(1000, 'L'));
    EXPECT_TRUE(WriteDefaultTemplates().isEmpty());
    EXPECT_EQ(readFile(ProgramFolder::file(QStringLiteral("receipt.rpt"))),
              QByteArray("\x01\x02short", 7));
    EXPECT_TRUE(QFile::exists(ProgramFolder::file(QStringLiteral("dues.rpt"))));
    EXPECT_EQ(readFile(ProgramFolder::file(QStringLiteral("dues.rpt"))), QByteArray());
}

namespace {

// The file's inode and modification time in nanoseconds: both change when it
// is written anew.
QPair<quint64, qint64> identityOf(const QString& path) {
    struct stat st {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    // Seconds and nanoseconds in one count: 2 s and 5 ns give 2000000005.
    return {quint64(st.st_ino), qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

} // namespace

// Every start writes the templates: one that already holds its bytes is left
// as it is (no rename, no sync), one changed since is written back.
TEST(Startup, RewritesOnlyTheTemplateFilesWhoseBytesDiffer) {
    test::TempProgramFolder folder;
    // The first writing on a fresh folder writes every default template; the folder's database
    // holds at least 20.
    EXPECT_TRUE(WriteDefaultTemplates().isEmpty());
    const QStringList files = QDir(folder.path()).entryList({QStringLiteral("*.rpt")}, QDir::Files);
    ASSERT_GE(files.size(), 20);
    const QString changed = ProgramFolder::file(files.first());
    const QByteArray stored = readFile(changed);
    // One trailing space makes this file's bytes differ from the stored ones.
    writeFile(changed, stored + ' ');
    QHash<QString, QPair<quint64, qint64>> before;
    for (const QString& name : files)
        before.insert(name, identityOf(ProgramFolder::file(name)));

    EXPECT_TRUE(WriteDefaultTemplates().isEmpty());
    for (const QString& name : files) {
        const QString path = ProgramFolder::file(name);
        // The identity stays the same for every file but the changed one, and differs for that
        // one, the file written anew.
        EXPECT_EQ(identityOf(path) == before.value(name), path != changed) << name.toStdString();
    }
    EXPECT_EQ(readFile(changed), stored);
}

// A disk that fills up while a template is written: the start names it with
// the reason, and the file keeps the bytes it had.
TEST(Startup, ATemplateTheDiskHasNoRoomForIsNamedAndKeepsItsOldBytes) {
    test::TempProgramFolder folder;
    DbConnection().exec(QStringLiteral("DELETE FROM rpt"));
    addTemplate(QStringLiteral("Dues"), QStringLiteral("dues.rpt"), QByteArray(6000, 'd'), true);
    const QString path = ProgramFolder::file(QStringLiteral("dues.rpt"));
    writeFile(path, "the old dues slip");
    QStringList skipped;
    {
        // The limit holds only inside this block, so the checks below run with it lifted.
        test::FileSizeLimit full(4096);
        // The stored 6000 bytes are more than the 4096 the limit allows, so this write fails.
        skipped = WriteDefaultTemplates();
    }
    // The skip names the template, then the path, then the system's reason.
    EXPECT_EQ(skipped.join(QLatin1Char('|')).toStdString(),
              QStringLiteral("\"Dues\": \"%1\" could not be written: File too large.")
                  .arg(path)
                  .toStdString());
    EXPECT_EQ(readFile(path), "the old dues slip");
    // No partly written file beside it is left: dues.rpt is the only file of that prefix.
    EXPECT_EQ(QDir(folder.path()).entryList({QStringLiteral("dues.rpt*")}, QDir::Files),
              QStringList{QStringLiteral("dues.rpt")});
}

// A template row naming a file that is none of the program's report files:
// the start refuses the database as the restore refuses such a backup, and
// main.mdb stays as it was; a row naming no file is taken and skipped with
// one message.  The writer of the templates skips every such row itself, on
// whatever database is open.
TEST(Startup, RefusesTemplateRowsNamingOtherFilesAndTheWriterSkipsThem) {
    // Relative upward, absolute, another extension, a subfolder, and an empty name, which is the
    // only one taken and skipped rather than refused.
    const char* const bad[] = {"../outside.rpt", "/tmp/abs.rpt", "notes.txt", "sub/receipt.rpt",
                               ""};
    // Replaces every row with one bad default row and two good ones.
    const auto templates = [](const char* badName) {
        DbConnection().exec(QStringLiteral("DELETE FROM rpt"));
        addTemplate(QStringLiteral("Bad %1").arg(QLatin1String(badName)), QLatin1String(badName),
                    QByteArray("x"), true);
        addTemplate(QStringLiteral("Receipt"), QStringLiteral("receipt.rpt"), QByteArray("good"),
                    true);
        addTemplate(QStringLiteral("Dues"), QStringLiteral("dues.rpt"), QByteArray("dues"), true);
    };
    const auto skipped = [](const char* badName) {
        // Both %1 are replaced by the one argument.
        return QStringLiteral("\"Bad %1\": the file name \"%1\" is not one of the program's "
                              "report files.")
            .arg(QLatin1String(badName));
    };
    for (const char* name : bad) {
        SCOPED_TRACE(name);
        // A fresh folder for each name; the rows are set and the database closed so the start
        // opens it.
        test::TempProgramFolder folder(false);
        OpenDatabase();
        templates(name);
        CloseDatabase();
        const QByteArray before = readFile(ProgramFolder::database());
        test::messages().clear();
        // The start's progress text is ignored.
        const bool started = RunStartupSteps([](const QString&) {});
        // Exactly one message, refused or not.
        ASSERT_EQ(test::messages().texts().size(), 1);
        const QString message = test::messages().texts().first();
        if (*name) {
            EXPECT_FALSE(started);
            EXPECT_TRUE(message.startsWith(QStringLiteral("The database \"%1\" names an unknown "
                                                          "report file.\r\nRestore the latest "
                                                          "backup")
                                               .arg(ProgramFolder::database())))
                << message.toStdString();
            EXPECT_EQ(readFile(ProgramFolder::database()), before);
            // No template was written, so the refusal comes before the templates are written.
            EXPECT_FALSE(QFile::exists(ProgramFolder::file(QStringLiteral("receipt.rpt"))));
        } else {
            EXPECT_TRUE(started);
            // The heading and the skip are joined by \r\n.
            EXPECT_EQ(message, QStringLiteral("Some default report templates were skipped and not "
                                              "written:\r\n") +
                                   skipped(name));
            EXPECT_EQ(readFile(ProgramFolder::file(QStringLiteral("receipt.rpt"))), "good");
        }
        // A start that goes on leaves the database open; closed before the next folder.
        CloseDatabase();
    }

    test::TempProgramFolder folder;
    DbConnection().exec(QStringLiteral("DELETE FROM rpt"));
    // Every bad row at once, on the database the folder opened, without the start's check.
    for (const char* name : bad)
        addTemplate(QStringLiteral("Bad %1").arg(QLatin1String(name)), QLatin1String(name),
                    QByteArray("x"), true);
    addTemplate(QStringLiteral("Receipt"), QStringLiteral("receipt.rpt"), QByteArray("good"), true);
    addTemplate(QStringLiteral("Dues"), QStringLiteral("dues.rpt"), QByteArray("dues"), true);
    QStringList expected;
    for (const char* name : bad)
        expected << skipped(name);
    // One skip for each bad row, in the order the rows were inserted.
    EXPECT_EQ(WriteDefaultTemplates(), expected);
    EXPECT_EQ(readFile(ProgramFolder::file(QStringLiteral("receipt.rpt"))), "good");
    EXPECT_EQ(readFile(ProgramFolder::file(QStringLiteral("dues.rpt"))), "dues");
    // Nothing was written outside the folder or under another extension.
    EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("../outside.rpt"))));
    EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("notes.txt"))));
    // Clears messages the loop above left.
    test::messages().clear();
}

// A current session that is not digits only: the start refuses the database
// as the restore refuses such a backup, main.mdb as it was; the session
// windows refuse to work on such a name too.
TEST(Startup, ACurrentSessionThatIsNotDigitsOnlyIsRefused) {
    const struct {
        const char* session;
        bool refused;
    } cases[] = {{"", false}, {"2009", false}, {"20-09", true}, {"2009\" OR 1=1 --", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.session);
        test::TempProgramFolder folder;
        // Bound, so the name is stored exactly as given.
        DbConnection().exec(QStringLiteral("UPDATE basic SET CurrentSession = ?"),
                            {QString::fromUtf8(c.session)});
        CloseDatabase();
        const QByteArray before = readFile(ProgramFolder::database());
        test::messages().clear();
        // The start goes on exactly when the name is not refused.
        EXPECT_EQ(RunStartupSteps([](const QString&) {}), !c.refused);
        if (!c.refused) {
            EXPECT_TRUE(test::messages().texts().isEmpty());
            continue;
        }
        // Exactly one message with this beginning.
        EXPECT_TRUE(test::messages().onlyOneStartingWith(
            QStringLiteral("The database \"%1\" holds an invalid session name.\r\nRestore the "
                           "latest backup")
                .arg(ProgramFolder::database())));
        EXPECT_EQ(readFile(ProgramFolder::database()), before);
        // A refused start leaves the database closed.
        EXPECT_FALSE(DbConnection().isOpen());
        // Opened otherwise, the session windows refuse it and nothing changes.
        OpenDatabase();
        test::messages().clear();
        // Opened without the start, the name is held as stored.
        EXPECT_EQ(Shared().CurrentSession, QString::fromUtf8(c.session));
        // Creating a session on such a current name is refused and makes no table, while existing
        // tables stay.
        EXPECT_EQ(SessionCreator(DbConnection(), {}).create(QStringLiteral("2010"), true),
                  SessionCreator::Result::CurrentNameInvalid);
        EXPECT_FALSE(DbConnection().tableExists(QStringLiteral("2010")));
        EXPECT_TRUE(DbConnection().tableExists(QStringLiteral("login")));
    }
    test::messages().clear();
}

TEST(Startup, TheSchoolIsSetUpOnceAUserExists) {
    test::TempProgramFolder folder;
    // A fresh folder has no row in login, so it is not set up.
    EXPECT_FALSE(IsSchoolSetUp());
    DbConnection().exec(QStringLiteral("INSERT INTO login (user, pass) VALUES ('a', 'b')"));
    EXPECT_TRUE(IsSchoolSetUp());
}

TEST(Startup, AFailedStepShowsWhatFailedAndEndsTheStart) {
    test::TempProgramFolder folder(false);
    // 4096 bytes of 'q' are no database, so a step fails.
    writeFile(ProgramFolder::database(), QByteArray(4096, 'q'));
    test::messages().clear();
    EXPECT_FALSE(RunStartupSteps([](const QString&) {}));
    ASSERT_EQ(test::messages().shown().size(), 1);
    // The one message says something, whatever the step that failed.
    EXPECT_FALSE(test::messages().shown().first().text.isEmpty());
    EXPECT_EQ(readFile(ProgramFolder::database()), QByteArray(4096, 'q'));
    // The database is left closed after the failed step.
    EXPECT_FALSE(DbConnection().isOpen());
    test::messages().clear();
}

TEST(Startup, InstallsTheMissingPictureAndForgetsTheDatabaseBeforeARestore) {
    struct Case {
        const char* name;
        // Tested with isEmpty(), so the empty array means no np file is written.
        QByteArray schoolsPicture; // empty: no np yet
        bool copyBeforeRestore;
    };
    const Case cases[] = {
        {"fresh folder", QByteArray(), false},
        {"the school's own np, a restore before", QByteArray("GIF89a school's own"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempProgramFolder folder(false);
        const QString np = ProgramFolder::file(QStringLiteral("np"));
        const QString before = ProgramFolder::file(QStringLiteral("main_before_restore.mdb"));
        if (!c.schoolsPicture.isEmpty())
            writeFile(np, c.schoolsPicture);
        if (c.copyBeforeRestore)
            QFile::copy(ProgramFolder::database(), before);
        test::messages().clear();
        ASSERT_TRUE(RunStartupSteps([](const QString&) {}));
        // Neither case shows a message.
        EXPECT_TRUE(test::messages().shown().isEmpty());
        if (c.schoolsPicture.isEmpty()) {
            // The installed picture is read as image data; its size shows it is the default
            // picture.
            const QImage picture = QImage::fromData(readFile(np));
            EXPECT_EQ(picture.size(), QSize(120, 150));
        } else {
            // A picture already there is left exactly as it was.
            EXPECT_EQ(readFile(np), c.schoolsPicture);
        }
        // Kept through the first start on the restored database, so that it
        // can still be put back; the next start forgets it.
        EXPECT_EQ(QFile::exists(before), c.copyBeforeRestore);
        CloseDatabase();
        // The second start on the same folder, after closing the database the first one left open.
        ASSERT_TRUE(RunStartupSteps([](const QString&) {}));
        EXPECT_FALSE(QFile::exists(before));
        EXPECT_FALSE(
            QFile::exists(ProgramFolder::file(QStringLiteral("main_before_restore.started"))));
        CloseDatabase();
    }
}

TEST(Startup, SplashShowsThenHandsOverOrEndsOnEsc) {
    for (const bool userExists : {false, true}) {
        SCOPED_TRACE(userExists ? "set up" : "first start");
        test::TempProgramFolder folder(false);
        if (userExists) {
            OpenDatabase();
            DbConnection().exec(QStringLiteral("INSERT INTO login (user, pass) VALUES ('a', 'b')"));
            CloseDatabase();
        }
        QPointer<SplashWindow> splash = new SplashWindow;
        // handOver is recorded from the start, before start() runs the steps.
        QSignalSpy handOver(splash.data(), &SplashWindow::handOver);
        // The window is up, with its version and status, before the database work.
        bool shownDuringWork = false;
        // The probe is called during the compaction, so it looks at the window while the database
        // work is still under way; the previous probe is kept to be put back.
        const FreeSpaceProbe previous = SetFreeSpaceProbe([&](const QString&) -> qint64 {
            auto* status = splash->findChild<QLabel*>(QStringLiteral("status"));
            shownDuringWork = splash->isVisible() && status && status->isVisible() &&
                              status->text() == QStringLiteral("Compacting Database.") &&
                              splash->versionLabel()->text() == QStringLiteral("Version 1.0.59");
            // This value is what the compaction gets back from the probe.
            return -1;
        });
        ASSERT_TRUE(splash->start());
        // Put back so later tests use the probe that was there.
        SetFreeSpaceProbe(previous);
        EXPECT_TRUE(shownDuringWork);
        EXPECT_TRUE(splash->isVisible());
        // After the steps the status label is hidden, while statusText() still gives the last
        // status.
        EXPECT_FALSE(splash->findChild<QLabel*>(QStringLiteral("status"))->isVisible());
        EXPECT_EQ(splash->progressBar()->value(), 0) << "the five-second run starts at 0";
        EXPECT_TRUE(DbConnection().isOpen());
        EXPECT_EQ(splash->versionLabel()->text(), QStringLiteral("Version 1.0.59"));
        EXPECT_EQ(splash->statusText(), QStringLiteral("Writing Report Templates."));
        // The timer found by its object name; its five seconds are the delay before the hand-over.
        auto* timer = splash->findChild<QTimer*>(QStringLiteral("handOverTimer"));
        ASSERT_NE(timer, nullptr);
        EXPECT_EQ(timer->interval(), 5000);
        // Restarted at 1 ms so the test need not wait five seconds.
        timer->start(1);
        // QTRY_COMPARE runs the event loop until the hand-over comes once.
        QTRY_COMPARE(handOver.count(), 1);
        // Its argument is whether a user exists.
        EXPECT_EQ(handOver.first().first().toBool(), userExists);
        // After handing over, the window deletes itself and the QPointer turns null.
        QTRY_VERIFY(splash.isNull());
    }

    test::TempProgramFolder folder(false);
    QPointer<SplashWindow> splash = new SplashWindow;
    QSignalSpy handOver(splash.data(), &SplashWindow::handOver);
    ASSERT_TRUE(splash->start());
    // Activated so that the key press reaches it.
    splash->activateWindow();
    QTest::keyClick(splash.data(), Qt::Key_Escape);
    QTRY_VERIFY(splash.isNull());
    // Esc closes and deletes the window without a hand-over.
    EXPECT_EQ(handOver.count(), 0);
}
