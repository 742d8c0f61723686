#include "db/Compaction.h"

#include "core/AddressSpace.h"
#include "core/Failures.h"
#include "core/FileReplace.h"
#include "core/Log.h"
#include "core/SystemErrors.h"
#include "core/WorkerPool.h"
#include "db/Connection.h"
#include "db/CopyProof.h"
#include "db/SchemaCheck.h"
#include "schema/ProgramSchema.h"
#include "storage/AccountFeed.h"
#include "storage/AccountWalk.h"
#include "storage/CipherFileSystem.h"
#include "storage/DecryptedPages.h"
#include "storage/FileCipher.h"
#include "storage/FileHeader.h"
#include "storage/FileRefusals.h"
#include "storage/FirstPage.h"
#include "storage/NotingFileSystem.h"
#include "storage/PageAccount.h"
#include "storage/SecondEngine.h"
#include "storage/StoredContent.h"
#include "storage/WrittenPages.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <memory>
#include <optional>
#include <pwd.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace qm {

namespace {

// One pass over the source reads each page once: a small cache serves it as
// well as a large one, without paying to fill the large one first.
constexpr int kCompactionCacheKiB = 2 * 1024;
// Space kept free beside the copy, so the day's first saves still fit.
constexpr qint64 kReserveBytes = 4 * 1024 * 1024;
// The crypto of the pages is the work of the workers; a few take most of its
// time off a start without crowding the machine.  One more syncs the copy
// while it is checked.
constexpr unsigned kCryptoWorkers = 4;
// The share of the progress the copy reaches before it is checked.
constexpr int kCopiedShare = 85;
// Address space a way needs beside what the process maps already: the
// malloc arenas its threads would add (none where they take those of ended
// threads, as the export those of a failed second engine's way), the
// engines' caches and the crypto.  Short of it, the encrypted engine's page
// code fails allocations without a check and crashes; the way is not tried
// at all.
constexpr qint64 kAddressMarginBytes = qint64(64) << 20;
constexpr qint64 kExportHeapBytes = qint64(32) << 20;

unsigned compactionWorkers() {
    return std::min(WorkerPool::processors(), kCryptoWorkers) + 1;
}

qint64 addressSpaceNeeded(unsigned threads, qint64 heap) {
    return NewArenaBytes(int(threads)) + heap + kAddressMarginBytes;
}

// Why a way that needs `needed` bytes of address space cannot be tried now;
// empty when it can.
QString shortOfAddressSpace(qint64 needed) {
    const qint64 left = AddressSpaceLeft();
    if (left < 0 || left >= needed)
        return {};
    return QStringLiteral("it needs about %1 MiB of address space and the process may map only "
                          "%2 MiB more")
        .arg(needed >> 20)
        .arg(left >> 20);
}

const QString& stoppedByDisplay() {
    static const QString message =
        QStringLiteral("The compaction was stopped by its progress display.");
    return message;
}

// Reports the share done, each figure once and rising; a display that fails
// stops the compaction.
class Progress {
public:
    explicit Progress(const CompactionProgress& progress) : m_progress(progress) {
        m_clock.start();
    }
    void report(int percent) {
        if (!m_progress || percent <= m_last)
            return;
        m_last = percent;
        m_clock.restart();
        try {
            m_progress(percent);
        } catch (...) {
            throw CompactionFailed(SQLITE_INTERRUPT, stoppedByDisplay());
        }
    }
    // As report(), at most every 40 ms.
    void now(int percent) {
        if (m_clock.elapsed() >= 40)
            report(percent);
    }

private:
    const CompactionProgress& m_progress;
    QElapsedTimer m_clock;
    int m_last = -1;
};

// Tells the caller how far the export has grown; the engine calls it every few
// thousand steps, and it looks at the file at most every 40 ms.
struct ExportWatch {
    Progress* shown = nullptr;
    QByteArray target;
    qint64 sourceBytes = 1;
    QElapsedTimer clock;
    bool failed = false;

