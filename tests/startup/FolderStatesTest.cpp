// Starts that meet a file in the program's folder in a state the program
// never leaves one in: main.mdb whose time the program may not set, and a
// named pipe, a socket or a device where a file belongs.  Each start runs in
// a process of its own, which an alarm ends should it hang.
#include "FileTimeRefusal.h"
#include "NotFiles.h"
#include "ScriptedServices.h"
#include "TempProgramFolder.h"
#include "TestFiles.h"
#include "app/Startup.h"
#include "core/Log.h"
#include "core/NoPicture.h"
#include "core/ProgramFolder.h"
#include "db/Connection.h"
#include "db/Database.h"
#include "reports/ReportControl.h"
#include "storage/FirstPage.h"
#include "storage/StoredContent.h"
#include "storage/UnusedParts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace qm;

namespace {

using test::readFile;

// Far longer than any start here takes; a start that hangs ends with it.
constexpr unsigned kSecondsAtMost = 120;

constexpr qint64 kClasses = 25;

// The fresh main.mdb with a few rows of the school's own, closed.
void schoolWithClasses() {
    OpenDatabase();
    for (qint64 i = 0; i < kClasses; ++i)
        DbConnection().exec(QStringLiteral("INSERT INTO lClass (lLevel) VALUES (?)"),
                            {QStringLiteral("Class %1").arg(i)});
    CloseDatabase();
}

qint64 classesIn(const QString& path) {
    Connection connection;
    connection.open(path, DatabaseKey());
    return connection.scalar(QStringLiteral("SELECT count(*) FROM lClass")).toLongLong();
}

// Sets the file's time of last change to `seconds` from now.
bool changedIn(const QString& path, qint64 seconds) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const timespec times[2] = {{0, UTIME_OMIT}, {now.tv_sec + time_t(seconds), now.tv_nsec}};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

void showMessages() {
    std::fprintf(stderr, "messages: %s\n", qPrintable(test::messages().texts().join(u'|')));
}

bool linkToNull(const QString& path) {
    return QFile::link(QStringLiteral("/dev/null"), path);
}

} // namespace

// A file written just now whose time may not be set back is read by each
// reader as it stands, once: page 1 proved without a stamp, what a
// compaction leaves out counted, every page accounted for, and the file
// never remembered as checked, so that whoever reads it next proves it again.
TEST(FolderStates, AFileWhoseTimeCannotBeSetIsJudgedAsItIsAndNotRemembered) {
    test::TempProgramFolder folder(false);
    schoolWithClasses();
    const QString database = ProgramFolder::database();
    ASSERT_TRUE(changedIn(database, 0));
    test::RefuseFileTimes([](const char*) { return true; });
    const FirstPage first = CheckFirstPage(database, DatabaseKey());
    EXPECT_FALSE(first.stamp.has_value());
    ASSERT_TRUE(first.cipher.has_value());
    const UnusedParts parts = NoteUnusedParts(database, first);
    EXPECT_EQ(parts.pages, QFileInfo(database).size() / first.pageSize);
    EXPECT_EQ(parts.unprovedFreePages, 0);
    EXPECT_EQ(parts.trailingBytes, 0);
    EXPECT_EQ(StoredContentProblem(database, *first.cipher), QString());
    EXPECT_FALSE(IsContentChecked(database));
    test::RefuseFileTimes({});
}

