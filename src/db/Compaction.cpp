#include "db/Compaction.h"

#include "db/Connection.h"
#include "db/DbError.h"
#include "db/FileReplace.h"
#include "db/ProgramSchema.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <algorithm>
#include <sqlite3.h>
#include <sys/stat.h>

namespace qm {

namespace {

// One pass over the source reads each page once: a small cache serves it as
// well as a large one, without paying to fill the large one first.
constexpr int kCompactionCacheKiB = 2 * 1024;
// Room kept free beside the copy, so the day's first saves still fit.
constexpr qint64 kReserveBytes = 4 * 1024 * 1024;

// Tells the caller how far the copy has grown; the engine calls it every few
// thousand steps, and it looks at the file at most every 40 ms.
struct ExportWatch {
    const CompactionProgress* progress = nullptr;
    QByteArray target;
    qint64 sourceBytes = 1;
    QElapsedTimer clock;
    int last = -1;
    bool failed = false;

    static int onSteps(void* self) {
        auto* watch = static_cast<ExportWatch*>(self);
        if (watch->clock.elapsed() < 40)
            return 0;
        watch->clock.restart();
        struct stat info {};
        if (::stat(watch->target.constData(), &info) != 0)
            return 0;
        const int percent =
            int(std::min<qint64>(99, qint64(info.st_size) * 100 / watch->sourceBytes));
        if (percent == watch->last)
            return 0;
        watch->last = percent;
        try {
            (*watch->progress)(percent);
        } catch (...) {
            // Nothing may cross the engine; the export stops and fails instead.
            watch->failed = true;
            return 1;
        }
        return 0;
    }
};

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
        ExportWatch watch;
        if (progress) {
            watch.progress = &progress;
            watch.target = QFile::encodeName(target);
            watch.sourceBytes = std::max<qint64>(1, QFileInfo(source).size());
            watch.clock.start();
            progress(0);
            sqlite3_progress_handler(connection.handle(), 4000, &ExportWatch::onSteps, &watch);
        }
        try {
            Transaction unit(connection);
            connection.scalar(QStringLiteral("SELECT sqlcipher_export('compacted')"));
            unit.commit();
        } catch (const DbError& error) {
            sqlite3_progress_handler(connection.handle(), 0, nullptr, nullptr);
            if (watch.failed)
                throw DbError(error.code(),
                              QStringLiteral("The compaction was stopped by its progress display."),
                              error.statement());
            throw;
        }
        sqlite3_progress_handler(connection.handle(), 0, nullptr, nullptr);
        connection.exec(QStringLiteral("DETACH DATABASE compacted"));
        connection.close();
        if (progress)
            progress(100);
    } catch (...) {
        if (started)
            removeDatabaseFile(target);
        throw;
    }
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
