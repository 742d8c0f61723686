// Small files are replaced whole or not at all, a commit is saved whole or not
// at all, and a disk that fails while either is written is never taken for
// success when nothing was saved.  StepFaults.cpp (linked
// into this binary) fails or kills the process at one file-writing step.
#include "FileSizeLimit.h"
#include "ScriptedServices.h"
#include "StepFaults.h"
#include "TempProgramFolder.h"
#include "TestFiles.h"
#include "UiTestUtil.h"
#include "app/MainWindow.h"
#include "app/Startup.h"
#include "cashbook/BankWindows.h"
#include "core/DbError.h"
#include "core/Failures.h"
#include "core/FileReplace.h"
#include "core/Log.h"
#include "core/ProgramFolder.h"
#include "core/SharedValues.h"
#include "db/Compaction.h"
#include "db/Connection.h"
#include "db/Database.h"
#include "db/LeftoverFiles.h"
#include "db/TableCopy.h"
#include "fees/AccountCorrectionWindow.h"
#include "fees/MonthGrid.h"
#include "setup/BackupRestore.h"
#include "setup/Huffman.h"
#include "ui/StudentPicker.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <cstring>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace qm;
using test::readFile;
using test::writeFile;

namespace {

const QByteArray kOld = QByteArrayLiteral("the old template\n");

QByteArray newBytes() {
    QByteArray bytes;
    for (int i = 0; i < 3000; ++i)
        bytes += QByteArray::number(i) + ';';
    return bytes;
}

QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

// The steps a whole write takes, counted without a fault.
long stepsOfAWholeWrite() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("receipt.rpt"));
    writeFile(path, kOld);
    crash::armFault(0, crash::Fault::Fail);
    writeFileAtomically(path, newBytes());
    return crash::disarmFault();
}

struct StatOf {
    explicit StatOf(const QString& path) {
        EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    }
    struct stat st {};
};

// Every step failing in turn: the old bytes stay until the rename, the
// folder's sync after it is reported too, and no temporary file is left.
TEST(FileWriteFaults, EveryFailingStepIsReportedAndKeepsTheOldFileUntilTheRename) {
    const long total = stepsOfAWholeWrite();
    ASSERT_GE(total, 4) << "write, sync, rename and the folder's sync";
    for (long step = 1; step <= total; ++step) {
        SCOPED_TRACE(step);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("receipt.rpt"));
        writeFile(path, kOld);
        QString message;
        crash::armFault(step, crash::Fault::Fail);
        try {
            writeFileAtomically(path, newBytes());
        } catch (const DbError& error) {
            message = error.message();
            EXPECT_EQ(error.code(), DbError::FileError);
        }
        crash::disarmFault();
        const bool folderSync = step == total;
        EXPECT_EQ(message.toStdString(),
                  QStringLiteral("\"%1\" %2: Input/output error.")
                      .arg(path, folderSync ? QStringLiteral("was written, but the disk did "
                                                             "not confirm it")
                                            : QStringLiteral("could not be written"))
                      .toStdString());
        EXPECT_EQ(readFile(path).toStdString(), (folderSync ? newBytes() : kOld).toStdString());
        EXPECT_EQ(filesIn(dir.path()).join(' ').toStdString(), "receipt.rpt");
    }
}

// A process killed at any step leaves the old file or the new one, whole.
TEST(FileWriteFaults, AKillAtAnyStepLeavesTheOldFileOrTheNewOneWhole) {
    const long total = stepsOfAWholeWrite();
    for (long step = 1; step <= total; ++step) {
        SCOPED_TRACE(step);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("np"));
        writeFile(path, kOld);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            crash::armFault(step, crash::Fault::Kill);
            try {
                writeFileAtomically(path, newBytes());
            } catch (...) {
            }
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        const QByteArray found = readFile(path);
        EXPECT_TRUE(found == kOld || found == newBytes()) << found.size() << " bytes";
    }
}

// A disk that fills up part-way: the first write takes only part of the
// bytes, the next one fails.
TEST(FileWriteFaults, ADiskFullPartWayIsReportedAndKeepsTheOldFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("dues.rpt"));
    writeFile(path, kOld);
    QString message;
    {
        test::FileSizeLimit limit(4096);
        try {
            writeFileAtomically(path, newBytes());
        } catch (const DbError& error) {
            message = error.message();
        }
    }
    EXPECT_EQ(
        message.toStdString(),
        QStringLiteral("\"%1\" could not be written: File too large.").arg(path).toStdString());
    EXPECT_EQ(readFile(path), kOld);
    EXPECT_EQ(filesIn(dir.path()).join(' ').toStdString(), "dues.rpt");

    // The same write goes through once there is room.
    writeFileAtomically(path, newBytes());
    EXPECT_EQ(readFile(path), newBytes());
}

