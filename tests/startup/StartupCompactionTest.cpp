// The compaction of a start: what becomes of the start when it fails, short
// of memory or otherwise, and of the copies interrupted compactions kept.
// Short of memory, the start ends or goes on: it never hangs.
#include "CraftedPages.h"
#include "ScriptedServices.h"
#include "TempProgramFolder.h"
#include "TestFiles.h"
#include "app/Shell.h"
#include "app/SplashWindow.h"
#include "app/Startup.h"
#include "core/AddressSpace.h"
#include "core/DbError.h"
#include "core/FileReplace.h"
#include "core/Log.h"
#include "core/ProgramFolder.h"
#include "db/Compaction.h"
#include "db/Database.h"
#include "db/LeftoverFiles.h"
#include "setup/BackupRestore.h"
#include "storage/FileRefusals.h"
#include "storage/FirstPage.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace qm;

namespace {

const QString kFailed = QStringLiteral("The database could not be compacted: ");
const QString kGoesOn = QStringLiteral("The program starts with the database as it was.");

class FaultScope {
public:
    explicit FaultScope(CompactionFault fault) : m_before(SetCompactionFault(std::move(fault))) {}
    ~FaultScope() { SetCompactionFault(std::move(m_before)); }

private:
    CompactionFault m_before;
};

// Fills the database with rows that a compaction must keep: a few megabytes.
void fill() {
    DbConnection().exec(QStringLiteral(
        "INSERT INTO Bank (bank_name, address) SELECT 'Filler ' || n, hex(randomblob(3000)) "
        "FROM (WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < 1500) "
        "SELECT n FROM c)"));
    DbConnection().exec(QStringLiteral("DELETE FROM Bank WHERE id % 4 = 0"));
}

qint64 bankRows() {
    return DbConnection().scalar(QStringLiteral("SELECT count(*) FROM Bank")).toLongLong();
}

// The bytes of address space this process has mapped.
rlim_t mappedBytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmSize:"))
            return rlim_t(line.mid(7).trimmed().split(' ').first().toULongLong()) * 1024;
    }
    return 0;
}

// A child process that hangs is ended by this alarm, which fails its case.
constexpr unsigned kChildSeconds = 60;

// Lets this process map only `spareBytes` more than it maps now.
void limitAddressSpace(rlim_t spareBytes) {
    struct rlimit limit {};
    getrlimit(RLIMIT_AS, &limit);
    limit.rlim_cur = mappedBytes() + spareBytes;
    setrlimit(RLIMIT_AS, &limit);
}

void liftAddressSpaceLimit() {
    struct rlimit limit {};
    getrlimit(RLIMIT_AS, &limit);
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_AS, &limit);
}

// The copies kept aside beside main.mdb by interrupted compactions.
QStringList keptCopies(const test::TempProgramFolder& folder) {
    return QDir(folder.path())
        .entryList({KeptCompactionCopyStem() + QStringLiteral("-*")}, QDir::Files);
}

// A file replaced by a rename is another file: another inode.