    static int onSteps(void* self) {
        auto* watch = static_cast<ExportWatch*>(self);
        if (watch->clock.elapsed() < 40)
            return 0;
        watch->clock.restart();
        struct stat info {};
        if (::stat(watch->target.constData(), &info) != 0)
            return 0;
        try {
            watch->shown->report(int(std::min<qint64>(
                kCopiedShare - 1, qint64(info.st_size) * kCopiedShare / watch->sourceBytes)));
        } catch (...) {
            // Nothing may cross the engine; the export stops and fails instead.
            watch->failed = true;
            return 1;
        }
        return 0;
    }
};

bool& fastAllowed() {
    static bool allowed = true;
    return allowed;
}

CompactionFault& faultHook() {
    static CompactionFault hook;
    return hook;
}

CopyPageFault& pageFaultHook() {
    static CopyPageFault hook;
    return hook;
}

void step(CompactionStep at, const QString& copy = {}) {
    if (faultHook())
        faultHook()(at, copy);
}

FreeSpaceProbe& freeSpaceProbe() {
    static FreeSpaceProbe probe;
    return probe;
}

qint64 realFreeSpace(const QString& folder) {
    QStorageInfo storage(folder);
    if (!storage.isValid())
        return -1;
    return storage.bytesAvailable();
}

// ---- the owner and mode of main.mdb, kept ----

QString accountName(uid_t uid) {
    const passwd* account = ::getpwuid(uid);
    return account ? QString::fromLocal8Bit(account->pw_name) : QString::number(uid);
}

QString groupName(gid_t gid) {
    const group* named = ::getgrgid(gid);
    return named ? QString::fromLocal8Bit(named->gr_name) : QString::number(gid);
}

// Whether this process may give a file the group `gid`: one of its own.
bool inGroup(gid_t gid) {
    if (gid == ::getegid())
        return true;
    std::vector<gid_t> groups(size_t(std::max(0, ::getgroups(0, nullptr))));
    const int count = std::max(0, ::getgroups(int(groups.size()), groups.data()));
    return std::find(groups.begin(), groups.begin() + count, gid) != groups.begin() + count;
}

// Throws, naming what the copy could not be given, when this process may
// not give a file `source`'s owner and group.  Not the folder's fault, nor
// the disk's: the words carry no advice about either.
void requireOwnerKept(const QString& source) {
    struct stat info {};
    if (::stat(QFile::encodeName(source).constData(), &info) != 0)
        ThrowUnreadable(source, errno);
    if (::geteuid() == 0)
        return;
    QString kept;
    if (info.st_uid != ::geteuid())
        kept = QStringLiteral("the user account %1").arg(accountName(info.st_uid));
    else if (!inGroup(info.st_gid))
        kept = QStringLiteral("its group %1").arg(groupName(info.st_gid));
    else
        return;
    throw CouldNotCompact(
        DbError::OwnerNotKept,
        QStringLiteral("it belongs to %1, which its compacted copy could not keep").arg(kept));
}

// ---- the second engine's way ----

class UniqueFd {
public:
    explicit UniqueFd(int fd) : m_fd(fd) {}
    ~UniqueFd() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

CipherFileSystem::Fault cipherFault() {
    if (!faultHook())
        return {};
    return [](CipherFileSystemStep at) {
        switch (at) {
        case CipherFileSystemStep::DecryptSource:
            return step(CompactionStep::DecryptSource);
        case CipherFileSystemStep::EncryptCopy:
            return step(CompactionStep::EncryptCopy);
        case CipherFileSystemStep::WriteCopy:
            return step(CompactionStep::WriteCopy);
        }
    };
}

// Returns page 1 of the copy as it was proved.  `connection`: open on the
// source, closed once the copy is whole.
FirstPage copyThroughSecondEngine(const SecondEngine& engine, Connection& connection,
                                  const FirstPage& first, const QString& source,
                                  const QString& target, const QString& key, Progress& shown) {
    const FileCipher& cipher = *first.cipher;
    connection.exec(QStringLiteral("PRAGMA cache_size = -%1").arg(kCompactionCacheKiB));
    // A read lock held while the file is copied: no other connection
    // changes it meanwhile, and any journal was played back first.
    connection.exec(QStringLiteral("BEGIN"));
    // What the copy is checked against: these from page 1, each table's
    // rows from the account of the source's pages.
    CopyFacts facts;
    facts.userVersion = connection.scalar(QStringLiteral("PRAGMA user_version")).toLongLong();
    facts.applicationId = connection.scalar(QStringLiteral("PRAGMA application_id")).toLongLong();

    // Every page the second engine reads is accounted for as it reads it,
    // the rows' texts and the sessions checked against what the program
    // writes; the copy stops at the first page that fails.  Two schema rows
    // naming one root, or more sessions than a school has, refuse the file
    // before a page is copied.
    PageAccount account = StartAccount(source, cipher, PageAccount::Limits::Checked);
    if (account.failed())
        account.throwProblem();
    step(CompactionStep::StartWorkers);
    WorkerPool workers(int(compactionWorkers()), &FileCipher::releaseThreadContexts);
    // The engine's thread only hands each page over; a task on the workers
    // takes them into the account.
    AccountFeed feed(account, workers);

    // The same key and salt at the page size written: an older file's copy
    // needs no derivation of its own.
    const FileCipher writing = cipher.pageSize() == Connection::kPageSize
                                   ? cipher
                                   : FileCipher(key, cipher.salt(), Connection::kPageSize);
    ReplacingFile file(target, source);
    const UniqueFd sourceFile(::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC));
    if (sourceFile.get() < 0)
        ThrowUnreadable(source, errno);
    const qint64 sourceBytes = std::max<qint64>(1, QFileInfo(source).size());
    // What each page of the copy was written as: the proof of the copy
    // reads it back against that.
    WrittenPages written;
    std::optional<AwaitedTask> syncing;
    std::optional<CopyProof> checking;
    {
        CipherFileSystem files(workers, engine.baseVfs(), cipherFault());
        files.alterWrittenPages(pageFaultHook());
        files.watchSource([&feed](std::uint32_t page, const unsigned char* data) {
            return feed.hand(page, data);
        });
        files.serveSource("source", sourceFile.get(), cipher);
        files.takeCopy("copy", file.handle(), writing, &written);
        bool displayFailed = false;
        try {
            const auto steps = [&] {
                try {
                    shown.now(int(std::min(sourceBytes, files.copyBytesWritten()) *
                                  (kCopiedShare - 1) / sourceBytes));
                } catch (const DbError&) {
                    displayFailed = true;
                    return false;
                }
                return true;
            };
            // The copy whole: on its way to the disk, and read by the
            // encrypted engine, while the source's account is finished.
            const auto copied = [&] {
                files.finishCopy();
                syncing.emplace(workers, workers.submit([&] { file.sync(); }));
                step(CompactionStep::CheckCopy, file.temporaryPath());
                checking.emplace(file.temporaryPath(), key, workers, written);
            };
            engine.copy(files.vfs(), "source", "copy", Connection::kPageSize, {}, steps, copied);
            files.finishCopy();
        } catch (const DbError& error) {
            if (displayFailed)
                throw CompactionFailed(SQLITE_INTERRUPT, stoppedByDisplay());
            // The source's damage, not what the engine made of it: the
            // account may not have reached the page that failed the engine.
            feed.drain();
            if (account.failed())
                account.throwProblem();
            // What the engine was told of, said as it happened; a page the
            // database uses that fails its check is the database damaged.
            if (files.damagedSourcePage() > 0)
                throw DbError(DbError::Damaged,
                              DamagedPageMessage(source, files.damagedSourcePage()));
            if (!files.failure().isEmpty()) {
                if (IsFullDisk(files.failureErrno()))
                    throw FileWriteError(files.failureErrno(), files.failure());
                throw DbError(error.code(), files.failure(), error.statement());
            }
            throw;
        }
    }
    // The pages the engine had no need to read (the free list's trunks),
    // then every page used once.
    feed.drain();
    {
        DecryptedPages pages(source, cipher);
        if (!account.finish(pages)) {
            pages.throwIfUnread();
            account.throwProblem();
        }
    }
    connection.close();
    facts.rows = account.rows();
    shown.report(kCopiedShare);
    if (!checking || !syncing)
        throw DbError(SQLITE_MISUSE, QStringLiteral("the copy was never checked"));
    checking->finish(facts);
    syncing->wait();
    step(CompactionStep::PutInPlace, file.temporaryPath());
    // Renamed into place by the caller, which syncs it again; the folder's
    // sync is the caller's to insist on.
    file.commit(ReplacingFile::UnsyncedFolder::Log);
    return checking->first();
}

// ---- the encrypted engine's export ----

// The account of every page of the source, on the workers beside the
// export: the engine's export would copy a tree two tables share twice, an
// index as it finds it, and take a looping chain, so the copy is used only
// once the account took the file and the copy holds the rows it counts.
class AccountBeside {
public:
    // Reads the schema (which may refuse the file at once), then walks the
    // pages on the workers.
    AccountBeside(const QString& source, const FirstPage& first, WorkerPool& workers) {
        if (!first.cipher)
            return; // an empty database: nothing to account for
        m_account.emplace(StartAccount(source, *first.cipher, PageAccount::Limits::Checked));
        if (m_account->failed())
            m_account->throwProblem();
        m_walk.emplace(workers, workers.submit([this, source, cipher = *first.cipher, &workers] {
            WalkEveryPage(*m_account, source, cipher, workers, &m_failed);
        }));
    }