TEST(FileWriteFaults, AFileReplacedWholeKeepsItsPermissionsAndAReadOnlyOneIsLeftAlone) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("logo"));
    const QByteArray name = QFile::encodeName(path);

    writeFileAtomically(path, kOld);
    EXPECT_EQ(StatOf(path).st.st_mode & 07777, 0644u) << "a new file";
    ASSERT_EQ(::chmod(name.constData(), 0600), 0);
    writeFileAtomically(path, newBytes());
    EXPECT_EQ(StatOf(path).st.st_mode & 07777, 0600u);

    if (::geteuid() == 0)
        GTEST_SKIP() << "root may write a read-only file";
    ASSERT_EQ(::chmod(name.constData(), 0400), 0);
    EXPECT_THROW(writeFileAtomically(path, kOld), DbError);
    EXPECT_EQ(readFile(path), newBytes());
    EXPECT_EQ(filesIn(dir.path()).join(' ').toStdString(), "logo");
}

// Unchanged bytes cost no file-writing step at all; changed ones are written.
TEST(FileWriteIfChanged, WritesOnlyWhenTheBytesDiffer) {
    struct Case {
        const char* name;
        QByteArray before; // null: no file yet
        QByteArray wanted;
        bool writes;
    };
    const QByteArray same = newBytes();
    QByteArray oneByteOff = same;
    oneByteOff[oneByteOff.size() / 2] = 'x';
    const Case cases[] = {
        {"the same bytes", same, same, false},   {"one byte differs", oneByteOff, same, true},
        {"longer", same.left(100), same, true},  {"shorter", same, same.left(100), true},
        {"emptied", same, QByteArray(""), true}, {"no file yet", QByteArray(), same, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("fee.rpt"));
        if (!c.before.isNull())
            writeFile(path, c.before);
        struct stat before {};
        if (!c.before.isNull())
            before = StatOf(path).st;
        crash::armFault(0, crash::Fault::Fail);
        EXPECT_EQ(writeFileIfChanged(path, c.wanted), c.writes);
        const long steps = crash::disarmFault();
        EXPECT_EQ(readFile(path), c.wanted);
        const struct stat after = StatOf(path).st;
        if (c.writes) {
            EXPECT_GT(steps, 0);
            EXPECT_NE(after.st_ino, before.st_ino) << "replaced by a rename";
        } else {
            EXPECT_EQ(steps, 0);
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
            EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
        }
    }
}

// A database moved into place whose folder then cannot be synced stays in
// place, as the caller goes on with it, and the log says so.
TEST(FileWriteFaults, ReplacingAFileWhoseFolderCannotBeSyncedIsLogged) {
    test::TempProgramFolder folder(false);
    const QString from = folder.file(QStringLiteral("ComTemp.mdb"));
    const QString to = folder.file(QStringLiteral("copy.mdb"));
    writeFile(from, newBytes());
    writeFile(to, kOld);
    crash::armFault(0, crash::Fault::Fail);
    replaceFile(from, to);
    const long total = crash::disarmFault();

    writeFile(from, kOld);
    crash::armFault(total, crash::Fault::Fail);
    EXPECT_NO_THROW(replaceFile(from, to));
    crash::disarmFault();
    EXPECT_EQ(readFile(to), kOld);
    EXPECT_FALSE(QFile::exists(from));
    EXPECT_TRUE(readFile(Log::path())
                    .contains(QStringLiteral("\"%1\" replaced \"%2\", but its folder could not be "
                                             "synced: Input/output error.")
                                  .arg(from, to)
                                  .toUtf8()));
}

qint64 classRows(const QString& database) {
    Connection db;
    db.open(database, DatabaseKey());
    return db.scalar(QStringLiteral("SELECT count(*) FROM lClass")).toLongLong();
}

// How a row is saved: inside a unit of work, or by one statement on its own
// that the engine commits itself.
enum class Saving { InAUnit, OnItsOwn };

// Fails (or counts, at step 0) the steps of one saved row; true when the
// save reported success.
bool saveOneRow(const QString& database, long step, Saving saving) {
    Connection db;
    db.open(database, DatabaseKey());
    crash::armFault(step, crash::Fault::Fail);
    try {
        const QString insert = QStringLiteral("INSERT INTO lClass (lLevel) VALUES (?)");
        if (saving == Saving::InAUnit) {
            Transaction unit(db);
            db.exec(insert, {7});
            unit.commit();
        } else {
            db.exec(insert, {7});
        }
    } catch (const DbError&) {
        crash::disarmFault();
        return false;
    }
    crash::disarmFault();
    return true;
}

