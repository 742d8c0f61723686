#include "db/Compaction.h"

#include "db/Connection.h"
#include "db/DbError.h"
#include "db/FileReplace.h"
#include "db/ProgramSchema.h"

#include <QFile>

namespace qm {

void CompactDatabase(const QString& source, const QString& target, const QString& key) {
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
            QStringLiteral("PRAGMA compacted.cache_size = -%1").arg(Connection::kCacheKiB));
        {
            Transaction unit(connection);
            connection.scalar(QStringLiteral("SELECT sqlcipher_export('compacted')"));
            unit.commit();
        }
        connection.exec(QStringLiteral("DETACH DATABASE compacted"));
        connection.close();
    } catch (const DbError&) {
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

} // namespace qm
