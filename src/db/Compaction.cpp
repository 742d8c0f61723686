#include "db/Compaction.h"

#include "core/DbError.h"
#include "core/FileReplace.h"
#include "db/CipherFile.h"
#include "db/Connection.h"
#include "db/ImageEngine.h"
#include "db/ImagePages.h"
#include "db/ProgramSchema.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace qm {

namespace {

// One pass over the source reads each page once: a small cache serves it as
// well as a large one, without paying to fill the large one first.
constexpr int kCompactionCacheKiB = 2 * 1024;
// Room kept free beside the copy, so the day's first saves still fit.
constexpr qint64 kReserveBytes = 4 * 1024 * 1024;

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
            throw DbError(SQLITE_INTERRUPT, stoppedByDisplay());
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
            watch->shown->report(
                int(std::min<qint64>(99, qint64(info.st_size) * 100 / watch->sourceBytes)));
        } catch (const DbError&) {
            // Nothing may cross the engine; the export stops and fails instead.
            watch->failed = true;
            return 1;
        }
        return 0;
    }
};

bool& inMemoryAllowed() {
    static bool allowed = true;
    return allowed;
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

// The share of the progress each phase of a rebuild in memory reaches.
constexpr int kReadShare = 10;
constexpr int kRebuiltShare = 70;

// The second engine's copy of the decrypted file, encrypted again page by
// page with the source's key and salt: the plaintext never leaves memory.
void rebuildInMemory(const ImageEngine& engine, const FileCipher& cipher, const QString& source,
                     const QString& target, const QString& key,
                     const CompactionProgress& progress) {
    Progress shown(progress);
    shown.report(0);
    QByteArray image;
    {
        Connection connection;
        connection.open(source, key);
        // The copy runs the file's own definitions: only the program's may.
        if (!HoldsOnlyProgramSchema(connection))
            throw DbError(DbError::NotADatabase, ForeignSchemaMessage(source));
        // A read lock held while the file is read: no other connection
        // changes it meanwhile, and any journal was played back first.
        connection.exec(QStringLiteral("BEGIN"));
        connection.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master"));
        image = DecryptedImage(source, cipher);
        connection.close();
    }
    shown.report(kReadShare);

    const qint64 sourceBytes = image.size();
    bool displayFailed = false;
    QByteArray copy;
    try {
        copy = engine.rebuild(image, Connection::kPageSize, [&](qint64 written) {
            try {
                shown.now(kReadShare + int(std::min<qint64>(written, sourceBytes) *
                                           (kRebuiltShare - kReadShare) / sourceBytes));
            } catch (const DbError&) {
                displayFailed = true;
                return false;
            }
            return true;
        });
    } catch (const DbError& error) {
        if (displayFailed)
            throw DbError(error.code(), stoppedByDisplay(), error.statement());
        throw;
    }
    image = QByteArray(); // the source's image is no longer needed
    // The same key and salt at the page size written: an older file's copy
    // needs no derivation of its own.
    const FileCipher sealing = cipher.pageSize() == Connection::kPageSize
                                   ? cipher
                                   : FileCipher(key, cipher.salt(), Connection::kPageSize);
    const int pageSize = sealing.pageSize();
    // The copy keeps the page size and the cipher's reserve of its source.
    const auto* header = reinterpret_cast<const unsigned char*>(copy.constData());
    if (copy.size() < pageSize || copy.size() % pageSize != 0 ||
        ((header[16] << 8) | header[17]) != pageSize || header[20] != FileCipher::kReserve)
        throw DbError(DbError::NotADatabase,
                      QStringLiteral("The compacted copy of \"%1\" is not laid out as the "
                                     "database engine reads it.")
                          .arg(source));
    shown.report(kRebuiltShare);
    try {
        ReplacingFile file(target);
        qint64 written = 0;
        // Each piece is on its way to the disk while the next is sealed: the
        // sync at the end finds little left to write.
        SealImage(copy, sealing, [&](const char* data, qsizetype size) {
            file.write(data, size);
            file.startWriteback();
            written += size;
            shown.now(kRebuiltShare + int(written * (100 - kRebuiltShare) / copy.size()));
        });
        // Renamed into place by the caller, which syncs it again; the folder's
        // sync is the caller's to insist on.
        file.commit(ReplacingFile::UnsyncedFolder::Log);
    } catch (const FileWriteError& error) {
        // A full disk is told apart, as the engine tells it, so that a start
        // goes on without the compaction.
        if (error.error() == ENOSPC || error.error() == EDQUOT)
            throw DbError(SQLITE_FULL, error.message());
        throw;
    }
    try {
        shown.report(100);
    } catch (...) {
        // A failure leaves no copy, even one that is whole.
        removeDatabaseFile(target);
        throw;
    }
}

// The encrypted engine's own copy, for when the second engine is missing.
void exportThroughEngine(const QString& source, const QString& target, const QString& key,
                         const CompactionProgress& progress) {
    bool started = false;
    try {
        Connection connection;
        // An attached file takes the main file's open flags, and the copy is a new file.
        connection.open(source, key, true);
        // The copy runs the file's own definitions: only the program's may.
        if (!HoldsOnlyProgramSchema(connection))
            throw DbError(DbError::NotADatabase, ForeignSchemaMessage(source));
        started = true;
        connection.exec(QStringLiteral("PRAGMA main.cache_size = -%1").arg(kCompactionCacheKiB));
        // Attached without a key of its own, the copy takes the source's derived
        // key and salt: it opens with the same key, which is not derived twice.
        connection.exec(QStringLiteral("ATTACH DATABASE ? AS compacted"), {target});
        // The copy is written at the current page size whatever the source's.
        // Nothing relies on it until it is synced once and renamed into place
        // (replaceFile), so it is written without a journal and without syncs.
        connection.exec(
            QStringLiteral("PRAGMA compacted.cipher_page_size = %1").arg(Connection::kPageSize));
        connection.exec(QStringLiteral("PRAGMA compacted.journal_mode = OFF"));
        connection.exec(QStringLiteral("PRAGMA compacted.synchronous = OFF"));
        connection.exec(
            QStringLiteral("PRAGMA compacted.cache_size = -%1").arg(kCompactionCacheKiB));
        Progress shown(progress);
        ExportWatch watch;
        if (progress) {
            watch.shown = &shown;
            watch.target = QFile::encodeName(target);
            watch.sourceBytes = std::max<qint64>(1, QFileInfo(source).size());
            watch.clock.start();
            shown.report(0);
            sqlite3_progress_handler(connection.handle(), 4000, &ExportWatch::onSteps, &watch);
        }
        try {
            Transaction unit(connection);
            connection.scalar(QStringLiteral("SELECT sqlcipher_export('compacted')"));
            unit.commit();
        } catch (const DbError& error) {
            sqlite3_progress_handler(connection.handle(), 0, nullptr, nullptr);
            if (watch.failed)
                throw DbError(error.code(), stoppedByDisplay(), error.statement());
            throw;
        }
        sqlite3_progress_handler(connection.handle(), 0, nullptr, nullptr);
        connection.exec(QStringLiteral("DETACH DATABASE compacted"));
        connection.close();
        shown.report(100);
    } catch (...) {
        if (started)
            removeDatabaseFile(target);
        throw;
    }
}

} // namespace

