/*
 * Tests the backup and restore of the program's database. MakeBackup writes an encoded copy, named
 * by the day, into a folder. RestoreDatabase decodes a copy back over main.mdb. BackupWindow,
 * RestoreWindow and FolderChooserWindow drive both through clicks, with folder and file choices
 * queued through test::files(). Every fixture test runs with Clock fixed to kDay and with message
 * boxes captured in test::messages(), so the backup's name and each box's text can be compared
 * exactly. Failures are brought about by damaged backup files, file size limits, folders and
 * pipes, a small mounted disk, or a RestoreFault hook fired at one RestoreStep. After each failure
 * the tests check that main.mdb is byte for byte as it was, is still open, and has nothing left
 * beside it.
 */
#include "setup/BackupRestore.h"

#include "CraftedPages.h"
#include "FileSizeLimit.h"
#include "NotFiles.h"
#include "ScriptedServices.h"
#include "SmallDisk.h"
#include "TempProgramFolder.h"
#include "TestFiles.h"
#include "UiTestUtil.h"
#include "core/Clock.h"
#include "core/DbError.h"
#include "core/ProgramFolder.h"
#include "db/Connection.h"
#include "db/Database.h"
#include "setup/BackupWindows.h"
#include "setup/Huffman.h"
#include "ui/RememberedFolders.h"
#include "ui/StyledButton.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <new>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace qm {
namespace {

using test::readFile;
using test::writeFile;

// Goes through the shared connection. Tests read this count to tell the backed-up main.mdb from
// one changed after the backup.
qint64 sessionCount() {
    return DbConnection().scalar(QStringLiteral("SELECT COUNT(*) FROM tblsession")).toLongLong();
}

// The name is bound as a parameter, so text such as "1 OR 1" is stored as it stands. Each call
// leaves main.mdb different from any backup made before it.
void addSession(const QString& name) {
    DbConnection().exec(QStringLiteral("INSERT INTO tblsession (sessionName) VALUES (?)"), {name});
}

// SetUp fixes today to this day, which is why MakeBackup names its file kBackupName: day, then
// month, then year, with no leading zeros.
const QDate kDay(2010, 1, 5);
const QString kBackupName = QStringLiteral("Backup5-1-2010.qbk");

// Gives each test a program folder, a temporary folder for backups, and one coder for both
// encoding and decoding.
class BackupRestoreTest : public ::testing::Test {
protected:
    // Today is fixed before anything can make a backup. Boxes left by an earlier test are dropped,
    // so texts() holds only this test's boxes. The test stops if the temporary backup folder could
    // not be made.
    void SetUp() override {
        Clock::setToday(kDay);
        test::messages().clear();
        ASSERT_TRUE(backups.isValid());
    }
    // An empty date gives today back to the system, so later tests in the same process are not
    // held to kDay.
    void TearDown() override { Clock::setToday({}); }

    // The file MakeBackup writes on kDay when it is given backups.path().
    QString backupFile() const { return backups.filePath(kBackupName); }