// Each step of a save failing in turn: a save reported as failed saved
// nothing, one reported as saved is there.  Once the journal is deleted the
// row is saved, so a folder that then cannot be synced is logged.
TEST(CommitFaults, AFailedCommitSavesNothingAndAnUnsyncedFolderAfterItIsLogged) {
    const struct {
        const char* name;
        Saving saving;
    } cases[] = {{"in a unit of work", Saving::InAUnit},
                 {"one statement on its own", Saving::OnItsOwn}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempProgramFolder folder(false);
        const QString database = ProgramFolder::database();
        const QString fresh = folder.file(QStringLiteral("fresh.mdb"));
        ASSERT_TRUE(QFile::copy(database, fresh));
        const qint64 before = classRows(database);
        ASSERT_TRUE(saveOneRow(database, 0, c.saving));
        const long total = crash::disarmFault();
        ASSERT_GT(total, 3);
        long failures = 0;
        for (long step = 1; step <= total; ++step) {
            SCOPED_TRACE(step);
            QFile::remove(database);
            QFile::remove(Log::path());
            ASSERT_TRUE(QFile::copy(fresh, database));
            const bool saved = saveOneRow(database, step, c.saving);
            failures += saved ? 0 : 1;
            EXPECT_EQ(classRows(database), saved ? before + 1 : before);
            const bool logged = readFile(Log::path()).contains("its folder could not be synced");
            if (step == total) {
                EXPECT_TRUE(saved) << "the folder's sync after the journal was deleted";
                EXPECT_TRUE(logged);
            } else {
                EXPECT_FALSE(logged);
            }
        }
        EXPECT_GE(failures, total - 2) << "the writes and syncs before the journal's deletion";
    }
}

// A save the disk has no room for is told as a full disk, whichever of the
// system's words for it the engine met: here the file's size limit, which the
// first new page, written at the file's end, finds reached.  Nothing is saved.
TEST(CommitFaults, ASavePastTheFilesSizeLimitIsToldAsAFullDiskAndSavesNothing) {
    test::TempProgramFolder folder(false);
    const QString database = ProgramFolder::database();
    const qint64 before = classRows(database);
    QString said;
    int code = 0;
    {
        Connection db;
        db.open(database, DatabaseKey());
        const test::FileSizeLimit full(rlim_t(QFileInfo(database).size()));
        try {
            db.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                   "WHERE i < 20000) INSERT INTO lClass (lLevel) SELECT 7 FROM n"));
        } catch (const DbError& error) {
            code = error.code();
            said = FailureText(QStringLiteral("The classes were not saved."), error);
        }
    }
    EXPECT_EQ(code, SQLITE_FULL);
    EXPECT_EQ(said.toStdString(), "The classes were not saved. Reason: disk I/O error. The disk is "
                                  "full: make room on it, then try again.");
    EXPECT_EQ(classRows(database), before);
}

// A save, counted once, then made again with its last file-writing step
// failing: the folder's sync after the commit deleted the journal.  `save`
// takes the run (0 counting, 1 failing) and returns what it left behind.
template <class Save> void saveWithItsFolderUnsynced(Save save) {
    test::messages().clear();
    crash::armFault(0, crash::Fault::Fail);
    save(0);
    const long total = crash::disarmFault();
    ASSERT_GT(total, 3);
    QFile::remove(Log::path());
    test::messages().clear();
    crash::armFault(total, crash::Fault::Fail);
    save(1);
    crash::disarmFault();
    EXPECT_TRUE(readFile(Log::path()).contains("its folder could not be synced"));
}

// What a window says after a save follows what was saved: a save whose folder
// alone failed to sync after its commit is told as saved, whether its row
// was written by one statement on its own (a bank account, whose window reads
// the rows written) or in a unit of work (the fees corrected).
TEST(CommitFaults, ASaveWhoseFolderAloneFailedToSyncIsToldAsSaved) {
    test::TempProgramFolder folder;
    Connection& db = DbConnection();
    db.exec(QStringLiteral("INSERT INTO Bank (bank_name, Account) VALUES ('Bank A', '0012-55')"));
    const char* const names[] = {"Bank B", "Bank C"};
    saveWithItsFolderUnsynced([&](int run) {
        QPointer<ModifyBankWindow> window = new ModifyBankWindow;
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
        auto* ids = window->findChild<QComboBox*>(QStringLiteral("Combo2"));
        ids->setCurrentIndex(0);
        Q_EMIT ids->activated(0);
        window->findChild<QLineEdit*>(QStringLiteral("Text2"))
            ->setText(QString::fromLatin1(names[run]));
        window->findChild<QPushButton*>(QStringLiteral("Save"))->click();
        test::settle();
        EXPECT_TRUE(window.isNull()) << "closed as after every save";
        delete window.data();
        EXPECT_EQ(test::messages().texts(), QStringList());
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT bank_name FROM Bank")).toString(),
                  QLatin1String(names[run]));
    });

    SelectInto(db, QStringLiteral("2025"), QStringLiteral("SesData"));
    Shared().CurrentSession = QStringLiteral("2025");
    db.exec(QStringLiteral("INSERT INTO school (vno, name, account_no, inschool) VALUES (12, "
                           "'NN', 40, 1); INSERT INTO \"2025\" (vno, inschool, April) VALUES "
                           "(12, 1, 1000)"));
    const char* const fees[] = {"1100", "1200"};
    saveWithItsFolderUnsynced([&](int run) {
        AccountCorrectionWindow window;
        window.picker()->setEditText(QStringLiteral("12"));
        window.grid()->box(GridRow::TuitionFee, 0)->setText(QString::fromLatin1(fees[run]));
        window.Update();
        EXPECT_EQ(test::messages().texts(), QStringList{QStringLiteral("Updated")});
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT April FROM \"2025\"")).toString(),
                  QLatin1String(fees[run]));
    });
    Shared().CurrentSession.clear();
}

} // namespace

