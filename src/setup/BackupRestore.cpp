#include "setup/BackupRestore.h"

#include "core/Clock.h"
#include "core/DbError.h"
#include "core/Failures.h"
#include "core/FileKind.h"
#include "core/FileReplace.h"
#include "core/Messages.h"
#include "core/ProgramFolder.h"
#include "db/Connection.h"
#include "db/Database.h"
#include "db/JudgedFile.h"
#include "db/LeftoverFiles.h"
#include "setup/DatabaseJudge.h"
#include "setup/Huffman.h"

#include <QDir>
#include <QFile>
#include <future>
#include <new>
#include <optional>
#include <unistd.h>
#include <utility>

namespace qm {

namespace {

constexpr int kCheckCacheKiB = 2048;
constexpr int kOutOfMemory = 7; // the engine's code

const QString kRestoreTitle = QStringLiteral("Restore Database ....");
const QString kForeignDatabase =
    QStringLiteral("The backup file does not hold a database of this program.");
const QString kBackupSubject = QStringLiteral("The database in the backup file");
const QString kDamagedDatabase = kBackupSubject + QStringLiteral(" is damaged.");

RestoreFault& faultHook() {
    static RestoreFault hook;
    return hook;
}

void step(RestoreStep at) {
    if (faultHook())
        faultHook()(at);
}

// A failure of one step of the restore, in words for the user.
struct RestoreFailure {
    QString reason;
};

const QString kFolderAdvice =
    QStringLiteral("Check that the program's folder is there and that you may write in it, then "
                   "try again.");

// The disk advice, to follow a colon.
QString diskFull() {
    return DiskFullAdvice().at(0).toLower() + DiskFullAdvice().mid(1);
}

// Not enough memory `to` do a step of the restore, and what to do.
QString notEnoughMemory(const QString& to) {
    return QStringLiteral("There was not enough memory to %1. Close other programs, then try "
                          "again.")
        .arg(to);
}

// What failed when the files themselves failed the restore, in plain words,
// and what to do; empty for any other failure.
QString filesFailed(const DbError& error) {
    switch (FileFaultOf(error)) {
    case FileFault::Access:
        return QStringLiteral("The restored database could not be read or written in the "
                              "program's folder. ") +
               kFolderAdvice;
    case FileFault::Read:
        return QStringLiteral("The restored database could not be read from the disk, which "
                              "may be failing. Try again.");
    case FileFault::ReadRefused:
        return QStringLiteral("The restored database could not be read in the program's "
                              "folder. ") +
               kFolderAdvice;
    case FileFault::Full:
        return QStringLiteral("The restored database could not be written: ") + diskFull();
    case FileFault::OutOfMemory:
        return notEnoughMemory(QStringLiteral("check the restored database"));
    case FileFault::Damaged:
    case FileFault::None:
        break;
    }
    return {};
}

// Why the database did not open after a restore, in plain words.
QString reopenFailed(const DbError& error) {
    switch (FileFaultOf(error)) {
    case FileFault::Access:
        return QStringLiteral("The database could not be opened again in the program's folder. ") +
               kFolderAdvice;
    case FileFault::Read:
        return QStringLiteral("The database could not be opened again: it could not be read "
                              "from the disk, which may be failing. Try again.");
    case FileFault::ReadRefused:
        return QStringLiteral("The database could not be opened again in the program's "
                              "folder. ") +
               kFolderAdvice;
    case FileFault::Full:
        return QStringLiteral("The database could not be opened again: ") + diskFull();
    case FileFault::OutOfMemory:
        return notEnoughMemory(QStringLiteral("open the database again"));
    case FileFault::Damaged:
    case FileFault::None:
        break;
    }
    return error.message();
}

// The decoder's failure to read the backup file or to write what it decodes,
// in plain words; its own texts for the backup file's contents.
QString decodingFailed(const HuffmanError& error) {
    if (error.kind() == HuffmanError::Kind::MissingSource)
        return QStringLiteral("The backup file does not exist.");
    if (error.kind() != HuffmanError::Kind::File)
        return error.description();
    switch (error.number()) {
    case HuffmanError::DiskFull:
        return QStringLiteral("The backup file could not be decoded into the program's folder: ") +
               diskFull();
    case HuffmanError::OutOfMemory:
        return notEnoughMemory(QStringLiteral("decode the backup file"));
    case HuffmanError::Overflow:
        return error.description();
    case HuffmanError::DiskNotReady:
        return QStringLiteral("The backup file could not be read: its drive holds no disk. Put "
                              "the disk in, then try again.");
    default:
        return QStringLiteral("The backup file could not be read, or decoded into the program's "
                              "folder. Check that the backup file is there and that you may read "
                              "it, and that the program's folder is there and that you may write "
                              "in it, then try again.");
    }
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    const QString failure =
        QStringLiteral("\"%1\" cannot be read.").arg(QDir::toNativeSeparators(path));
    if (!file.open(QIODevice::ReadOnly))
        throw RestoreFailure{failure};
    QByteArray bytes = file.readAll();
    if (file.error() != QFile::NoError)
        throw RestoreFailure{failure};
    return bytes;
}

// `content` is the account of every page, or none for a file that holds no
// page.
QString checkOpenDatabase(Connection& db, std::future<QString>& content) {
    // Every b-tree page read and checked by the engine while the account,
    // which also holds every index against its table, runs: what the restore
    // takes, every start takes.
    const auto pages = [&]() -> QString {
        const QString integrity = db.scalar(QStringLiteral("PRAGMA quick_check")).toString();
        // A page used twice or a record that does not fit is damage (thrown);
        // texts and sessions beyond any school's are found before a row is read.
        if (content.valid()) {
            const QString problem = content.get();
            if (!problem.isEmpty())
                return QStringLiteral("%1 %2.").arg(kBackupSubject, problem);
        }
        return integrity == QLatin1String("ok") ? QString() : kDamagedDatabase;
    };
    const DatabaseVerdict verdict = JudgeDatabase(db, kBackupSubject, pages);
    return verdict.kind == DatabaseVerdict::Kind::Foreign ? kForeignDatabase : verdict.message;
}

// Writes what a write-ahead log holds into the database file and goes back to
// the rollback journal, so the file alone holds every saved change: a backup
// copies only that file.  False when the engine kept the log.
bool leaveWriteAheadLog(Connection& db) {
    const auto mode = [&db](const QString& pragma) {
        return db.scalar(pragma).toString().toLower();
    };
    if (mode(QStringLiteral("PRAGMA journal_mode")) != QLatin1String("wal"))
        return true;
    return mode(QStringLiteral("PRAGMA journal_mode = DELETE")) == QLatin1String("delete");
}

// The same for main.mdb, on the program's connection while it is open.
bool leaveWriteAheadLogOf(const QString& database) {
    Connection& shared = DbConnection();
    if (shared.isOpen())
        return leaveWriteAheadLog(shared);
    if (!QFile::exists(database))
        return true; // the coder reports the missing file
    Connection own;
    own.open(database, DatabaseKey());
    return leaveWriteAheadLog(own);
}

void removeIfPresent(const QString& path) {
    if (!QFile::exists(path))
        return;
    try {
        removeDatabaseFile(path);
    } catch (const DbError& error) {
        // A leftover is overwritten by the next restore.
        LogFailure(QStringLiteral("A file left by a restore could not be removed."), error);
    }
}

// Keeps main.mdb under the name of the database before the restore: a second
// name for the same file where the file system allows it, else a copy.
void keepDatabaseBeforeRestore(const QString& database, const QString& before) {
    removeIfPresent(before);
    QFile::remove(StartedAfterRestoreMarker());
    if (::link(QFile::encodeName(database).constData(), QFile::encodeName(before).constData()) == 0)
        return;
    writeFileAtomically(before, readFile(database));
}

// A restore that stops, or goes back: the copies take their names back.
void putCopiesBack(QList<MovedCopy>& moved) {
    try {
        PutCopiesBack(moved);
    } catch (const DbError& error) {
        LogFailure(QStringLiteral("A copy set aside for good before a restore could not take its "
                                  "name back; it stays set aside."),
                   error);
    }
    moved.clear();
}

// Copies interrupted compactions kept beside main.mdb may hold work the
// backup lacks: they are set aside for good before the restored file takes
// main.mdb's name, so that no start after it, stopped or not, takes them for
// copies of the restored file and removes them.  On a failure the restore
// does not go on (and its caller puts back those moved).
void keepCompactionCopiesForGood(QList<MovedCopy>& moved) {
    try {
        KeepCompactionCopiesForGood(ProgramFolder::databaseFolder(), KeptBeforeRestoreStem(),
                                    moved);
    } catch (const DbError& error) {
        LogFailure(QStringLiteral("A copy kept by an interrupted compaction could not be set "
                                  "aside for good before a restore."),
                   error);
        throw RestoreFailure{QStringLiteral("A copy of the database that an interrupted "
                                            "compaction kept beside it could not be set aside, "
                                            "so that no later start removes it. ") +
                             kFolderAdvice};
    }
}

void replaceWithDecoded(clsHuffman& coder, const QString& backupFile, const QString& tempName,
                        QList<MovedCopy>& keptForGood) {
    const FileKind kind = FileKindAt(backupFile);
    if (kind == FileKind::None)
        throw RestoreFailure{QStringLiteral("The backup file does not exist.")};
    // A folder or a named pipe chosen as the backup, told as what it is.
    if (kind != FileKind::File)
        throw RestoreFailure{NotAFileMessage(QDir::toNativeSeparators(backupFile), kind) +
                             QStringLiteral(" Choose a backup file, then try again.")};
    // Decoded beside the file main.mdb is (or links to), which it replaces by a rename.
    const QString temp = QDir(ProgramFolder::databaseFolder()).filePath(tempName);
    try {
        // A journal left beside the decoded copy would be played back into it.
        removeJournalsOf(temp);
        step(RestoreStep::Decode);
        coder.DecodeToFile(backupFile, temp);
    } catch (const HuffmanError& error) {
        throw RestoreFailure{decodingFailed(error)};
    } catch (const std::bad_alloc&) {
        throw RestoreFailure{notEnoughMemory(QStringLiteral("decode the backup file"))};
    } catch (const DbError& error) {
        LogFailure(QStringLiteral("The backup file was not decoded."), error);
        const QString files = filesFailed(error);
        throw RestoreFailure{files.isEmpty() ? error.message() : files};
    }

    const QString database = ProgramFolder::databaseFile();
    try {
        const QString problem = RestoredDatabaseProblem(temp, DatabaseKey());
        if (!problem.isEmpty())
            throw RestoreFailure{problem};
        // First, so that a restore they stop leaves nothing behind.
        keepCompactionCopiesForGood(keptForGood);
        keepDatabaseBeforeRestore(database, DatabaseBeforeRestore());
        // A journal beside main.mdb would be played back into the restored file.
        removeJournalsOf(database);
        replaceFile(temp, database);
    } catch (const DbError& error) {
        LogFailure(QStringLiteral("The restored database was not put in place."), error);
        putCopiesBack(keptForGood);
        removeIfPresent(temp);
        const QString files = filesFailed(error);
        throw RestoreFailure{files.isEmpty() ? error.message() : files};
    } catch (const RestoreFailure&) {
        putCopiesBack(keptForGood);
        removeIfPresent(temp);
        throw;
    } catch (const std::bad_alloc&) {
        // The check's (its buffers, texts and rows) or the copy of main.mdb's.
        putCopiesBack(keptForGood);
        removeIfPresent(temp);
        throw RestoreFailure{notEnoughMemory(QStringLiteral("check the restored database"))};
    }
}

void tellCopiesKeptForGood(const QStringList& kept) {
    if (kept.isEmpty())
        return;
    QStringList quoted;
    for (const QString& path : kept)
        quoted << QStringLiteral("\"%1\"").arg(QDir::toNativeSeparators(path));
    Messages::show(
        kept.size() == 1
            ? QStringLiteral("A copy of the database that an interrupted compaction kept lies "
                             "beside it, now as %1: it may hold work newer than the backup just "
                             "restored. The program never removes it. To start with it, move "
                             "main.mdb out of the program's folder and name the copy main.mdb; "
                             "the program checks it as it checks main.mdb.")
                  .arg(quoted.first())
            : QStringLiteral("Copies of the database that interrupted compactions kept lie beside "
                             "it, now as %1: they may hold work newer than the backup just "
                             "restored. The program never removes them. To start with one, move "
                             "main.mdb out of the program's folder and name the copy main.mdb; "
                             "the program checks it as it checks main.mdb.")
                  .arg(quoted.join(QStringLiteral(", "))));
}

// Opens main.mdb again; running out of memory fails it as the engine's own
// lack of memory does, with the connection closed.
void reopenDatabase() {
    try {
        step(RestoreStep::Reopen);
        OpenDatabase();
    } catch (const std::bad_alloc&) {
        CloseDatabase();
        throw DbError(kOutOfMemory, QStringLiteral("out of memory"));
    }
}

// Ends with what the office has now: the database as it was, open, or, when
// it could not be opened again either, what to do.
void showFailure(const QString& reason) {
    const QString now = DbConnection().isOpen()
                            ? QStringLiteral("The database in use is unchanged.")
                            : QStringLiteral("The database is unchanged, but it could not be "
                                             "opened again: close the program and start it "
                                             "again.");
    Messages::show({QStringLiteral("The database was not restored.\r\n") + reason +
                        QStringLiteral("\r\n") + now,
                    kRestoreTitle, MessageIcon::Critical});
}

} // namespace

QString BackupFileName(const QString& folder, const QDate& day) {
    const QString name = QStringLiteral("Backup%1-%2-%3.qbk")
                             .arg(day.day())
                             .arg(day.month())
                             .arg(day.year(), 4, 10, QLatin1Char('0'));
    return QDir(folder).filePath(name);
}

void MakeBackup(clsHuffman& coder, const QString& folder) {
    const QString database = ProgramFolder::database();
    bool whole = false;
    try {
        whole = leaveWriteAheadLogOf(database);
    } catch (const DbError& error) {
        // Said below in the user's words; the log keeps the reason.
        LogFailure(
            QStringLiteral("The database could not leave its write-ahead log before a backup."),
            error);
    }
    if (!whole) {
        Messages::showError(QStringLiteral("The database was not backed up: its latest changes "
                                           "could not be written into the database file first."));
        return;
    }
    coder.EncodeFile(database, BackupFileName(folder, Clock::today()));
}

QString RestoredDatabaseProblem(const QString& path, const QString& key) {
    std::optional<JudgedFile> file;
    std::future<QString> content; // ends before the file it reads
    try {
        // Page 1 proved and as the program writes it before the engine reads
        // it, then every page the database uses, each used once, on a thread
        // beside the engine's check: the key is derived once, here.
        file.emplace(path, key, FirstPage(), path);
        content = file->contentProblemBeside();
        // What the next compaction leaves out, said in the log.
        file->noteUnusedParts();
        // One pass over the file needs no large cache.
        file->connection().exec(QStringLiteral("PRAGMA cache_size = -%1").arg(kCheckCacheKiB));
    } catch (const DbError& error) {
        if (error.code() == DbError::Damaged) {
            LogFailure(QStringLiteral("The restored database is damaged."), error);
            return kDamagedDatabase;
        }
        if (const QString files = filesFailed(error); !files.isEmpty()) {
            LogFailure(QStringLiteral("The restored database could not be checked."), error);
            return files;
        }
        return kForeignDatabase;
    }
    try {
        step(RestoreStep::Check);
        return checkOpenDatabase(file->connection(), content);
    } catch (const DbError& error) {
        LogFailure(QStringLiteral("The restored database's check failed."), error);
        if (error.code() == DbError::NotADatabase)
            return kForeignDatabase;
        const QString files = filesFailed(error);
        return files.isEmpty() ? kDamagedDatabase : files;
    }
}

RestoreFault SetRestoreFault(RestoreFault fault) {
    return std::exchange(faultHook(), std::move(fault));
}

QString DatabaseBeforeRestore() {
    return QDir(ProgramFolder::databaseFolder())
        .filePath(QStringLiteral("main_before_restore.mdb"));
}

QString StartedAfterRestoreMarker() {
    return ProgramFolder::file(QStringLiteral("main_before_restore.started"));
}

bool RestoreDatabase(clsHuffman& coder, const QString& backupFile, const QString& tempName) {
    PauseDashboard pause;
    CloseDatabase();
    QString failure;
    QList<MovedCopy> keptForGood;
    try {
        replaceWithDecoded(coder, backupFile, tempName, keptForGood);
    } catch (const RestoreFailure& error) {
        failure = error.reason;
    }
    try {
        reopenDatabase();
    } catch (const DbError& error) {
        LogFailure(QStringLiteral("The database did not open after a restore."), error);
        if (failure.isEmpty()) {
            // The restored file passed its checks yet does not open: go back.
            failure = reopenFailed(error);
            try {
                writeFileAtomically(ProgramFolder::databaseFile(),
                                    readFile(DatabaseBeforeRestore()));
                // The database as it was is back: so are the copies beside it.
                putCopiesBack(keptForGood);
                reopenDatabase();
            } catch (const DbError& again) {
                failure += QStringLiteral("\r\n") + reopenFailed(again);
            } catch (const RestoreFailure& again) {
                failure += QStringLiteral("\r\n") + again.reason;
            } catch (const std::bad_alloc&) { // the copy of the database before the restore
                failure += QStringLiteral("\r\n") +
                           notEnoughMemory(QStringLiteral("open the database again"));
            }
        } else {
            failure += QStringLiteral("\r\n") + reopenFailed(error);
        }
    }
    pause.resume();
    if (!failure.isEmpty()) {
        showFailure(failure);
        return false;
    }
    tellCopiesKeptForGood(MovedTo(keptForGood));
    return true;
}

} // namespace qm