// main.mdb changed a moment ago or stamped ahead of the clock, where the
// program may not set its time back: the start goes on.  Where only main.mdb
// refuses (another account's file, an immutable one) its compacted copy takes
// its place; where every file refuses (the file system's doing) no copy can
// be held to its check until it takes main.mdb's place, so the start says it
// could not compact and goes on with main.mdb as it was.
TEST(FolderStates, AStartGoesOnWhereMainsTimeCannotBeSet) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        const char* name;
        qint64 secondsAhead;
    } times[] = {{"changed now", 0}, {"5 minutes ahead", 5 * 60}, {"3 hours ahead", 3 * 3600}};
    for (const auto& time : times) {
        for (const bool everyFile : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << time.name << (everyFile ? ", no file's time" : ", main.mdb's time"));
            EXPECT_EXIT(
                {
                    ::alarm(kSecondsAtMost);
                    test::TempProgramFolder folder(false);
                    schoolWithClasses();
                    const QString database = ProgramFolder::database();
                    if (!changedIn(database, time.secondsAhead))
                        folder.exitProcess(10);
                    const QByteArray before = readFile(database);
                    const ino_t inode = test::inodeOf(database);
                    test::RefuseFileTimes([everyFile](const char* path) {
                        return everyFile || QFileInfo(QFile::decodeName(path)).fileName() ==
                                                QLatin1String("main.mdb");
                    });
                    test::messages().clear();
                    const bool started = RunStartupSteps([](const QString&) {});
                    CloseDatabase();
                    test::RefuseFileTimes({});
                    showMessages();
                    const QStringList expected =
                        everyFile
                            ? QStringList{QStringLiteral(
                                  "The database could not be compacted: the copy did not pass "
                                  "its check: its time could not be set, by which a change after "
                                  "its check is seen.\r\nThe program starts with the database as "
                                  "it was.")}
                            : QStringList{};
                    if (!started || test::messages().texts() != expected)
                        folder.exitProcess(1);
                    const bool compacted = test::inodeOf(database) != inode;
                    if (compacted == everyFile || (everyFile && readFile(database) != before))
                        folder.exitProcess(2);
                    if (classesIn(database) != kClasses ||
                        !QDir(folder.path()).entryList({QStringLiteral("ComTemp*")}).isEmpty())
                        folder.exitProcess(3);
                    folder.exitProcess(0);
                },
                ::testing::ExitedWithCode(0), "");
        }
    }
}