void CompactDatabase(const QString& source, const QString& target, const QString& key,
                     const CompactionProgress& progress) {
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
    const FirstPage first = CheckFirstPage(source, key);
    const ImageEngine* engine = inMemoryAllowed() ? ImageEngine::get() : nullptr;
    // The image is the file alone: a write-ahead log's pages would be missed.
    if (engine && first.cipher && !first.writeAheadLog)
        rebuildInMemory(*engine, *first.cipher, source, target, key, progress);
    else
        exportThroughEngine(source, target, key, progress);
}

bool SetCompactionInMemory(bool allowed) {
    return std::exchange(inMemoryAllowed(), allowed);
}

bool IsCompleteDatabase(const QString& path, const QString& key) {
    if (!QFile::exists(path))
        return false;
    try {
        Connection connection;
        connection.open(path, key);
        if (connection.scalar(QStringLiteral("PRAGMA integrity_check")).toString() !=
            QLatin1String("ok"))
            return false;
        return connection.tableExists(QStringLiteral("basic"));
    } catch (const DbError&) {
        return false;
    }
}

FreeSpaceProbe SetFreeSpaceProbe(FreeSpaceProbe probe) {
    FreeSpaceProbe previous = std::move(freeSpaceProbe());
    freeSpaceProbe() = std::move(probe);
    return previous;
}

CompactionRoom RoomToCompact(const QString& source) {
    CompactionRoom room;
    const QFileInfo info(source);
    room.needed = info.size() + kReserveBytes;
    const QString folder = info.absolutePath();
    room.available = freeSpaceProbe() ? freeSpaceProbe()(folder) : realFreeSpace(folder);
    // Unknown free space does not stop a compaction; a full disk still fails it safely.
    room.enough = room.available < 0 || room.available >= room.needed;
    return room;
}

} // namespace qm
