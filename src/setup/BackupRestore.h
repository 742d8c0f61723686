#pragma once

#include <QDate>
#include <QString>
#include <functional>

namespace qm {

class clsHuffman;

// The backup file for a day in a folder: Backup<day>-<month>-<year>.qbk,
// the numbers without leading zeros.
QString BackupFileName(const QString& folder, const QDate& day);

// Compresses main.mdb into today's backup file in `folder`.  The connection
// may stay open: between transactions the file is consistent.  A database
// kept in write-ahead-log mode goes back to the rollback journal first, so
// the file holds every saved change.  The coder reports the outcome itself.
void MakeBackup(clsHuffman& coder, const QString& folder);

// Why a decoded database may not replace main.mdb, or empty when it may: it
// is judged as a start judges main.mdb.  Memory that runs out is
// std::bad_alloc, as everywhere.
QString RestoredDatabaseProblem(const QString& path, const QString& key);

// The database as it stood before the last restore, kept beside main.mdb
// until a start after the first one on the restored database.
QString DatabaseBeforeRestore();
// Present once the first start on the restored database went well.
QString StartedAfterRestoreMarker();

// Puts the backup in place of main.mdb with the connection closed and the
// dashboard paused; reopens the database either way.  main.mdb is replaced
// only by a backup that decoded and passed its checks; any failure is shown
// to the user and returns false.  The backup is decoded into `tempName` in the
// program folder first.
bool RestoreDatabase(clsHuffman& coder, const QString& backupFile,
                     const QString& tempName = QStringLiteral("Main_bk.mdb"));

// The steps of a restore where a test may make it fail.
enum class RestoreStep {
    Decode, // the backup file is about to be decoded
    Check,  // the decoded copy, open to the engine, is about to be checked
    Reopen  // main.mdb is about to be opened again
};
// Called at each step; what it throws fails that step as the step's own work
// would.  Returns the hook that was set.
using RestoreFault = std::function<void(RestoreStep step)>;
RestoreFault SetRestoreFault(RestoreFault fault);

} // namespace qm