    test::TempProgramFolder program;
    QTemporaryDir backups;
    // Encodes inside MakeBackup. Tests also call its DecodeByte directly to compare a backup with
    // main.mdb.
    clsHuffman coder;
};

// The cases cover a trailing slash in the folder, which is not doubled, and the root folder "/",
// which gives "/Backup10-10-2011.qbk".
TEST(BackupFileNameTest, DayMonthYearWithoutLeadingZeros) {
    struct Case {
        QString folder;
        QDate day;
        QString expected;
    };
    const Case cases[] = {
        {"/safe", {2009, 12, 31}, "/safe/Backup31-12-2009.qbk"},
        {"/safe", {2010, 3, 9}, "/safe/Backup9-3-2010.qbk"},
        {"/safe/", {2010, 1, 5}, "/safe/Backup5-1-2010.qbk"},
        {"/", {2011, 10, 10}, "/Backup10-10-2011.qbk"},
    };
    // The day is printed with each failure, so the failing case can be seen.
    for (const Case& c : cases)
        EXPECT_EQ(BackupFileName(c.folder, c.day), c.expected) << c.day.toString().toStdString();
}

// Worked trace: the backup holds one session, "2010". "2011" is added afterwards. The restore must
// bring back the exact bytes of the backed-up file, keep the changed file as
// DatabaseBeforeRestore(), and reopen with one session.
TEST_F(BackupRestoreTest, RestoreGivesBackTheDatabaseByteForByte) {
    addSession(QStringLiteral("2010"));
    const QByteArray before = readFile(ProgramFolder::database());
    // The success box is compared whole, including its "\r\n".
    MakeBackup(coder, backups.path());
    ASSERT_EQ(test::messages().texts(), QStringList{"Your database is now Backed up and saved.\r\n"
                                                    "Remember to Back your database everyday"});

    addSession(QStringLiteral("2011"));
    const QByteArray changed = readFile(ProgramFolder::database());
    // Cleared here so that the check below proves a successful restore shows no box at all.
    test::messages().clear();
    EXPECT_TRUE(RestoreDatabase(coder, backupFile()));

    EXPECT_TRUE(test::messages().texts().isEmpty());
    EXPECT_EQ(readFile(ProgramFolder::database()), before);
    EXPECT_EQ(readFile(DatabaseBeforeRestore()), changed);
    // No Main_bk.mdb may stay in the program folder after a restore, whether it succeeds or fails.
    EXPECT_FALSE(QFile::exists(program.file(QStringLiteral("Main_bk.mdb"))));
    // This is an ASSERT because sessionCount() below needs an open connection.
    ASSERT_TRUE(DbConnection().isOpen());
    EXPECT_EQ(sessionCount(), 1);
}

TEST_F(BackupRestoreTest, FailedRestoreLeavesTheDatabaseAsItWas) {
    MakeBackup(coder, backups.path());
    const QByteArray good = readFile(backupFile());
    QByteArray damaged = good;
    // XOR-ing one byte in the middle keeps the file's length and start, so the decoder gets as far
    // as its checksum before it fails.
    damaged[damaged.size() / 2] = char(damaged[damaged.size() / 2] ^ 0x5A);
    // Pseudo-random bytes from the fixed seed 7, so every run sees the same noise. Encoded with
    // huffman::encode, they make a well-formed backup of something that is not a database.
    QByteArray noise(4096, Qt::Uninitialized);
    QRandomGenerator rng(7);
    for (char& byte : noise)
        byte = char(rng.bounded(256));

    struct Case {
        const char* name;
        std::function<void()> prepare; // writes backupFile() or removes it
        QString reason;
    };
    // Each prepare closure holds its bytes by value, because temporaries such as good.left(...)
    // are gone before the case runs.
    const auto writeBackup = [this](const QByteArray& bytes) {
        return [this, bytes] { writeFile(backupFile(), bytes); };
    };
    // All cases share backupFile(): each prepare either overwrites it or removes it. "bad session
    // name" writes a fresh backup in its place.
    const Case cases[] = {
        {"damaged", writeBackup(damaged),
         "The data might be corrupted (checksum did not match expected value)"},
        {"truncated", writeBackup(good.left(good.size() / 2)),
         "The data is corrupt (the data ends before all bytes were decoded)"},
        {"foreign", writeBackup(huffman::encode(noise)),
         "The backup file does not hold a database of this program."},
        {"not a backup", writeBackup("plain text"),
         "The data either was not compressed with HE3 or is corrupt (identification string "
         "not found)"},
        {"missing", [this] { QFile::remove(backupFile()); }, "The backup file does not exist."},
        {"bad session name",
         [this] {
             // The session "1 OR 1" goes into a real backup and is then deleted from main.mdb. The
             // restore must then refuse the backup's content, not its encoding.
             addSession(QStringLiteral("1 OR 1"));
             MakeBackup(coder, backups.path());
             DbConnection().exec(QStringLiteral("DELETE FROM tblsession"));
         },
         "The database in the backup file holds an invalid session name."},
    };
    // Every case expects the restore to fail with exactly one Critical box.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        // Taken after prepare, because "bad session name" itself changes main.mdb.
        const QByteArray before = readFile(ProgramFolder::database());
        test::messages().clear();

        EXPECT_FALSE(RestoreDatabase(coder, backupFile()));

        EXPECT_EQ(readFile(ProgramFolder::database()), before);
        EXPECT_TRUE(DbConnection().isOpen());
        EXPECT_FALSE(QFile::exists(program.file(QStringLiteral("Main_bk.mdb"))));
        // The box must carry the restore's title, the Critical icon, the fixed opening line and
        // the case's reason.
        ASSERT_EQ(test::messages().shown().size(), 1);
        const MessageRequest& shown = test::messages().shown().front();
        EXPECT_EQ(shown.title, "Restore Database ....");
        EXPECT_EQ(shown.icon, MessageIcon::Critical);
        EXPECT_TRUE(shown.text.startsWith("The database was not restored.\r\n"));
        EXPECT_TRUE(shown.text.contains(c.reason)) << shown.text.toStdString();
    }
}

