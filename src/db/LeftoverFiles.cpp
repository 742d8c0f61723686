#include "db/LeftoverFiles.h"

#include "db/Compaction.h"
#include "db/DbError.h"
#include "db/FileReplace.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace qm {

namespace {

const char* const kJournalSuffixes[] = {"-journal", "-wal", "-shm"};

} // namespace

QString SetDatabaseAside(const QString& path, const QString& stem) {
    const QDir folder = QFileInfo(path).absoluteDir();
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = folder.filePath(QStringLiteral("%1-%2.mdb").arg(stem, stamp));
    for (int n = 2; QFile::exists(aside); ++n)
        aside = folder.filePath(QStringLiteral("%1-%2-%3.mdb").arg(stem, stamp).arg(n));
    replaceFile(path, aside);
    // A journal belongs to its file: it goes along, under the new name.
    for (const char* suffix : kJournalSuffixes) {
        const QString journal = path + QLatin1String(suffix);
        if (QFile::exists(journal))
            replaceFile(journal, aside + QLatin1String(suffix));
    }
    return aside;
}

CompactionCopyOutcome SettleCompactionCopy(const QString& database, const QString& compacted,
                                           const QString& key) {
    CompactionCopyOutcome outcome;
    outcome.databaseMissing = !QFile::exists(database);
    if (!QFile::exists(compacted))
        return outcome;
    // Checking opens the copy, which settles a journal of its own.
    const bool copyComplete = IsCompleteDatabase(compacted, key);
    if (outcome.databaseMissing && copyComplete) {
        // A journal left by a main.mdb that is gone would be played back into the copy.
        removeJournalsOf(database);
        replaceFile(compacted, database);
        outcome.kind = CompactionCopyOutcome::Kind::Recovered;
        return outcome;
    }
    if (!outcome.databaseMissing && !copyComplete && IsCompleteDatabase(database, key)) {
        removeDatabaseFile(compacted);
        outcome.kind = CompactionCopyOutcome::Kind::Removed;
        return outcome;
    }
    outcome.keptAs = SetDatabaseAside(compacted, QStringLiteral("ComTemp-kept"));
    outcome.kind = CompactionCopyOutcome::Kind::KeptAside;
    return outcome;
}

} // namespace qm