    // The account found the file damaged or unfit, or could not read it: the
    // export need not go on.
    bool failed() const { return m_failed.load(); }

    // Waits for the walk; throws what it found (the source's own damage, or
    // its own failure to read it).
    void settle() {
        if (m_walk) {
            // Waited for once, however it ended.
            try {
                m_walk->wait();
            } catch (...) {
                m_walk.reset();
                throw;
            }
            m_walk.reset();
        }
        if (m_account && m_account->failed())
            m_account->throwProblem();
    }

    // Each table's rows as the account counted them, once it settled.
    std::vector<std::pair<QString, qint64>> rows() {
        settle();
        return m_account ? m_account->rows() : std::vector<std::pair<QString, qint64>>{};
    }

private:
    std::optional<PageAccount> m_account;
    std::atomic<bool> m_failed{false};
    std::optional<AwaitedTask> m_walk; // last: waited for before the account goes
};

// Tells the caller how far the export has grown, and stops it once the
// source's account failed; the engine calls it every few thousand steps.
struct ExportSteps {
    ExportWatch watch;
    const AccountBeside* account = nullptr;

    static int onSteps(void* self) {
        auto* steps = static_cast<ExportSteps*>(self);
        // Its problem is told once the export stopped.
        if (steps->account->failed())
            return 1;
        return ExportWatch::onSteps(&steps->watch);
    }
};

// What stopped the export, once the source's account took the file: the
// copy's own failure where its file system met one, told as the copy's (the
// engine's words name main.mdb, the file of its connection, for a failure of
// any file attached), else what the engine met.
[[noreturn]] void throwCopyFailure(const NotingFileSystem& files, const DbError& error) {
    const QString failure = files.failure();
    if (!failure.isEmpty())
        Log::write(QStringLiteral("The encrypted engine's export met its copy's failure: %1 (%2)")
                       .arg(failure, error.message()));
    // Told as the second engine's way tells it: a full disk alike on both.
    if (const int written = files.writeError(); written != 0)
        throw FileWriteError(written, failure);
    if (files.readError() != 0)
        RefuseCopy(CopyUnreadable());
    // A page of the copy the engine read back otherwise than it wrote it.
    if (!failure.isEmpty())
        RefuseCopy(failure);
    // The account took the source: what the engine then finds amiss is not
    // the database's damage.  Its words name the source, so they are left
    // to the log.
    if (error.isDamage()) {
        Log::write(
            QStringLiteral("The encrypted engine's export stopped: %1").arg(error.message()));
        throw CouldNotCompact(SQLITE_CORRUPT,
                              QStringLiteral("the database engine stopped as it copied it"));
    }
    throw; // called where `error` is caught
}

// Returns page 1 of the copy as it was proved.  The copy is written under a
// temporary name beside `target` (with the source's owner and mode) and
// renamed to it once proved: a start stopped meanwhile leaves only a
// temporary file, which the next start removes, never a `target` to take
// for a copy.
FirstPage exportThroughEngine(const QString& source, const FirstPage& first, const QString& target,
                              const QString& key, Progress& shown, WorkerPool& workers) {
    step(CompactionStep::Export);
    ReplacingFile file(target, source);
    const QString copy = file.temporaryPath();
    AccountBeside account(source, first, workers);
    CopyFacts facts;
    // What each page of the copy was written as: the engine's reading back
    // and the proof of the copy hold it against that.
    WrittenPages written;
    {
        NotingFileSystem files(copy, Connection::kPageSize, written, pageFaultHook());
        Connection connection;
        // An attached file takes the main file's open flags and file
        // system, and the copy is a new file.
        connection.open(source, key, first, true, files.name());
        connection.exec(QStringLiteral("PRAGMA main.cache_size = -%1").arg(kCompactionCacheKiB));
        ExportSteps steps;
        steps.account = &account;
        steps.watch.shown = &shown;
        steps.watch.target = QFile::encodeName(copy);
        steps.watch.sourceBytes = std::max<qint64>(1, QFileInfo(source).size());
        steps.watch.clock.start();
        // Whatever touches the copy is within: the engine names the file of
        // the connection (main.mdb) in what it says of any file attached.
        try {
            // Attached without a key of its own, the copy takes the source's
            // derived key and salt: it opens with the same key, which is not
            // derived twice.
            connection.exec(QStringLiteral("ATTACH DATABASE ? AS compacted"), {copy});
            // The copy is written at the current page size whatever the
            // source's.  Nothing relies on it until it is proved, synced and
            // renamed, so it is written without a journal and without syncs.
            connection.exec(QStringLiteral("PRAGMA compacted.cipher_page_size = %1")
                                .arg(Connection::kPageSize));
            connection.exec(QStringLiteral("PRAGMA compacted.journal_mode = OFF"));
            connection.exec(QStringLiteral("PRAGMA compacted.synchronous = OFF"));
            connection.exec(
                QStringLiteral("PRAGMA compacted.cache_size = -%1").arg(kCompactionCacheKiB));
            sqlite3_progress_handler(connection.handle(), 4000, &ExportSteps::onSteps, &steps);
            {
                Transaction unit(connection);
                ReadVersions(connection, facts);
                connection.scalar(QStringLiteral("SELECT sqlcipher_export('compacted')"));
                // The engine's export copies neither; the program's files carry them.
                connection.exec(
                    QStringLiteral("PRAGMA compacted.user_version = %1").arg(facts.userVersion));
                connection.exec(QStringLiteral("PRAGMA compacted.application_id = %1")
                                    .arg(facts.applicationId));
                unit.commit();
            }
            sqlite3_progress_handler(connection.handle(), 0, nullptr, nullptr);
            connection.exec(QStringLiteral("DETACH DATABASE compacted"));
        } catch (const DbError& error) {
            sqlite3_progress_handler(connection.handle(), 0, nullptr, nullptr);
            // The source's own damage first: what the engine met may be it.
            account.settle();
            if (steps.watch.failed)
                throw CompactionFailed(SQLITE_INTERRUPT, stoppedByDisplay());
            throwCopyFailure(files, error);
        }
    }
    shown.report(kCopiedShare);
    step(CompactionStep::CheckCopy, copy);
    // On its way to the disk while it is proved.
    AwaitedTask syncing(workers, workers.submit([&file] { file.sync(); }));
    CopyProof proof(copy, key, workers, written);
    facts.rows = account.rows();
    proof.finish(facts);
    syncing.wait();
    step(CompactionStep::PutInPlace, copy);
    // Renamed into place by the caller, which syncs it again; the folder's
    // sync is the caller's to insist on.
    file.commit(ReplacingFile::UnsyncedFolder::Log);
    return proof.first();
}

// The failure of a way, in plain words, and whether it ends the compaction
// (no other way can do better).  `told`: the reason is the compaction's
// whole message already.
struct Why {
    int code = DbError::FileError;
    QString reason;
    bool final = false;
    bool told = false;
};

Why whyItFailed() {
    try {
        throw;
    } catch (const CompactionFailed& error) {
        return {error.code(), error.message(), true, true};
    } catch (...) {
    }
    const CaughtFailure caught = CurrentFailure();
    Why why{caught.code, caught.reason};
    switch (caught.kind) {
    case CaughtFailure::Kind::FileWrite:
        why.final = IsFullDisk(caught.error);
        why.code = why.final ? SQLITE_FULL : DbError::FileError;
        // A full disk in the system's words, said whole by compactionFailed.
        why.reason = why.final ? SystemReason(caught.error)
                               : QStringLiteral("its copy could not be written to the disk (%1)")
                                     .arg(SystemReason(caught.error));
        break;
    case CaughtFailure::Kind::Database:
        // The export would meet the same damaged page; the message says it whole.
        why.told = DbError::isDamage(why.code);
        why.final = why.told || why.code == SQLITE_FULL;
        if (!caught.statement.isEmpty())
            Log::write(QStringLiteral("The statement that failed: %1").arg(caught.statement));
        if (why.code == SQLITE_FULL) {
            // The engine's words, which name the file of its connection, for the log.
            Log::write(QStringLiteral("The compaction's copy filled the disk: %1").arg(why.reason));
            why.reason.clear();
        }
        break;
    case CaughtFailure::Kind::Memory:
    case CaughtFailure::Kind::System: // not the files' fault: no advice about the folder
    case CaughtFailure::Kind::Other:
        break;
    }
    return why;
}

[[noreturn]] void compactionFailed(const Why& why) {
    if (why.told)
        throw CompactionFailed(why.code, why.reason);
    // Alike on either way, with the system's words where it gave them.
    if (why.code == SQLITE_FULL)
        throw CouldNotCompact(SQLITE_FULL,
                              why.reason.isEmpty()
                                  ? QStringLiteral("the disk has no space for its copy")
                                  : QStringLiteral("the disk has no space for its copy (%1)")
                                        .arg(AsClause(why.reason)));
    throw CouldNotCompact(why.code, why.reason);
}

// CompactDatabase, with page 1 of the source as the caller proved it, if it did.
FirstPage compact(const QString& source, const QString& target, const QString& key,
                  const FirstPage* proved, const CompactionProgress& progress) {
    if (QFile::exists(target))
        throw DbError(DbError::FileError,
                      QStringLiteral("The compaction target \"%1\" already exists.").arg(target));
    if (Connection::isFileOpen(source))
        throw DbError(
            DbError::FileError,
            QStringLiteral("The database \"%1\" is open and cannot be compacted.").arg(source));
    if (!QFile::exists(source))
        throw DbError(DbError::FileError,
                      QStringLiteral("The database \"%1\" does not exist.").arg(source));
    // The source's own faults are told as its own, by the same words an open
    // uses; page 1 is proved once, for every connection to the source.
    const FirstPage first =
        proved ? ProvedFirstPage(source, key, *proved) : CheckFirstPage(source, key);
    // No engine opens a file whose header the program never writes: one
    // naming a write-ahead log would have the engine read and write beside it.
    RequireProgramHeader(first, source);
    // Kept open for the second engine's way, which holds its read lock.
    Connection connection;
    connection.open(source, key, first);
    // The copy runs the file's own definitions: only the program's may.
    if (!HoldsOnlyProgramSchema(connection))
        ThrowForeignSchema(source);
    requireOwnerKept(source);

    Progress shown(progress);
    shown.report(0);
    QString unavailable;
    if (!fastAllowed())
        unavailable = QStringLiteral("the second engine's way is turned off");
    else if (!first.cipher)
        unavailable = QStringLiteral("the database is empty");
    else if (const QString shortOf = shortOfAddressSpace(
                 addressSpaceNeeded(compactionWorkers(), SecondEngine::kHeapLimit));
             !shortOf.isEmpty())
        unavailable = QStringLiteral("the second engine's copy cannot be made: %1").arg(shortOf);
    if (unavailable.isEmpty()) {
        try {
            step(CompactionStep::LoadEngine);
            const SecondEngine* engine = SecondEngine::get();
            if (!engine)
                throw DbError(SQLITE_ERROR, SecondEngine::unavailable()); // no file's fault
            const FirstPage copied =
                copyThroughSecondEngine(*engine, connection, first, source, target, key, shown);
            shown.report(100);
            return copied;
        } catch (...) {
            const Why why = whyItFailed();
            RemoveCompactedCopy(target);
            if (why.final)
                compactionFailed(why);
            Log::write(QStringLiteral("The compaction's copy by the second engine failed: %1. "
                                      "The encrypted engine exports the database instead.")
                           .arg(AsClause(why.reason)));
        }
    } else {
        Log::write(QStringLiteral("The encrypted engine's export compacts the database: %1.")
                       .arg(unavailable));
    }
    connection.close();
    if (const QString shortOf = shortOfAddressSpace(addressSpaceNeeded(1, kExportHeapBytes));
        !shortOf.isEmpty()) {
        Log::write(QStringLiteral("The export cannot be made either: %1.").arg(shortOf));
        compactionFailed(
            {SQLITE_NOMEM, QStringLiteral("there was not enough memory"), true, false});
    }
    try {
        // The accounts of the source and of the copy run on as many workers
        // as the second engine's way has, where the address space allows them.
        const bool roomForWorkers =
            shortOfAddressSpace(addressSpaceNeeded(compactionWorkers(), kExportHeapBytes))
                .isEmpty();
        WorkerPool workers(roomForWorkers ? int(compactionWorkers()) : 0,
                           &FileCipher::releaseThreadContexts);
        const FirstPage copied = exportThroughEngine(source, first, target, key, shown, workers);
        shown.report(100);
        return copied;
    } catch (...) {
        // A used page that does not read back is told by the account as
        // damage, whatever the export met of it.
        const Why why = whyItFailed();
        RemoveCompactedCopy(target);
        compactionFailed(why);
    }
}

// compact(), and a source it finds damaged or unfit is never again taken as
// checked: an open after it reads the file whole.
FirstPage compactOrForget(const QString& source, const QString& target, const QString& key,
                          const FirstPage* proved, const CompactionProgress& progress) {
    try {
        return compact(source, target, key, proved, progress);
    } catch (const DbError& error) {
        if (error.isDamage())
            ForgetContentChecked(source);
        throw;
    }
}

} // namespace