// A restore the files fail says what failed and what to do, in plain words,
// never the system's or the engine's own terms.
TEST_F(BackupRestoreTest, ARestoreTheFilesFailSaysWhatFailedAndWhatToDo) {
    MakeBackup(coder, backups.path());
    // A folder with a backup file's name, which would make opening it as a file fail.
    const QString folder = backups.filePath(QStringLiteral("folder.qbk"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // A named pipe: opening it for reading could wait for a writer, which is why alarm guards the
    // restore below.
    const QString pipe = backups.filePath(QStringLiteral("pipe.qbk"));
    ASSERT_TRUE(test::MakeFifo(pipe));
    // The text expected when the decoded copy cannot be written to its full size.
    const QString unreadable =
        QStringLiteral("The backup file could not be read, or decoded into the program's folder. "
                       "Check that the backup file is there and that you may read it, and that "
                       "the program's folder is there and that you may write in it, then try "
                       "again.");
    struct Case {
        const char* name;
        QString file;
        rlim_t limit; // the most a file may grow to, 0 for no limit
        QString reason;
    };
    // Only the first case uses the real backup; there, a 64 KiB size limit on written files stops
    // the decoded copy short. The other two cases name a file that is not a regular file, and the
    // message quotes its path.
    const Case cases[] = {
        {"the decoded copy cannot be written whole", backupFile(), 64 * 1024, unreadable},
        {"the backup file is a folder", folder, 0,
         QStringLiteral("\"%1\" is a folder, not a file. Choose a backup file, then try again.")
             .arg(folder)},
        {"the backup file is a named pipe", pipe, 0,
         QStringLiteral("\"%1\" is a named pipe (FIFO), not a file. Choose a backup file, then "
                        "try again.")
             .arg(pipe)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray before = readFile(ProgramFolder::database());
        test::messages().clear();
        {
            // The optional lives only in this block, so the limit is held only around the restore.
            std::optional<test::FileSizeLimit> limit;
            if (c.limit)
                limit.emplace(c.limit);
            // A restore that waits on the pipe for good ends the run instead.
            ::alarm(60);
            // alarm(0) right after the call cancels the pending alarm, so a restore that returned
            // cannot end the run later.
            EXPECT_FALSE(RestoreDatabase(coder, c.file));
            ::alarm(0);
        }
        // failedRestore, defined below, builds the same text: fixed opening, reason, fixed
        // closing.
        EXPECT_EQ(test::messages().texts(),
                  QStringList{QStringLiteral("The database was not restored.\r\n") + c.reason +
                              QStringLiteral("\r\nThe database in use is unchanged.")})
            << test::messages().texts().join('|').toStdString();
        EXPECT_EQ(readFile(ProgramFolder::database()), before);
        EXPECT_TRUE(DbConnection().isOpen());
    }
    // Leaves no captured boxes behind for the next test.
    test::messages().clear();
}

// The words of every restore failure the files, the disk or memory cause.
const QString kFolderAdvice = QStringLiteral(
    "Check that the program's folder is there and that you may write in it, then try again.");
// Shared endings, so every disk-full and memory failure says what to do in the same words.
const QString kDiskFull = QStringLiteral("the disk is full: make room on it, then try again.");
const QString kCloseOthers = QStringLiteral("Close other programs, then try again.");

// The whole text of the single box a failed restore shows when main.mdb could be opened again.
QString failedRestore(const QString& reason) {
    return QStringLiteral("The database was not restored.\r\n") + reason +
           QStringLiteral("\r\nThe database in use is unchanged.");
}

// A fault at one step of every restore while this lives.
class RestoreFaultAt {
public:
    // SetRestoreFault installs the new hook and returns the earlier one, which is kept in
    // m_before. The hook counts its calls at step `at` in met and runs fault for the first `times`
    // of them. Example: with times 1 and two Reopen calls, the first throws and the second passes,
    // so main.mdb as it was opens again.
    RestoreFaultAt(RestoreStep at, std::function<void()> fault, int times)
        : m_before(SetRestoreFault([at, fault, times, met = 0](RestoreStep step) mutable {
              // met belongs to this one hook, and the lambda is mutable so the count grows across
              // calls.
              if (step == at && met++ < times)
                  fault();
          })) {}
    // Puts the earlier hook back, so faults never reach a restore that runs after this object is
    // gone.
    ~RestoreFaultAt() { SetRestoreFault(m_before); }
    // A copy would put m_before back a second time.
    RestoreFaultAt(const RestoreFaultAt&) = delete;
    RestoreFaultAt& operator=(const RestoreFaultAt&) = delete;

private:
    RestoreFault m_before;
};

// A restore a fault fails at any of its steps (the backup file read and
// decoded, the decoded copy checked, main.mdb opened again after it was put in
// place) says what failed and what to do, in the words the other failures
// use; main.mdb stays as it was and open, and nothing is left beside it.
TEST_F(BackupRestoreTest, AFaultAtAnyStepOfTheRestoreSaysWhatFailedAndWhatToDo) {
    MakeBackup(coder, backups.path());
    addSession(QStringLiteral("2011")); // main.mdb is no longer the backup
    // Each engine fault throws a DbError with a code and the engine's own message. The restore
    // must turn it into the plain words of the case.
    const auto engine = [](int code, const char* reason) {
        return [code, reason] { throw DbError(code, QString::fromUtf8(reason)); };
    };
    // Throws a file-kind HuffmanError naming DecodeFile as its source, the way a failing decode
    // reports.
    const auto decoder = [](HuffmanError::FileNumber number, const char* description) {
        return [number, description] {
            throw HuffmanError(HuffmanError::Kind::File, number,
                               QStringLiteral("clsHuffman.DecodeFile()"),
                               QString::fromUtf8(description));
        };
    };
    // A bad_alloc thrown inside a step must be caught by the restore; EXPECT_NO_THROW below checks
    // this.
    const auto noMemory = [] { throw std::bad_alloc(); };
    // One memory text for each step, whether the cause is a HuffmanError, a DbError with code 7 or
    // bad_alloc.
    const QString decodeMemory =
        QStringLiteral("There was not enough memory to decode the backup file. ") + kCloseOthers;
    const QString checkMemory =
        QStringLiteral("There was not enough memory to check the restored database. ") +
        kCloseOthers;
    const QString reopenMemory =
        QStringLiteral("There was not enough memory to open the database again. ") + kCloseOthers;
    struct Case {
        const char* name;
        RestoreStep step;
        std::function<void()> fault;
        QString reason;
    };
    // Cases are grouped by step: Decode, then Check, then Reopen.
    const Case cases[] = {
        {"the backup's drive holds no disk", RestoreStep::Decode,
         decoder(HuffmanError::DiskNotReady, "Disk not ready"),
         QStringLiteral("The backup file could not be read: its drive holds no disk. Put the disk "
                        "in, then try again.")},
        {"the decoder is refused memory", RestoreStep::Decode,
         decoder(HuffmanError::OutOfMemory, "Out of memory"), decodeMemory},
        {"the decoder runs out of memory", RestoreStep::Decode, noMemory, decodeMemory},
        {"the decoded copy cannot be read", RestoreStep::Check, engine(10, "disk I/O error"),
         QStringLiteral("The restored database could not be read or written in the program's "
                        "folder. ") +
             kFolderAdvice},
        {"the check finds the disk full", RestoreStep::Check,
         engine(13, "database or disk is full"),
         QStringLiteral("The restored database could not be written: ") + kDiskFull},
        {"the engine is refused memory for the check", RestoreStep::Check,
         engine(7, "out of memory"), checkMemory},
        {"the check runs out of memory", RestoreStep::Check, noMemory, checkMemory},
        {"the restored main.mdb cannot be opened", RestoreStep::Reopen,
         engine(14, "unable to open database file"),
         QStringLiteral("The database could not be opened again in the program's folder. ") +
             kFolderAdvice},
        {"the restored main.mdb finds the disk full", RestoreStep::Reopen,
         engine(13, "database or disk is full"),
         QStringLiteral("The database could not be opened again: ") + kDiskFull},
        {"the engine is refused memory to open it", RestoreStep::Reopen, engine(7, "out of memory"),
         reopenMemory},
        {"opening it runs out of memory", RestoreStep::Reopen, noMemory, reopenMemory},
    };
    // A copy an interrupted compaction kept stays as it was when the
    // restore does not take.
    const QString kept = program.file(QStringLiteral("ComTemp-kept-20260101-0900.mdb"));
    // The restore's cleanup must leave this file alone in every case.
    QFile::copy(ProgramFolder::database(), kept);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray before = readFile(ProgramFolder::database());
        test::messages().clear();
        // Starts as true, so a restore that returned true, or one that threw, fails the check
        // below.
        bool restored = true;
        {
            // Once: main.mdb as it was before the restore opens again.
            const RestoreFaultAt fault(c.step, c.fault, 1);
            // The hook is gone once this block ends, so the reads and queries below run without
            // faults.
            EXPECT_NO_THROW(restored = RestoreDatabase(coder, backupFile()));
        }
        EXPECT_FALSE(restored);
        EXPECT_EQ(test::messages().texts(), QStringList{failedRestore(c.reason)})
            << test::messages().texts().join('|').toStdString();
        // Worked check: the backup holds no sessions and main.mdb holds one ("2011"), so a count
        // of one proves the restore did not take.
        EXPECT_EQ(readFile(ProgramFolder::database()), before);
        ASSERT_TRUE(DbConnection().isOpen());
        EXPECT_EQ(sessionCount(), 1);
        EXPECT_FALSE(QFile::exists(program.file(QStringLiteral("Main_bk.mdb"))));
        EXPECT_TRUE(QFile::exists(kept));
    }
    test::messages().clear();
}

// When main.mdb opens neither after the restore nor after it was put back as
// it was, the message does not say the database is in use: it says what to do.
TEST_F(BackupRestoreTest, ARestoreAfterWhichTheDatabaseOpensNeitherWaySaysToStartAgain) {
    // With times set to 2, the reopen fails both after the restore and after main.mdb is put back,
    // so the connection stays closed.
    MakeBackup(coder, backups.path());
    addSession(QStringLiteral("2011")); // main.mdb is no longer the backup
    const QByteArray before = readFile(ProgramFolder::database());
    test::messages().clear();
    bool restored = true;
    {
        const RestoreFaultAt fault(
            RestoreStep::Reopen,
            [] { throw DbError(14, QStringLiteral("unable to open database file")); }, 2);
        EXPECT_NO_THROW(restored = RestoreDatabase(coder, backupFile()));
    }
    EXPECT_FALSE(restored);
    const QString opened =
        QStringLiteral("The database could not be opened again in the program's folder. ") +
        kFolderAdvice;
    // The reason appears twice, once for each failed open, and is followed by the advice to start
    // again rather than the usual closing.
    EXPECT_EQ(test::messages().texts(),
              QStringList{QStringLiteral("The database was not restored.\r\n") + opened +
                          QStringLiteral("\r\n") + opened +
                          QStringLiteral("\r\nThe database is unchanged, but it could not be "
                                         "opened again: close the program and start it again.")})
        << test::messages().texts().join('|').toStdString();
    // The file is back, but the connection stays closed until OpenDatabase below.
    EXPECT_FALSE(DbConnection().isOpen());
    EXPECT_EQ(readFile(ProgramFolder::database()), before);
    // A count of one afterwards proves the file on disk is the changed main.mdb, not the backup.
    OpenDatabase(); // as the next start does
    EXPECT_EQ(sessionCount(), 1);
    test::messages().clear();
}

// On a real small disk that is full, with the program's folder on it: the
// backup does not decode whole, which says the disk is full and what to do,
// as the other writers do; or it decodes, and a database that names the
// write-ahead log (the engine would write a shared-memory file beside it) is
// refused before any engine opens it.  main.mdb stays as it was and open,
// and nothing is left beside it.
TEST_F(BackupRestoreTest, ARestoreOnAFullDiskSaysSoAndLeavesTheDatabaseAsItWas) {
    MakeBackup(coder, backups.path());
    const QString database = ProgramFolder::database();
    const QString logged = backups.filePath(QStringLiteral("logged.mdb"));
    {
        writeFile(logged, readFile(database));
        Connection copy;
        copy.open(logged, DatabaseKey());
        ASSERT_EQ(copy.scalar(QStringLiteral("PRAGMA journal_mode = WAL")).toString(), "wal");
    }
    const QString loggedBackup = backups.filePath(QStringLiteral("logged.qbk"));
    // Encoded straight from the file, because MakeBackup switches logging off (see
    // BackupHoldsChangesKeptInAWriteAheadLog).
    coder.EncodeFile(logged, loggedBackup);
    // main.mdb is no longer either backup, each of which decodes to this size.
    addSession(QStringLiteral("2011"));
    const qint64 decoded = QFileInfo(logged).size();

    // The disk has room for main.mdb and more; fillLeaving shrinks the free space to each case's
    // room.
    test::SmallDisk disk(3 * decoded + (1 << 20));
    if (!disk.mounted())
        GTEST_SKIP() << "no small disk could be mounted here: " << disk.why().toStdString();
    // Closed before main.mdb is copied onto the disk and the program folder is moved there, then
    // opened again from the disk.
    CloseDatabase();
    writeFile(disk.file(QStringLiteral("main.mdb")), readFile(database));
    ProgramFolder::setPath(disk.path());
    // Declared after disk, so this destructor runs first: the database is closed and the folder
    // moved back before the disk is unmounted, even when an ASSERT returns early.
    struct Back { // to the fixture's folder, before the disk goes
        QString folder;
        ~Back() {
            CloseDatabase();
            ProgramFolder::setPath(folder);
            OpenDatabase();
        }
    } back{program.path()};
    OpenDatabase();

    struct Case {
        const char* name;
        QString backup;
        qint64 room; // free bytes on the disk
        QString reason;
    };
    // First case: with room for half the decoded size, the copy cannot fit. Second case: the
    // decoded size plus 16 KiB fits the copy.
    const Case cases[] = {
        {"the decoded copy does not fit", backupFile(), decoded / 2,
         QStringLiteral("The backup file could not be decoded into the program's folder: ") +
             kDiskFull},
        // Less than the 32 KiB the shared-memory file would take.
        {"a write-ahead log named, and no room for its shared memory", loggedBackup,
         decoded + (16 << 10), QStringLiteral("The database in the backup file is damaged.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from its own free space; makeRoom at the end of the loop undoes the
        // filling.
        disk.fillLeaving(c.room);
        const QByteArray before = readFile(ProgramFolder::database());
        test::messages().clear();

        EXPECT_FALSE(RestoreDatabase(coder, c.backup));

        EXPECT_EQ(test::messages().texts(), QStringList{failedRestore(c.reason)})
            << test::messages().texts().join('|').toStdString();
        EXPECT_EQ(readFile(ProgramFolder::database()), before);
        ASSERT_TRUE(DbConnection().isOpen());
        EXPECT_EQ(sessionCount(), 1);
        // filler is the disk's padding and quillmere.log is not the restore's, so only main.mdb
        // may remain.
        QStringList left = QDir(disk.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
        left.removeOne(QStringLiteral("filler"));
        left.removeOne(QStringLiteral("quillmere.log"));
        EXPECT_EQ(left, QStringList{QStringLiteral("main.mdb")}) << left.join(' ').toStdString();
        disk.makeRoom();
    }
    test::messages().clear();
}

// RestoredDatabaseProblem returns an empty string for a sound copy and the damaged text otherwise;
// it must not change the file.
TEST_F(BackupRestoreTest, TheCheckReadsEveryProvedPageAsTheEngineWould) {
    const QString database = ProgramFolder::database();
    // The Accounts table's root page, which must not be page 1, so breaking it is a separate case.
    const int accounts =
        DbConnection()
            .scalar(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = 'Accounts'"))
            .toInt();
    ASSERT_GT(accounts, 1);
    // Counts whole pages only; the "not whole pages" case adds bytes that make no page.
    const qint64 pages = QFile(database).size() / Connection::kPageSize;
    // test::rewritePage lets the lambda change a page's plain bytes and then writes the page back
    // sealed. Only a check that reads the page the way the engine would can then find the damage.
    const auto breakPage = [](std::uint32_t page) {
        // A b-tree page of no kind the engine knows.
        return [page](const QString& path) {
            test::rewritePage(path, page, [](QByteArray& plain) { plain[0] = '\x07'; });
        };
    };
    const QString damaged = QStringLiteral("The database in the backup file is damaged.");
    struct Case {
        const char* name;
        std::function<void(const QString&)> change;
        QString problem;
    };
    const Case cases[] = {
        {"as it was saved", [](const QString&) {}, QString()},
        {"page 2 broken and sealed again", breakPage(2), damaged},
        {"a table's root broken and sealed again", breakPage(std::uint32_t(accounts)), damaged},
        {"the last page's code broken",
         [pages](const QString& path) {
             // Flips one bit inside the last page without sealing it again.
             QByteArray bytes = readFile(path);
             const qsizetype at = (pages - 1) * Connection::kPageSize + 100;
             bytes[at] = char(bytes[at] ^ 0x01);
             writeFile(path, bytes);
         },
         damaged},
        // Never read by the engine: bytes after the last page.
        {"not whole pages",
         [](const QString& path) { writeFile(path, readFile(path) + QByteArray(10, '\0')); },
         QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString copy = backups.filePath(QStringLiteral("checked.mdb"));
        writeFile(copy, readFile(database));
        c.change(copy);
        // Taken after the change, so the check is compared with the copy it was handed.
        const QByteArray before = readFile(copy);
        EXPECT_EQ(RestoredDatabaseProblem(copy, DatabaseKey()), c.problem);
        EXPECT_EQ(readFile(copy), before) << "the check writes nothing";
    }
}

// With logging on, the new session stays in the -wal file. The backup must still hold it, and both
// main.mdb and the backup must end in "delete" mode.
TEST_F(BackupRestoreTest, BackupHoldsChangesKeptInAWriteAheadLog) {
    Connection& db = DbConnection();
    db.exec(QStringLiteral("PRAGMA journal_mode = WAL"));
    addSession(QStringLiteral("2010"));
    ASSERT_TRUE(QFile::exists(ProgramFolder::database() + QStringLiteral("-wal")));

    MakeBackup(coder, backups.path());

    EXPECT_EQ(test::messages().texts(), QStringList{"Your database is now Backed up and saved.\r\n"
                                                    "Remember to Back your database everyday"});
    EXPECT_EQ(db.scalar(QStringLiteral("PRAGMA journal_mode")).toString(), "delete");
    QByteArray decoded = readFile(backupFile());
    // Decodes in place, given the byte count, to give back main.mdb's bytes.
    coder.DecodeByte(decoded, qint32(decoded.size()));
    const QString copy = backups.filePath(QStringLiteral("decoded.mdb"));
    writeFile(copy, decoded);
    Connection backedUp;
    backedUp.open(copy, DatabaseKey());
    EXPECT_EQ(backedUp.scalar(QStringLiteral("SELECT GROUP_CONCAT(sessionName) FROM tblsession"))
                  .toString(),
              "2010");
    EXPECT_EQ(backedUp.scalar(QStringLiteral("PRAGMA journal_mode")).toString(), "delete");
}

// A second open connection keeps the log in use, so its changes cannot be written into the file
// and no backup is made.
TEST_F(BackupRestoreTest, NoBackupWhileTheLogCannotBeWrittenIntoTheFile) {
    DbConnection().exec(QStringLiteral("PRAGMA journal_mode = WAL"));
    Connection other; // another reader keeps the log in use
    other.open(ProgramFolder::database(), DatabaseKey());

    MakeBackup(coder, backups.path());

    ASSERT_EQ(test::messages().shown().size(), 1);
    EXPECT_EQ(test::messages().shown().front().text,
              "The database was not backed up: its latest changes could not be written into the "
              "database file first.");
    EXPECT_EQ(test::messages().shown().front().icon, MessageIcon::Critical);
    EXPECT_FALSE(QFile::exists(backupFile()));
}

// main.mdb is moved aside so the backup fails; the earlier file of that day must keep its content.
TEST_F(BackupRestoreTest, FailedBackupKeepsTheEarlierFileOfThatDay) {
    writeFile(backupFile(), "earlier");
    const QString database = ProgramFolder::database();
    const QString aside = program.file(QStringLiteral("aside.mdb"));
    ASSERT_TRUE(QFile::rename(database, aside));

    MakeBackup(coder, backups.path());

    // Moved back before the checks, so the fixture finds main.mdb again even if a check fails.
    ASSERT_TRUE(QFile::rename(aside, database));
    EXPECT_EQ(readFile(backupFile()), "earlier");
    EXPECT_EQ(test::messages().texts(),
              QStringList{"The backup was not made.\r\n-2147221504\r\nSource file does not "
                          "exist\r\nThe database file is gone from the program's folder: check "
                          "that the folder is there, then try again."});
}

// The first click, with no folder chosen, only prompts and keeps the window open. After a folder
// is chosen, the backup overwrites "earlier" and the window closes.
TEST_F(BackupRestoreTest, BackupWindowNeedsAFolderThenWritesAndCloses) {
    BackupWindow window;
    window.show();
    auto* create = window.findChild<StyledButton*>(QStringLiteral("Create Backup"));
    ASSERT_NE(create, nullptr);
    create->click();
    ASSERT_EQ(test::messages().shown().size(), 1);
    EXPECT_EQ(test::messages().shown().front().text,
              "Select Backup File Path and then Click Create Backup Button...");
    EXPECT_EQ(test::messages().shown().front().title, "Select Backup Path ...");
    EXPECT_TRUE(window.isVisible());

    test::files().queueChoice(backups.path());
    window.findChild<QPushButton*>(QStringLiteral("Command1"))->click();
    EXPECT_EQ(window.findChild<QLineEdit*>(QStringLiteral("Text1"))->text(), backups.path());
    writeFile(backupFile(), "earlier");
    create->click();

    // The status label keeps its last text after the window closes.
    EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("lblStatus"))->text(),
              "Saving Compressed File ...");
    EXPECT_FALSE(window.isVisible());
    QByteArray restored = readFile(backupFile());
    coder.DecodeByte(restored, qint32(restored.size()));
    EXPECT_EQ(restored, readFile(ProgramFolder::database()));
}

// On a real small disk that is full, the backup says the disk is full and to
// make room, as the other writers do; the backup made earlier that day stays
// whole and nothing is left beside it.  Once there is room it goes through.
TEST_F(BackupRestoreTest, ABackupOnAFullDiskSaysSoAndKeepsTheDaysEarlierBackup) {
    const qint64 database = QFileInfo(ProgramFolder::database()).size();
    // At least four pages of 8192 bytes, so the 8192 bytes left free below are under a quarter of
    // the database.
    ASSERT_GT(database, 4 * 8192);
    // Room for one backup and the earlier one, until it is filled up.
    test::SmallDisk disk(2 * database + (256 << 10));
    if (!disk.mounted())
        GTEST_SKIP() << "no small disk could be mounted here: " << disk.why().toStdString();
    const QString earlier = disk.file(kBackupName);
    writeFile(earlier, "the backup made this morning");
    disk.fillLeaving(8192);

    // Each call opens a fresh window, chooses the disk and clicks Create Backup; the window closes
    // either way.
    const auto backUp = [&] {
        BackupWindow window;
        window.show();
        test::files().queueChoice(disk.path());
        window.findChild<QPushButton*>(QStringLiteral("Command1"))->click();
        window.findChild<StyledButton*>(QStringLiteral("Create Backup"))->click();
        EXPECT_FALSE(window.isVisible());
    };
    backUp();
    EXPECT_EQ(test::messages().texts(),
              QStringList{QStringLiteral("The backup was not made.\r\n61\r\nDisk full\r\nThe "
                                         "disk is full: make room on it, then try again.")});
    EXPECT_EQ(readFile(earlier), "the backup made this morning");
    // No partial or temporary file is left: only the earlier backup and the filler.
    EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{kBackupName, QStringLiteral("filler")}));

    // Once the filler is gone, the same backup replaces the earlier file and decodes to main.mdb.
    disk.makeRoom();
    test::messages().clear();
    backUp();
    EXPECT_EQ(test::messages().texts(),
              QStringList{QStringLiteral("Your database is now Backed up and saved.\r\n"
                                         "Remember to Back your database everyday")});
    QByteArray restored = readFile(earlier);
    coder.DecodeByte(restored, qint32(restored.size()));
    EXPECT_EQ(restored, readFile(ProgramFolder::database()));
}

// By the mouse, a double click; by the keys, the folder reached by a letter
// or an arrow and opened with Enter.
TEST_F(BackupRestoreTest, FolderChooserMovesIntoTheFolderDoubleClickedOrOpenedByEnter) {
    // Makes Safe hold exactly one folder, Inner, so the list shows ".." and "Inner".
    ASSERT_TRUE(QDir(backups.path()).mkpath(QStringLiteral("Safe/Inner")));
    FolderChooserWindow window;
    test::showActive(&window);
    window.moveTo(backups.filePath(QStringLiteral("Safe")));
    auto* folders = window.findChild<QListWidget*>(QStringLiteral("Dir1"));
    ASSERT_EQ(folders->count(), 2);
    EXPECT_EQ(folders->item(0)->text(), "..");

    struct Step {
        QString entry;
        bool byKeys;
        QString expected;
    };
    const Step steps[] = {{"Inner", false, backups.filePath(QStringLiteral("Safe/Inner"))},
                          {"..", false, backups.filePath(QStringLiteral("Safe"))},
                          {"Inner", true, backups.filePath(QStringLiteral("Safe/Inner"))},
                          {"..", true, backups.filePath(QStringLiteral("Safe"))}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.entry.toStdString() + (step.byKeys ? " by keys" : " by the mouse"));
        const QList<QListWidgetItem*> found = folders->findItems(step.entry, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        // Keys: the entry is selected by a letter or Home, then opened with Return.
        if (step.byKeys) {
            folders->setFocus(Qt::TabFocusReason);
            // "Inner" by its first letter, ".." as the first entry.
            if (step.entry == QStringLiteral("Inner"))
                QTest::keyClick(folders, Qt::Key_I);
            else
                QTest::keyClick(folders, Qt::Key_Home);
            // This is an ASSERT because Return would otherwise open whatever entry is current.
            ASSERT_EQ(folders->currentItem(), found.front());
            QTest::keyClick(folders, Qt::Key_Return);
        } else {
            // A double click: the first click, then the second as the system reports it.
            const QPoint at = folders->visualItemRect(found.front()).center();
            QTest::mouseClick(folders->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(folders->viewport(), Qt::LeftButton, {}, at);
        }
        // Both the chooser's folder and its label must follow each move.
        EXPECT_EQ(window.folder(), step.expected);
        EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("lblPath"))->text(), step.expected);
    }
    // OK closes the chooser.
    window.findChild<StyledButton*>(QStringLiteral("&Ok"))->click();
    EXPECT_FALSE(window.isVisible());
}

// Clears the remembered backup folder and the record of chooser requests, so asked() holds only
// this test's requests.
TEST_F(BackupRestoreTest, ChoosersStartWhereTheLastBackupWent) {
    RememberFolder(FolderUse::Backup, QString());
    test::files().clear();
    using Kind = test::ChooserRequest::Kind;
    auto chooseIn = [](QWidget& window) {
        window.findChild<QPushButton*>(QStringLiteral("Command1"))->click();
    };
    {
        BackupWindow window;
        window.show();
        chooseIn(window); // cancelled
        // A backup that fails is not where the last backup went.
        test::files().queueChoice(backups.filePath(QStringLiteral("missing")));
        chooseIn(window);
        window.findChild<StyledButton*>(QStringLiteral("Create Backup"))->click();
    }
    // The backup to a missing folder failed, so it is not remembered.
    EXPECT_TRUE(RememberedFolder(FolderUse::Backup).isEmpty());
    {
        BackupWindow window;
        window.show();
        test::files().queueChoice(backups.path());
        chooseIn(window);
        window.findChild<StyledButton*>(QStringLiteral("Create Backup"))->click();
    }
    // A backup that succeeded makes its folder the remembered one.
    EXPECT_EQ(RememberedFolder(FolderUse::Backup), backups.path());
    BackupWindow backup;
    chooseIn(backup);
    RestoreWindow restore;
    chooseIn(restore);
    // Nothing is queued, so this chooser is cancelled and returns an empty string.
    ASSERT_EQ(ChooseBackupFile(QStringLiteral("Select Backup File")), QString());

    struct Expected {
        Kind kind;
        QString startFolder;
    };
    // Six requests in order: three folder choosers before any backup succeeds start in the home
    // folder. After the success, the backup window's folder chooser and both file choosers start
    // in backups.path().
    const Expected expected[] = {
        {Kind::Folder, QDir::homePath()}, {Kind::Folder, QDir::homePath()},
        {Kind::Folder, QDir::homePath()}, {Kind::Folder, backups.path()},
        {Kind::OpenFile, backups.path()}, {Kind::OpenFile, backups.path()},
    };
    const QList<test::ChooserRequest>& asked = test::files().asked();
    ASSERT_EQ(asked.size(), std::size(expected));
    for (qsizetype i = 0; i < asked.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(asked[i].kind, expected[i].kind);
        EXPECT_EQ(asked[i].startFolder, expected[i].startFolder);
        if (asked[i].kind == Kind::OpenFile) {
            EXPECT_EQ(asked[i].filter, QStringLiteral("Backup files (*.qbk)"));
        }
    }
    // A new chooser opens in the remembered folder.
    EXPECT_EQ(FolderChooserWindow().folder(), backups.path());
}

TEST_F(BackupRestoreTest, RestoreWindowNeedsAFileThenRestoresAndCloses) {
    MakeBackup(coder, backups.path());
    // Added after the backup, so a count of zero at the end shows the restore took.
    addSession(QStringLiteral("2012"));
    test::messages().clear();

    RestoreWindow window;
    window.show();
    auto* restore = window.findChild<StyledButton*>(QStringLiteral("Restore It !"));
    ASSERT_NE(restore, nullptr);
    restore->click();
    ASSERT_EQ(test::messages().shown().size(), 1);
    EXPECT_EQ(test::messages().shown().front().text,
              "Select Backup File Path and then Click Restore Button...");
    EXPECT_EQ(test::messages().shown().front().title, "Select Path ...");

    // The backup's path is queued for the Command1 file chooser, and the second click then
    // restores it.
    test::files().queueChoice(backupFile());
    window.findChild<QPushButton*>(QStringLiteral("Command1"))->click();
    restore->click();

    EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("lblStatus"))->text(),
              "Restoring Uncompressed File ...");
    EXPECT_FALSE(window.isVisible());
    // Still only the earlier prompt: a restore that succeeds adds no box.
    EXPECT_EQ(test::messages().shown().size(), 1);
    EXPECT_EQ(sessionCount(), 0);
}

} // namespace
} // namespace qm