// A start in a child process, which `fault` is to kill part-way; true when
// it did.
bool startKilled(const CompactionFault& fault) {
    const pid_t child = ::fork();
    if (child == 0) {
        SetCompactionFault(fault);
        RunStartupSteps([](const QString&) {});
        std::_Exit(1);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

class ProbeScope {
public:
    explicit ProbeScope(FreeSpaceProbe probe) : m_previous(SetFreeSpaceProbe(std::move(probe))) {}
    ~ProbeScope() { SetFreeSpaceProbe(std::move(m_previous)); }

private:
    FreeSpaceProbe m_previous;
};

} // namespace

// A start proves page 1 of each file once: main.mdb before it is compacted,
// the copy once it is written, and the open after it takes the copy's
// proof.  Nor does that open read the file again to check its content, which
// the compaction accounted for or, where there was none, the start's judge.
TEST(StartupCompaction, EachFileIsProvedOnceAndACheckedCopyIsNotReadAgain) {
    struct Case {
        const char* name;
        bool fast;     // the second engine's way, else the export
        bool compacts; // else there is no room for the copy
    };
    const Case cases[] = {
        {"the second engine's copy", true, true},
        {"the export", false, true},
        {"no room to compact", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool fastBefore = SetFastCompaction(c.fast);
        const ProbeScope room([&](const QString&) -> qint64 { return c.compacts ? -1 : 0; });
        for (const bool whole : {true, false}) {
            SCOPED_TRACE(whole ? "the whole start" : "the compaction, then the open");
            test::TempProgramFolder folder;
            fill();
            CloseDatabase();
            test::messages().clear();
            const test::FirstPageProofs proofs;
            if (whole) {
                ASSERT_TRUE(RunStartupSteps([](const QString&) {}));
            } else {
                FirstPage proved;
                const qint64 before = test::bytesReadSoFar();
                EXPECT_EQ(CompactAtStartup({}, {}, &proved), c.compacts);
                const qint64 compacted = test::bytesReadSoFar();
                OpenDatabase(proved);
                const qint64 opened = test::bytesReadSoFar();
                const qint64 size = QFileInfo(ProgramFolder::database()).size();
                ASSERT_GE(before, 0);
                // The open reads what it needs, not the file again; the
                // content is checked whole before it, where no compaction
                // accounted for it.
                EXPECT_LT(opened - compacted, size / 4);
                if (!c.compacts) {
                    EXPECT_GE(compacted - before, size / 2);
                }
            }
            CloseDatabase();
            EXPECT_EQ(proofs.counts().value(QStringLiteral("main.mdb")), 1) << proofs.said();
            int copies = 0;
            for (auto at = proofs.counts().begin(); at != proofs.counts().end(); ++at) {
                if (at.key() == QLatin1String("main.mdb"))
                    continue;
                EXPECT_TRUE(at.key().startsWith(QLatin1String("ComTemp"))) << proofs.said();
                copies += at.value();
            }
            EXPECT_EQ(copies, c.compacts ? 1 : 0) << proofs.said();
        }
        SetFastCompaction(fastBefore);
    }
}

TEST(StartupCompaction, AFailedCompactionIsToldAsItsOwnAndTheStartGoesOn) {
    for (const bool afterRestore : {false, true}) {
        SCOPED_TRACE(afterRestore ? "the first start after a restore" : "a start");
        test::TempProgramFolder folder;
        fill();
        const qint64 rows = bankRows();
        CloseDatabase();
        if (afterRestore) {
            ASSERT_TRUE(QFile::copy(ProgramFolder::database(), DatabaseBeforeRestore()));
        }
        const QByteArray before = test::readFile(ProgramFolder::database());
        // Either way's copy fails to be written, as an I/O error would fail it.
        const FaultScope fault([](CompactionStep step, const QString&) {
            if (step == CompactionStep::WriteCopy || step == CompactionStep::Export)
                throw FileWriteError(EIO, QStringLiteral("\"ComTemp.mdb\" could not be written"));
        });
        test::messages().clear();
        ASSERT_TRUE(RunStartupSteps([](const QString&) {}));
        const QStringList shown = test::messages().texts();
        ASSERT_EQ(shown.size(), 1) << shown.join(u'|').toStdString();
        EXPECT_TRUE(shown.first().startsWith(kFailed)) << shown.first().toStdString();
        EXPECT_TRUE(shown.first().endsWith(kGoesOn));
        EXPECT_FALSE(shown.first().contains(QStringLiteral("ComTemp")));
        EXPECT_FALSE(shown.first().contains(QStringLiteral("restore")));
        EXPECT_EQ(bankRows(), rows);
        CloseDatabase();
        EXPECT_EQ(test::readFile(ProgramFolder::database()), before);
        EXPECT_FALSE(QFile::exists(ProgramFolder::compactionTarget()));
        test::messages().clear();
    }
}

// A start in a process whose address space leaves too little for the
// second engine's way: it goes on, compacted by the export or not at all,
// with main.mdb whole.
// Short of address space a way that cannot have its memory is not tried: the
// start goes on, compacted by the export when there is room for it alone, or
// not compacted, with main.mdb whole either way.
TEST(StartupCompaction, AStartShortOfMemoryGoesOnWithTheDatabaseWhole) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        rlim_t spareMiB;
        bool compacted;
    };
    for (const Case& row : {Case{6, false}, Case{24, false}, Case{48, false}, Case{288, true}}) {
        SCOPED_TRACE(testing::Message() << row.spareMiB << " MiB to spare");
        EXPECT_EXIT(
            {
                test::TempProgramFolder folder;
                fill();
                const qint64 rows = bankRows();
                CloseDatabase();
                const qint64 bytesBefore = QFileInfo(ProgramFolder::database()).size();
                struct rlimit limit {};
                getrlimit(RLIMIT_AS, &limit);
                const rlim_t hard = limit.rlim_max;
                limit.rlim_cur = mappedBytes() + (row.spareMiB << 20);
                setrlimit(RLIMIT_AS, &limit);
                const bool started = RunStartupSteps([](const QString&) {});
                limit.rlim_cur = hard;
                setrlimit(RLIMIT_AS, &limit);
                if (!started)
                    folder.exitProcess(2);
                const bool whole =
                    bankRows() == rows &&
                    DbConnection().scalar(QStringLiteral("PRAGMA integrity_check")).toString() ==
                        QLatin1String("ok");
                if (!whole || QFile::exists(ProgramFolder::compactionTarget()))
                    folder.exitProcess(1);
                const bool compacted = QFileInfo(ProgramFolder::database()).size() < bytesBefore;
                if (compacted != row.compacted)
                    folder.exitProcess(3);
                // The second engine's way is tried only with room for it:
                // where it is, it does not fail for want of memory.  (The
                // arenas of threads ended before are its own to take again.)
                QFile log(Log::path());
                const bool fastFailed =
                    log.open(QIODevice::ReadOnly) &&
                    log.readAll().contains("The compaction's copy by the second engine failed");
                folder.exitProcess(fastFailed ? 4 : 0);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

// Each interrupted compaction's copy is kept until a start has proved
// main.mdb whole: the latest may be the partial one.
TEST(StartupCompaction, KeptCopiesStayUntilAStartFindsMainWhole) {
    test::TempProgramFolder folder;
    CloseDatabase();
    const QString copy = ProgramFolder::compactionTarget();
    // Two interrupted compactions in turn, each leaving a whole copy.
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(QFile::copy(ProgramFolder::database(), copy));
        PrepareDatabaseFiles();
        EXPECT_EQ(keptCopies(folder).size(), i + 1) << keptCopies(folder).join(u' ').toStdString();
    }
    test::messages().clear();
    ASSERT_TRUE(CompactAtStartup());
    EXPECT_TRUE(keptCopies(folder).isEmpty()) << "main.mdb is a checked copy now";
    test::messages().clear();
}

// The kills of a sequence: a start killed at its second rename (its checked
// copy whole beside main.mdb), the next killed while the export wrote its
// copy, then main.mdb damaged on the disk.  The starts after them refuse
// main.mdb and keep the whole copy, naming it before the advice to restore a
// backup, which it may be newer than; the partial one is never taken for a
// copy.
TEST(StartupCompaction, AKillSequenceNeverCostsTheWholeKeptCopy) {
    test::TempProgramFolder folder;
    fill();
    CloseDatabase();
    const QString database = ProgramFolder::database();
    const QString copy = ProgramFolder::compactionTarget();
    // What the first start left: its checked copy, not yet renamed over main.mdb.
    CompactDatabase(database, copy, DatabaseKey());
    const QByteArray whole = test::readFile(copy);

    const bool fastBefore = SetFastCompaction(false);
    const bool killed = startKilled([](CompactionStep step, const QString& written) {
        if (step != CompactionStep::CheckCopy)
            return;
        // Part of the copy on the disk when the power went.
        ::truncate(QFile::encodeName(written).constData(), QFileInfo(written).size() / 3);
        ::raise(SIGKILL);
    });
    SetFastCompaction(fastBefore);
    ASSERT_TRUE(killed);
    EXPECT_FALSE(QFile::exists(copy)) << "the export names its copy only once it is proved";
    ASSERT_EQ(keptCopies(folder).size(), 1);
    const QString kept = folder.file(keptCopies(folder).first());
    EXPECT_EQ(test::readFile(kept), whole);
    EXPECT_EQ(QDir(folder.path()).entryList({QStringLiteral("ComTemp.mdb.*")}).size(), 1)
        << "the partial copy, under its temporary name";

    test::damagePage(database, 2);
    const QByteArray damaged = test::readFile(database);
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(testing::Message() << "start " << start + 1 << " after the damage");
        test::messages().clear();
        EXPECT_FALSE(RunStartupSteps([](const QString&) {}));
        CloseDatabase();
        EXPECT_EQ(test::messages().texts(),
                  QStringList{DamagedPageMessage(database, 2) +
                              QStringLiteral("\r\nA copy of the database that an interrupted "
                                             "compaction kept lies beside it, as \"%1\": it may "
                                             "hold work newer than the latest backup. To start "
                                             "with it, move main.mdb out of the program's folder "
                                             "and name the copy main.mdb; the program checks it "
                                             "as it checks main.mdb.\r\nOtherwise, restore the "
                                             "latest backup: move main.mdb out of the program's "
                                             "folder (\"%2\") and start the program again; it "
                                             "then offers to restore a backup.")
                                  .arg(QDir::toNativeSeparators(kept),
                                       QDir::toNativeSeparators(folder.path()))});
        EXPECT_EQ(test::readFile(database), damaged);
        EXPECT_EQ(keptCopies(folder), QStringList{QFileInfo(kept).fileName()});
        EXPECT_EQ(test::readFile(kept), whole);
        EXPECT_TRUE(QDir(folder.path()).entryList({QStringLiteral("ComTemp.mdb*")}).isEmpty())
            << "the partial copy is a leftover, removed";
    }
    EXPECT_TRUE(IsCompleteDatabase(kept, DatabaseKey()));
    test::messages().clear();
}

// With main.mdb missing and ComTemp.mdb unreadable, a new database is
// installed: the copy, and any copy an earlier start kept, may be all that
// is left of the school, and no later start removes them (each of which
// compacts the new database).
TEST(StartupCompaction, CopiesKeptWhileMainWasMissingOutliveEveryLaterStart) {
    for (const bool keptBefore : {false, true}) {
        SCOPED_TRACE(keptBefore ? "and a copy an earlier start kept" : "alone");
        test::TempProgramFolder folder;
        fill();
        CloseDatabase();
        const QString database = ProgramFolder::database();
        const QByteArray school = test::readFile(database);
        if (keptBefore)
            test::writeFile(folder.file(QStringLiteral("ComTemp-kept-20240101-120000.mdb")),
                            school);
        QFile::remove(database);
        const QByteArray unread(8192, 'z');
        test::writeFile(ProgramFolder::compactionTarget(), unread);
        test::messages().clear();

        ASSERT_TRUE(RunStartupSteps([](const QString&) {}));
        CloseDatabase();
        const QStringList forGood =
            QDir(folder.path())
                .entryList({MissingDatabaseCopyStem() + QStringLiteral("-*")}, QDir::Files);
        ASSERT_EQ(forGood.size(), keptBefore ? 2 : 1) << forGood.join(u' ').toStdString();
        QString unreadPath, schoolPath;
        for (const QString& name : forGood)
            (test::readFile(folder.file(name)) == unread ? unreadPath : schoolPath) =
                folder.file(name);
        ASSERT_FALSE(unreadPath.isEmpty());
        QString said = QStringLiteral("The database main.mdb is missing, and the copy ComTemp.mdb "
                                      "beside it does not open as a database of this program."
                                      "\r\nThe copy was kept as \"%1\"; a new database is "
                                      "installed.")
                           .arg(QDir::toNativeSeparators(unreadPath));
        said += keptBefore ? QStringLiteral("\r\nThe copy of the database an earlier start kept "
                                            "is now kept as \"%1\".\r\nThe program never removes "
                                            "the kept copies: they may be all that is left of "
                                            "the school's data.")
                                 .arg(QDir::toNativeSeparators(schoolPath))
                           : QStringLiteral("\r\nThe program never removes the kept copy: it may "
                                            "be all that is left of the school's data.");
        EXPECT_EQ(test::messages().texts(), QStringList{said});

        for (int start = 0; start < 2; ++start) {
            SCOPED_TRACE(testing::Message() << "later start " << start + 1);
            const ino_t inode = test::inodeOf(database);
            test::messages().clear();
            ASSERT_TRUE(RunStartupSteps([](const QString&) {}));
            CloseDatabase();
            EXPECT_NE(test::inodeOf(database), inode) << "the start compacted main.mdb";
            EXPECT_TRUE(test::messages().texts().isEmpty());
            EXPECT_EQ(test::readFile(unreadPath), unread);
            if (keptBefore) {
                EXPECT_EQ(test::readFile(schoolPath), school);
            }
        }
        test::messages().clear();
    }
}

TEST(StartupCompaction, TheDatabaseKeepsItsOwnerAndMode) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root may give a file to another account";
    for (const bool fast : {true, false}) {
        SCOPED_TRACE(fast ? "by the second engine" : "by the export");
        const bool before = SetFastCompaction(fast);
        test::TempProgramFolder folder(false);
        const QByteArray path = QFile::encodeName(ProgramFolder::database());
        ASSERT_EQ(::chown(path.constData(), 4321, 4322), 0);
        ASSERT_EQ(::chmod(path.constData(), 0640), 0);
        ASSERT_TRUE(CompactAtStartup());
        struct stat info {};
        ASSERT_EQ(::stat(path.constData(), &info), 0);
        EXPECT_EQ(info.st_uid, 4321u);
        EXPECT_EQ(info.st_gid, 4322u);
        EXPECT_EQ(info.st_mode & 07777, 0640u);
        SetFastCompaction(before);
    }
}

// Records each message with the top-level windows there were, and the
// address space left, as it came.
class WindowsAtMessages final : public MessageSink {
public:
    MessageAnswer show(const MessageRequest& request) override {
        windows << QApplication::topLevelWidgets().size();
        left << AddressSpaceLeft();
        return test::messages().show(request);
    }
    QList<qsizetype> windows;
    QList<qint64> left;
};

// A window needs threads the system may refuse: the painter's (Qt's thread
// pool), and on a real display the D-Bus connection that Qt's accessibility
// bridge opens with the first widget's text, which Qt waits on for ever.  So
// the shell's start has them and the start's own threads before any window,
// a message box included: short of them, or of room for the start, it
// refuses in so many words, in the room set aside for the message, with
// main.mdb untouched; with them it goes on.
TEST(StartupCompaction, AStartShortOfMemoryRefusesBeforeAnyWindowNeverHangs) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* name;
        rlim_t spareBytes;
        bool windowsPrepared;
        bool starts;
    };
    // The message's room, the D-Bus thread's default stack and the
    // painter's two of half a megabyte.
    const rlim_t windows =
        rlim_t(kMemoryMessageBytes) + DefaultThreadStackBytes() + (rlim_t(1536) << 10);
    const Case cases[] = {
        {"not even the message's room", rlim_t(256) << 10, false, false},
        {"the message's room alone", rlim_t(kMemoryMessageBytes) + (rlim_t(256) << 10), false,
         false},
        {"the windows but no room for the start", windows + (rlim_t(2) << 20), true, false},
        {"every thread and room", windows + (rlim_t(40) << 20), true, true},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EXIT(
            {
                alarm(kChildSeconds);
                ShareOneMallocArena(); // as the program does
                test::TempProgramFolder folder(false);
                const QByteArray before = test::readFile(ProgramFolder::database());
                WindowsAtMessages sink;
                Messages::setSink(&sink);
                test::messages().clear();
                bool started = false;
                bool splashShown = false;
                {
                    Shell shell;
                    limitAddressSpace(row.spareBytes);
                    started = shell.start();
                    liftAddressSpaceLimit();
                    splashShown = shell.splash() != nullptr && shell.splash()->isVisible();
                }
                if (PrepareWindows() != row.windowsPrepared)
                    folder.exitProcess(1);
                const QStringList shown = test::messages().texts();
                // Whether the compaction had its memory is the compaction's to say.
                if (row.starts)
                    folder.exitProcess(
                        started && splashShown && !shown.contains(NotEnoughMemoryToStart()) ? 0
                                                                                            : 2);
                if (started || splashShown || shown != QStringList{NotEnoughMemoryToStart()})
                    folder.exitProcess(3);
                if (sink.windows != QList<qsizetype>{0} ||
                    !QApplication::topLevelWidgets().isEmpty())
                    folder.exitProcess(4);
                // The room set aside for it, less the log line's buffer.
                if (row.windowsPrepared &&
                    sink.left.first() < kMemoryMessageBytes - (qint64(256) << 10))
                    folder.exitProcess(5);
                folder.exitProcess(test::readFile(ProgramFolder::database()) == before ? 0 : 6);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

// The copy an interrupted compaction left, kept and named by a start, is
// still there after it; the next start that compacts main.mdb removes it,
// one whose compaction fails does not.
TEST(StartupCompaction, AKeptCopyOutlivesTheStartThatNamesIt) {
    for (const bool nextCompacts : {true, false}) {
        SCOPED_TRACE(nextCompacts ? "the next start compacts"
                                  : "the next start's compaction fails");
        test::TempProgramFolder folder;
        CloseDatabase();
        ASSERT_TRUE(QFile::copy(ProgramFolder::database(), ProgramFolder::compactionTarget()));
        const QByteArray copyBytes = test::readFile(ProgramFolder::compactionTarget());
        const auto kept = [&] {
            return QDir(folder.path())
                .entryList({KeptCompactionCopyStem() + QStringLiteral("-*")}, QDir::Files);
        };
        test::messages().clear();
        ASSERT_TRUE(RunStartupSteps([](const QString&) {}));
        CloseDatabase();
        ASSERT_EQ(kept().size(), 1);
        const QString keptPath = folder.file(kept().first());
        EXPECT_EQ(test::readFile(keptPath), copyBytes);
        EXPECT_EQ(test::messages().texts(),
                  QStringList{
                      QStringLiteral("A copy of the database (ComTemp.mdb) left by an interrupted "
                                     "compaction was kept as \"%1\"; the program goes on with "
                                     "main.mdb.\r\nThe kept copy is removed at a later start, once "
                                     "main.mdb is compacted and found whole.")
                          .arg(QDir::toNativeSeparators(keptPath))});

        test::messages().clear();
        const FaultScope fault([&](CompactionStep step, const QString&) {
            if (!nextCompacts &&
                (step == CompactionStep::WriteCopy || step == CompactionStep::Export))
                throw FileWriteError(EIO, QStringLiteral("\"ComTemp.mdb\" could not be written"));
        });
        ASSERT_TRUE(RunStartupSteps([](const QString&) {}));
        CloseDatabase();
        EXPECT_EQ(QFile::exists(keptPath), !nextCompacts);
        test::messages().clear();
    }
}

// The second engine's way failing short of memory once it has run: its
// threads' memory is the export's to use, which compacts the database, and
// the log tells the failure in one sentence.
TEST(StartupCompaction, AFastWayOutOfMemoryLeavesItsRoomToTheExport) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            alarm(kChildSeconds);
            ShareOneMallocArena(); // as the program does
            test::TempProgramFolder folder;
            fill();
            const qint64 rows = bankRows();
            CloseDatabase();
            const qint64 bytesBefore = QFileInfo(ProgramFolder::database()).size();
            std::atomic<bool> failed{false};
            const FaultScope fault([&](CompactionStep step, const QString&) {
                if (step == CompactionStep::CheckCopy && !failed.exchange(true))
                    throw DbError(SQLITE_NOMEM,
                                  QStringLiteral("The database could not be copied: out of "
                                                 "memory."));
            });
            test::messages().clear();
            // Room for the second engine's way with an arena for each thread.
            limitAddressSpace(rlim_t(440) << 20);
            const bool started = RunStartupSteps([](const QString&) {});
            liftAddressSpaceLimit();
            if (!started || !failed || !test::messages().texts().isEmpty())
                folder.exitProcess(1);
            if (bankRows() != rows || QFileInfo(ProgramFolder::database()).size() >= bytesBefore)
                folder.exitProcess(2);
            QFile log(Log::path());
            if (!log.open(QIODevice::ReadOnly) ||
                !log.readAll().contains(
                    "The compaction's copy by the second engine failed: the database could not "
                    "be copied: out of memory. The encrypted engine exports the database "
                    "instead.\n"))
                folder.exitProcess(3);
            folder.exitProcess(0);
        },
        ::testing::ExitedWithCode(0), "");
}