void RemoveCompactedCopy(const QString& copy) {
    try {
        removeDatabaseFile(copy);
    } catch (const DbError& error) {
        LogFailure(QStringLiteral("The compacted copy could not be removed."), error);
    }
}

CompactionFailed CouldNotCompact(int code, const QString& why) {
    return CompactionFailed(
        code, QStringLiteral("The database could not be compacted: %1.").arg(AsClause(why)));
}

FirstPage CompactDatabase(const QString& source, const QString& target, const QString& key,
                          const CompactionProgress& progress) {
    return compactOrForget(source, target, key, nullptr, progress);
}

FirstPage CompactDatabase(const QString& source, const QString& target, const QString& key,
                          const FirstPage& proved, const CompactionProgress& progress) {
    return compactOrForget(source, target, key, &proved, progress);
}

unsigned CompactionThreads() {
    return compactionWorkers();
}

bool SetFastCompaction(bool allowed) {
    return std::exchange(fastAllowed(), allowed);
}

CompactionFault SetCompactionFault(CompactionFault fault) {
    return std::exchange(faultHook(), std::move(fault));
}

CopyPageFault SetCopyPageFault(CopyPageFault fault) {
    return std::exchange(pageFaultHook(), std::move(fault));
}

FreeSpaceProbe SetFreeSpaceProbe(FreeSpaceProbe probe) {
    FreeSpaceProbe previous = std::move(freeSpaceProbe());
    freeSpaceProbe() = std::move(probe);
    return previous;
}

CompactionSpace SpaceToCompact(const QString& source) {
    CompactionSpace space;
    const QFileInfo info(source);
    space.needed = info.size() + kReserveBytes;
    const QString folder = info.absolutePath();
    space.available = freeSpaceProbe() ? freeSpaceProbe()(folder) : realFreeSpace(folder);
    // Unknown free space does not stop a compaction; a full disk still fails it safely.
    space.enough = space.available < 0 || space.available >= space.needed;
    return space;
}

} // namespace qm