// What is no file where main.mdb belongs is told by its kind, with what to do
// about it and nothing of the disk or of a backup; the start ends there and
// leaves it as it is.
TEST(FolderStates, MainThatIsNoFileIsToldByItsKind) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        const char* kind;
        bool (*make)(const QString&);
        mode_t type;
    } cases[] = {
        {"a named pipe (FIFO)", test::MakeFifo, S_IFIFO},
        {"a socket", test::BindSocket, S_IFSOCK},
        {"a character device", linkToNull, S_IFCHR},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EXIT(
            {
                ::alarm(kSecondsAtMost);
                test::TempProgramFolder folder(false);
                const QString database = ProgramFolder::database();
                if (!QFile::remove(database) || !c.make(database))
                    folder.exitProcess(10);
                test::messages().clear();
                const bool started = RunStartupSteps([](const QString&) {});
                CloseDatabase();
                showMessages();
                const QStringList expected{
                    QStringLiteral("\"%1\" is %2, not a file. Check that it is a file and that "
                                   "your user account may read it, then try again.")
                        .arg(c.type == S_IFCHR ? QStringLiteral("/dev/null") : database,
                             QLatin1String(c.kind))};
                if (started || test::messages().texts() != expected)
                    folder.exitProcess(1);
                folder.exitProcess((test::statOf(database).st_mode & S_IFMT) == c.type ? 0 : 2);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

// A named pipe beside a sound main.mdb where a journal of it or the
// compaction's copy belongs holds nothing of the school's: it is removed, the
// log says what it was, and the start goes on as it would without it.
TEST(FolderStates, APipeWhereAJournalOrTheCopyBelongsIsRemoved) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const char* name : {"main.mdb-journal", "main.mdb-wal", "ComTemp.mdb"}) {
        SCOPED_TRACE(name);
        EXPECT_EXIT(
            {
                ::alarm(kSecondsAtMost);
                test::TempProgramFolder folder(false);
                schoolWithClasses();
                const QString pipe = folder.file(QLatin1String(name));
                if (!test::MakeFifo(pipe))
                    folder.exitProcess(10);
                test::messages().clear();
                const bool started = RunStartupSteps([](const QString&) {});
                CloseDatabase();
                showMessages();
                if (!started || !test::messages().texts().isEmpty())
                    folder.exitProcess(1);
                if (QFileInfo::exists(pipe) || test::statOf(pipe).st_mode != 0)
                    folder.exitProcess(2);
                const QString told =
                    QStringLiteral("\"%1\" is a named pipe (FIFO), not a file: it holds nothing "
                                   "of the database and was removed.")
                        .arg(pipe);
                if (!QString::fromUtf8(readFile(Log::path())).contains(told))
                    folder.exitProcess(3);
                folder.exitProcess(classesIn(ProgramFolder::database()) == kClasses ? 0 : 4);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

// main.mdb a link to the school's file in another folder: the engine keeps
// that file's journal beside it, so a pipe named as a journal beside the link
// is no journal of the school's and is left alone, and one beside the file is
// removed as beside a plain main.mdb.  Either way the start goes on.
TEST(FolderStates, APipeBesideALinkedMainIsJudgedWhereTheEngineKeepsItsJournal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* pipe; // in the program folder
        bool removed;
    };
    const Case cases[] = {{"main.mdb-journal", false},
                          {"main.mdb-wal", false},
                          {"store/school.mdb-journal", true},
                          {"store/school.mdb-wal", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pipe);
        EXPECT_EXIT(
            {
                ::alarm(kSecondsAtMost);
                test::TempProgramFolder folder(false);
                schoolWithClasses();
                QDir(folder.path()).mkdir(QStringLiteral("store"));
                const QString database = ProgramFolder::database();
                const QString file = folder.file(QStringLiteral("store/school.mdb"));
                const QString pipe = folder.file(QLatin1String(c.pipe));
                if (!QFile::rename(database, file) ||
                    ::symlink("store/school.mdb", QFile::encodeName(database).constData()) != 0 ||
                    !test::MakeFifo(pipe))
                    folder.exitProcess(10);
                test::messages().clear();
                const bool started = RunStartupSteps([](const QString&) {});
                // The engine writes its journal beside the file, not the link.
                DbConnection().exec(QStringLiteral("INSERT INTO lClass (lLevel) VALUES ('More')"));
                CloseDatabase();
                showMessages();
                if (!started || !test::messages().texts().isEmpty())
                    folder.exitProcess(1);
                if (QFileInfo::exists(pipe) == c.removed ||
                    (!c.removed && !S_ISFIFO(test::statOf(pipe).st_mode)))
                    folder.exitProcess(2);
                folder.exitProcess(classesIn(database) == kClasses + 1 ? 0 : 3);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

// A named pipe where a report template belongs is not written over: the start
// lists it among the templates it skipped, by its kind, and goes on.
TEST(FolderStates, APipeWhereATemplateBelongsIsSkippedByItsKind) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ::alarm(kSecondsAtMost);
            test::TempProgramFolder folder(false);
            schoolWithClasses();
            QString name;
            QString file;
            {
                Connection connection;
                connection.open(ProgramFolder::database(), DatabaseKey());
                Statement first = connection.prepare(QStringLiteral(
                    "SELECT name, file_name FROM rpt WHERE \"default\" = 1 ORDER BY rptid"));
                if (!first.step())
                    folder.exitProcess(10);
                name = first.value(0).toString();
                file =
                    ProgramFolder::file(ReportControl::knownReportFile(first.value(1).toString()));
            }
            if (!test::MakeFifo(file))
                folder.exitProcess(11);
            test::messages().clear();
            const bool started = RunStartupSteps([](const QString&) {});
            CloseDatabase();
            showMessages();
            const QStringList expected{
                QStringLiteral("Some default report templates were skipped and not written:\r\n"
                               "\"%1\": \"%2\" is a named pipe (FIFO), not a file.")
                    .arg(name, file)};
            if (!started || test::messages().texts() != expected)
                folder.exitProcess(1);
            folder.exitProcess((test::statOf(file).st_mode & S_IFMT) == S_IFIFO ? 0 : 2);
        },
        ::testing::ExitedWithCode(0), "");
}

// Named pipes where the log, the missing-picture file and a template to
// print belong: the start goes on, the log's entries go elsewhere, the
// picture is the program's own, and printing says what the template is.
TEST(FolderStates, PipesWhereTheLogThePictureOrAPrintedTemplateBelongHoldNothingUp) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ::alarm(kSecondsAtMost);
            test::TempProgramFolder folder(false);
            schoolWithClasses();
            if (!test::MakeFifo(Log::path()) ||
                !test::MakeFifo(ProgramFolder::file(QStringLiteral("np"))))
                folder.exitProcess(10);
            test::messages().clear();
            const bool started = RunStartupSteps([](const QString&) {});
            showMessages();
            if (!started || !test::messages().texts().isEmpty())
                folder.exitProcess(1);
            Log::write(QStringLiteral("an entry with nowhere to go"));
            if (MissingPictureBytes() != NoPicturePng())
                folder.exitProcess(2);
            const QString receipt = ProgramFolder::file(QStringLiteral("receipt.rpt"));
            if (!QFile::remove(receipt) || !test::MakeFifo(receipt))
                folder.exitProcess(11);
            ReportControl control(QStringLiteral("CR1"));
            control.setReportFile(receipt);
            test::messages().clear();
            const bool printed = control.run();
            CloseDatabase();
            showMessages();
            const QStringList expected{
                QStringLiteral("receipt.rpt cannot be printed. \"%1\" is a named pipe (FIFO), not "
                               "a file.")
                    .arg(receipt)};
            folder.exitProcess(!printed && test::messages().texts() == expected ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
}