namespace {

// A school of a few megabytes, its cash book thinned: a compaction's copy
// differs from main.mdb.
void schoolToCompact() {
    DbConnection().exec(QStringLiteral(
        "INSERT INTO Ledger (TransactionNumber, TransactionDate, Description, AccountID, "
        "DepositAmount) SELECT n, '2026-03-01', printf('Fee received %d, %.80c', n, 'x'), n % 37, "
        "n * 1.5 FROM (WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < "
        "20000) SELECT n FROM c); DELETE FROM Ledger WHERE TransactionNumber % 3 = 0"));
    CloseDatabase();
}

bool endsWith(const char* path, const char* name) {
    return QFile::decodeName(path).endsWith(QLatin1String(name));
}

const QString kGoesOn = QStringLiteral("\r\nThe program starts with the database as it was.");

} // namespace

// A disk that changes the compacted copy as it is renamed, into its name
// ComTemp.mdb or over main.mdb: the change is the copy's, main.mdb stays as
// it was (put back where the copy had already taken its place), the start
// says it could not compact it, and the next start compacts it.
TEST(CopyRenameFaults, ACopyChangedAsItIsRenamedLeavesMainAsItWas) {
    struct Case {
        const char* name;
        const char* from; // the rename's ends
        const char* to;
        bool cut; // else a byte flipped
        const char* told;
    };
    const char* const changedAfterCheck =
        "The database could not be compacted: the copy did not pass its check: it changed after "
        "its check.";
    const char* const changedInPlace =
        "The database could not be compacted: its copy changed as it took the place of main.mdb.";
    const Case cases[] = {
        {"a byte flipped as the copy is named", ".XXXXXX", "/ComTemp.mdb", false,
         changedAfterCheck},
        {"a page cut as the copy is named", ".XXXXXX", "/ComTemp.mdb", true, changedAfterCheck},
        {"a byte flipped as the copy takes main.mdb's place", "/ComTemp.mdb", "/main.mdb", false,
         changedInPlace},
        {"a page cut as the copy takes main.mdb's place", "/ComTemp.mdb", "/main.mdb", true,
         changedInPlace},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempProgramFolder folder;
        schoolToCompact();
        const QString database = ProgramFolder::database();
        const QByteArray before = readFile(database);
        int changed = 0;
        crash::watchRenames([&](const char* from, const char* to) {
            // The copy's temporary name ends in six letters or digits.
            const bool fromMatches =
                std::strcmp(c.from, ".XXXXXX") == 0
                    ? QFile::decodeName(from).contains(QStringLiteral("/ComTemp.mdb."))
                    : endsWith(from, c.from);
            if (!fromMatches || !endsWith(to, c.to))
                return;
            ++changed;
            QFile file(QFile::decodeName(from));
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            if (c.cut) {
                file.resize(file.size() - Connection::kPageSize);
                return;
            }
            file.seek(Connection::kPageSize + 100);
            char byte = 0;
            file.getChar(&byte);
            file.seek(Connection::kPageSize + 100);
            file.putChar(char(byte ^ 0x01));
        });
        test::messages().clear();
        const bool started = RunStartupSteps([](const QString&) {});
        crash::watchRenames({});
        CloseDatabase();
        EXPECT_TRUE(started);
        EXPECT_EQ(changed, 1);
        EXPECT_EQ(test::messages().texts(), QStringList{QString::fromUtf8(c.told) + kGoesOn});
        EXPECT_EQ(readFile(database), before);
        EXPECT_TRUE(QDir(folder.path()).entryList({QStringLiteral("ComTemp*")}).isEmpty())
            << QDir(folder.path()).entryList().join(u' ').toStdString();

        const ino_t inode = test::inodeOf(database);
        test::messages().clear();
        EXPECT_TRUE(RunStartupSteps([](const QString&) {}));
        EXPECT_TRUE(test::messages().texts().isEmpty());
        EXPECT_NE(test::inodeOf(database), inode) << "the next start compacts it";
        CloseDatabase();
        test::messages().clear();
    }
}

// A file system that links no file (a stick formatted for other systems):
// main.mdb is renamed aside while its copy takes its place, and is never
// lost.  A copy that changes or fails as it is renamed leaves main.mdb as it
// was, put back; where it cannot be put back either, the start ends and says
// where main.mdb is kept, and never goes on as compacted.
TEST(CopyRenameFaults, WithoutHardLinksMainIsRenamedAsideAndNeverLost) {
    enum class Fault { None, CopyChanged, CopyNotRenamed, NotPutBack };
    struct Case {
        const char* name;
        Fault fault;
        const char* told; // empty for none; %1 where main.mdb is kept
    };
    const Case cases[] = {
        {"nothing goes wrong", Fault::None, ""},
        {"the copy changed as it takes main.mdb's place", Fault::CopyChanged,
         "The database could not be compacted: its copy changed as it took the place of main.mdb."
         "\r\nThe program starts with the database as it was."},
        {"the copy's rename failed", Fault::CopyNotRenamed,
         "The database could not be compacted: its checked copy could not take the place of "
         "main.mdb. The program's folder is gone or cannot be written to: check that it is there "
         "and that you may write in it, then try again.\r\nThe program starts with the database "
         "as it was."},
        {"the copy changed and main.mdb could not be put back", Fault::NotPutBack,
         "The compacted copy of the database could not take the place of main.mdb, and main.mdb "
         "as it was could not be put back: it is kept as \"%1\".\r\nMove main.mdb, if there is "
         "one, out of the program's folder, name the kept file main.mdb and start the program "
         "again."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempProgramFolder folder;
        schoolToCompact();
        const QString database = ProgramFolder::database();
        const QByteArray before = readFile(database);
        const ino_t inode = test::inodeOf(database);
        QString keptAs;
        crash::refuseLinks(EPERM);
        crash::watchRenames([&](const char* from, const char* to) {
            if (endsWith(from, "/main.mdb"))
                keptAs = QFile::decodeName(to);
            if ((c.fault == Fault::CopyChanged || c.fault == Fault::NotPutBack) &&
                endsWith(from, "/ComTemp.mdb") && endsWith(to, "/main.mdb")) {
                QFile file(QFile::decodeName(from));
                ASSERT_TRUE(file.open(QIODevice::ReadWrite));
                file.resize(file.size() - Connection::kPageSize);
            }
        });
        crash::failRenames([&](const char* from, const char* to) {
            if (c.fault == Fault::CopyNotRenamed)
                return endsWith(from, "/ComTemp.mdb") && endsWith(to, "/main.mdb");
            return c.fault == Fault::NotPutBack && !keptAs.isEmpty() &&
                   QFile::decodeName(from) == keptAs && endsWith(to, "/main.mdb");
        });
        test::messages().clear();
        const bool started = RunStartupSteps([](const QString&) {});
        crash::watchRenames({});
        crash::failRenames({});
        crash::refuseLinks(0);
        CloseDatabase();
        ASSERT_FALSE(keptAs.isEmpty()) << "main.mdb was renamed aside";
        EXPECT_TRUE(keptAs.contains(QStringLiteral("/") + DatabaseAsItWasStem() + u'-'))
            << keptAs.toStdString();
        QString told = QString::fromUtf8(c.told);
        if (c.fault == Fault::NotPutBack)
            told = told.arg(QDir::toNativeSeparators(keptAs));
        EXPECT_EQ(test::messages().texts(), told.isEmpty() ? QStringList() : QStringList{told});
        EXPECT_EQ(started, c.fault != Fault::NotPutBack);
        switch (c.fault) {
        case Fault::None:
            EXPECT_NE(test::inodeOf(database), inode) << "compacted";
            EXPECT_FALSE(QFile::exists(keptAs));
            break;
        case Fault::CopyChanged:
        case Fault::CopyNotRenamed:
            EXPECT_EQ(readFile(database), before);
            EXPECT_EQ(test::inodeOf(database), inode);
            EXPECT_FALSE(QFile::exists(keptAs));
            break;
        case Fault::NotPutBack: {
            EXPECT_EQ(readFile(keptAs), before) << "main.mdb as it was, where the message says";
            // The next start finds the changed copy under main.mdb's name, refuses it and
            // puts main.mdb as it was back by itself.
            test::messages().clear();
            crash::refuseLinks(EPERM);
            EXPECT_TRUE(RunStartupSteps([](const QString&) {}));
            crash::refuseLinks(0);
            CloseDatabase();
            const QStringList shown = test::messages().texts();
            ASSERT_EQ(shown.size(), 1);
            EXPECT_TRUE(shown[0].contains(
                QStringLiteral("The database as it was before an interrupted compaction, kept as "
                               "\"%1\", is put "
                               "back in its place; the refused file is kept as \"")
                    .arg(QDir::toNativeSeparators(keptAs))))
                << shown[0].toStdString();
            EXPECT_FALSE(QFile::exists(keptAs));
            EXPECT_EQ(QDir(folder.path()).entryList({QStringLiteral("main-refused-*.mdb")}).size(),
                      1);
            break;
        }
        }
        EXPECT_TRUE(QDir(folder.path()).entryList({QStringLiteral("ComTemp.mdb*")}).isEmpty());
        test::messages().clear();
    }
}

// The menu's compaction on a file system that links no file, whose copy
// changed on its way and after which main.mdb as it was could not take its
// name back: the clerk is told where it is kept and what to do, never that the
// database is as it was, and the program closes rather than go on in the file
// under main.mdb's name.  The next start puts main.mdb as it was back itself.
TEST(CopyRenameFaults, TheMenusCompactionThatCannotPutMainBackSaysWhereItIsAndCloses) {
    test::TempProgramFolder folder;
    schoolToCompact();
    const QByteArray before = readFile(ProgramFolder::database());
    OpenDatabase();
    MainWindow window([](WindowRegistry&) {}, [](MainCommands&) {});
    window.show();
    QString keptAs;
    crash::refuseLinks(EPERM);
    crash::watchRenames([&](const char* from, const char* to) {
        if (endsWith(from, "/main.mdb"))
            keptAs = QFile::decodeName(to);
        if (endsWith(from, "/ComTemp.mdb") && endsWith(to, "/main.mdb")) {
            QFile file(QFile::decodeName(from));
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            file.resize(file.size() - Connection::kPageSize);
        }
    });
    crash::failRenames([&](const char* from, const char* to) {
        return !keptAs.isEmpty() && QFile::decodeName(from) == keptAs && endsWith(to, "/main.mdb");
    });
    test::messages().clear();
    window.compactAndRepair();
    crash::watchRenames({});
    crash::failRenames({});
    crash::refuseLinks(0);

    ASSERT_FALSE(keptAs.isEmpty());
    EXPECT_EQ(test::messages().texts(),
              QStringList{QStringLiteral(
                              "The compacted copy of the database could not take the place of "
                              "main.mdb, and main.mdb as it was could not be put back: it is kept "
                              "as \"%1\".\r\nMove main.mdb, if there is one, out of the "
                              "program's folder, name the kept file main.mdb and start the "
                              "program again.\r\nThe program closes now.")
                              .arg(QDir::toNativeSeparators(keptAs))});
    EXPECT_FALSE(DbConnection().isOpen()) << "nothing more is done in the file under its name";
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(readFile(keptAs), before);

    test::messages().clear();
    EXPECT_TRUE(RunStartupSteps([](const QString&) {}));
    CloseDatabase();
    EXPECT_FALSE(QFile::exists(keptAs)) << "put back, then compacted";
    ASSERT_EQ(test::messages().texts().size(), 1);
    EXPECT_TRUE(test::messages().texts()[0].contains(QStringLiteral("is put back in its place")));
    test::messages().clear();
}

// The menu's compaction on a disk with no room for its copy says what to do,
// as a backup on a full disk does.
TEST(CopyRenameFaults, TheMenusCompactionOnAFullDiskSaysToMakeRoom) {
    test::TempProgramFolder folder;
    schoolToCompact();
    OpenDatabase();
    MainWindow window([](WindowRegistry&) {}, [](MainCommands&) {});
    window.show();
    test::messages().clear();
    {
        // Room for a quarter of the copy.
        const test::FileSizeLimit full(rlim_t(QFileInfo(ProgramFolder::database()).size() / 4));
        window.compactAndRepair();
    }
    const QStringList shown = test::messages().texts();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(
        shown[0].endsWith(QStringLiteral("\r\nThe database is as it was.\r\n") + DiskFullAdvice()))
        << shown[0].toStdString();
    EXPECT_TRUE(DbConnection().isOpen());
    CloseDatabase();
    test::messages().clear();
}

// A copy an interrupted compaction kept that a restore cannot set aside for
// good stops the restore before the restored file takes main.mdb's name: any
// start after it would take the copy for one of the restored file and remove
// it.  The copies already set aside take their names back.
TEST(RestoreFaults, ACopyThatCannotBeSetAsideStopsTheRestore) {
    test::TempProgramFolder folder;
    QTemporaryDir backups;
    clsHuffman coder;
    MakeBackup(coder, backups.path());
    DbConnection().exec(QStringLiteral("UPDATE basic SET SchoolName = 'Later'"));
    CloseDatabase();
    const QString first = folder.file(QStringLiteral("ComTemp-kept-20260101-090000.mdb"));
    const QString second = folder.file(QStringLiteral("ComTemp-kept-20260102-090000.mdb"));
    ASSERT_TRUE(QFile::copy(ProgramFolder::database(), first));
    ASSERT_TRUE(QFile::copy(ProgramFolder::database(), second));
    const QByteArray before = readFile(ProgramFolder::database());
    OpenDatabase();
    crash::failRenames(
        [&](const char* from, const char*) { return QFile::decodeName(from) == second; });
    test::messages().clear();
    const bool restored =
        RestoreDatabase(coder, BackupFileName(backups.path(), QDate::currentDate()));
    crash::failRenames({});
    EXPECT_FALSE(restored);
    EXPECT_EQ(test::messages().texts(),
              QStringList{QStringLiteral(
                  "The database was not restored.\r\nA copy of the database that an interrupted "
                  "compaction kept beside it could not be set aside, so that no later start "
                  "removes it. Check that the program's folder is there and that you may write in "
                  "it, then try again.\r\nThe database in use is unchanged.")});
    EXPECT_TRUE(QFile::exists(first));
    EXPECT_TRUE(QFile::exists(second));
    EXPECT_TRUE(
        QDir(folder.path()).entryList({KeptBeforeRestoreStem() + QStringLiteral("-*")}).isEmpty());
    ASSERT_TRUE(DbConnection().isOpen());
    EXPECT_EQ(DbConnection().scalar(QStringLiteral("SELECT SchoolName FROM basic")).toString(),
              QStringLiteral("Later"));
    CloseDatabase();
    EXPECT_EQ(readFile(ProgramFolder::database()), before);
    test::messages().clear();
}

// A disk that fails to read main.mdb in the middle of a compaction: the
// start names the file and says what to do, never the engine's bare words;
// one that fails once, as the second engine copies it, is only logged, and
// the export compacts the database.
TEST(ReadFaults, AReadErrorInTheMiddleOfACompactionNamesTheFile) {
    for (const bool once : {false, true}) {
        SCOPED_TRACE(once ? "once" : "from then on");
        test::TempProgramFolder folder;
        schoolToCompact();
        const QString database = ProgramFolder::database();
        const QByteArray before = readFile(database);
        bool failing = false;
        int failed = 0;
        crash::failReads([&](const char* path, off_t offset) {
            if (!failing || !endsWith(path, "/main.mdb") || offset < 3 * Connection::kPageSize)
                return false;
            ++failed;
            if (once)
                failing = false;
            return true;
        });
        SetCompactionFault([&](CompactionStep step, const QString&) {
            if (step == CompactionStep::StartWorkers)
                failing = true;
        });
        test::messages().clear();
        const qsizetype logged = readFile(Log::path()).size();
        const bool started = RunStartupSteps([](const QString&) {});
        crash::failReads({});
        SetCompactionFault({});
        CloseDatabase();
        EXPECT_GE(failed, 1);
        if (once) {
            EXPECT_TRUE(started);
            EXPECT_TRUE(test::messages().texts().isEmpty());
            EXPECT_TRUE(readFile(Log::path())
                            .mid(logged)
                            .contains("The compaction's copy by the second engine failed"));
        } else {
            EXPECT_FALSE(started);
            EXPECT_EQ(test::messages().texts(),
                      QStringList{QStringLiteral(
                                      "\"%1\" could not be read from the disk: input/output "
                                      "error. The file could not be read from the disk, which "
                                      "may be failing: try again, and if it fails again, restore "
                                      "the latest backup.")
                                      .arg(database)});
            EXPECT_EQ(readFile(database), before);
        }
        EXPECT_TRUE(QDir(folder.path()).entryList({QStringLiteral("ComTemp*")}).isEmpty());
        test::messages().clear();
    }
}

// A backup stopped at any step, by a kill or a step that fails, leaves the
// backup folder as it was (the day's earlier backup whole, if there was one)
// or holding the whole new backup: never a partial file of its own, which no
// start clears from a folder the user chose.  Only a kill between the last
// two steps that put it over the day's earlier backup (named, then renamed
// over it) leaves the whole new backup under a temporary name beside it.
TEST(BackupFaults, ABackupStoppedAtAnyStepLeavesNoPartOfItInTheBackupFolder) {
    test::TempProgramFolder program(false);
    const QString database = ProgramFolder::database();
    const QByteArray whole = readFile(database);
    const QByteArray earlier = QByteArrayLiteral("the backup made earlier that day");
    const QString name = QStringLiteral("Backup5-1-2010.qbk");
    // What a backup file holds, empty for what is no whole backup.
    const auto decoded = [](const QString& path) -> QByteArray {
        QByteArray bytes = readFile(path);
        try {
            clsHuffman().DecodeByte(bytes, qint32(bytes.size()));
        } catch (const HuffmanError&) {
            return {};
        }
        return bytes;
    };
    for (const bool hadOne : {false, true}) {
        // The steps of a whole backup into a folder in this state.
        long total = 0;
        {
            QTemporaryDir folder;
            if (hadOne)
                writeFile(folder.filePath(name), earlier);
            crash::armFault(0, crash::Fault::Fail);
            clsHuffman().EncodeFile(database, folder.filePath(name));
            total = crash::disarmFault();
            ASSERT_EQ(decoded(folder.filePath(name)), whole);
            ASSERT_EQ(filesIn(folder.path()), QStringList{name});
        }
        ASSERT_GE(total, 3) << "the writes, the sync and the step that names the file";
        for (const crash::Fault fault : {crash::Fault::Kill, crash::Fault::Fail}) {
            for (long step = 1; step <= total; ++step) {
                SCOPED_TRACE(testing::Message()
                             << (hadOne ? "an earlier backup that day, " : "the day's first, ")
                             << (fault == crash::Fault::Kill ? "killed" : "failed") << " at step "
                             << step << " of " << total);
                QTemporaryDir folder;
                const QString backup = folder.filePath(name);
                if (hadOne)
                    writeFile(backup, earlier);
                const QStringList before = filesIn(folder.path());
                if (fault == crash::Fault::Kill) {
                    const pid_t child = ::fork();
                    ASSERT_GE(child, 0);
                    if (child == 0) {
                        crash::armFault(step, fault);
                        clsHuffman().EncodeFile(database, backup);
                        ::_exit(0);
                    }
                    int status = 0;
                    ASSERT_EQ(::waitpid(child, &status, 0), child);
                    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
                } else {
                    crash::armFault(step, fault);
                    clsHuffman().EncodeFile(database, backup);
                    crash::disarmFault();
                    test::messages().clear();
                }
                const QStringList after = filesIn(folder.path());
                if (after == QStringList{name} && decoded(backup) == whole)
                    continue; // the whole new backup
                const bool renameKilled =
                    hadOne && fault == crash::Fault::Kill && step == total - 1;
                if (renameKilled && after.size() == 2 && after.contains(name)) {
                    QStringList others = after;
                    others.removeOne(name);
                    EXPECT_TRUE(IsTemporaryFileOf(others.first(), {name}));
                    EXPECT_EQ(decoded(folder.filePath(others.first())), whole);
                } else {
                    EXPECT_EQ(after, before);
                }
                if (hadOne) {
                    EXPECT_EQ(readFile(backup), earlier);
                }
            }
        }
    }
}

namespace {

class WayScope {
public:
    explicit WayScope(bool fast) : m_before(SetFastCompaction(fast)) {}
    ~WayScope() { SetFastCompaction(m_before); }

private:
    bool m_before;
};

// The compaction's copy of main.mdb, under its temporary name.
bool isTheCopy(const char* path) {
    return QFile::decodeName(path).contains(QStringLiteral("/ComTemp.mdb."));
}

} // namespace

// A compaction's copy that the disk fails to read, or that is found cut
// short, as it is written or as it is checked: told as the copy's failure,
// either way, never as main.mdb's nor by the copy's temporary name (gone by
// the time the words are read); main.mdb is as it was and no copy is left.
TEST(CopyReadFaults, ACopyTheDiskFailsIsToldAsTheCopys) {
    enum class Fault { Read, Cut };
    struct Case {
        const char* name;
        bool fast; // the second engine's way tried first
        CompactionStep from;
        Fault fault;
        const char* told;
    };
    const char* const unreadable = "The database could not be compacted: the copy did not pass its "
                                   "check: it could not be read back from the disk.";
    const char* const unsound = "The database could not be compacted: the copy did not pass its "
                                "check: its first page is not sound.";
    const Case cases[] = {
        {"its reads failing as the export writes it", false, CompactionStep::Export, Fault::Read,
         unreadable},
        {"its reads failing as the export's copy is checked", false, CompactionStep::CheckCopy,
         Fault::Read, unreadable},
        {"its reads failing as either way's copy is checked", true, CompactionStep::CheckCopy,
         Fault::Read, unreadable},
        {"cut short as the export's copy is checked", false, CompactionStep::CheckCopy, Fault::Cut,
         unsound},
        {"cut short as either way's copy is checked", true, CompactionStep::CheckCopy, Fault::Cut,
         unsound},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempProgramFolder folder;
        schoolToCompact();
        const QString database = ProgramFolder::database();
        const QByteArray before = readFile(database);
        const WayScope way(c.fast);
        bool failing = false;
        int failed = 0;
        crash::failReads([&](const char* path, off_t) {
            if (!failing || !isTheCopy(path))
                return false;
            ++failed;
            return true;
        });
        SetCompactionFault([&](CompactionStep step, const QString& copy) {
            if (step != c.from)
                return;
            if (c.fault == Fault::Read) {
                failing = true;
            } else if (!copy.isEmpty()) {
                ASSERT_TRUE(QFile::resize(copy, 100));
            }
        });
        QString told;
        try {
            CompactDatabase(database, ProgramFolder::compactionTarget(), DatabaseKey());
        } catch (const CompactionFailed& error) {
            told = error.message();
        }
        crash::failReads({});
        SetCompactionFault({});
        if (c.fault == Fault::Read) {
            EXPECT_GE(failed, 1);
        }
        EXPECT_EQ(told.toStdString(), c.told);
        EXPECT_EQ(readFile(database), before);
        EXPECT_TRUE(QDir(folder.path()).entryList({QStringLiteral("ComTemp*")}).isEmpty());
    }
}
