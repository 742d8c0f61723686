#include "db/LeftoverFiles.h"

#include "core/DbError.h"
#include "core/Failures.h"
#include "core/FileKind.h"
#include "core/FileReplace.h"
#include "core/FileStamp.h"
#include "core/Log.h"
#include "core/SystemErrors.h"
#include "db/Connection.h"
#include "storage/FirstPage.h"
#include "storage/ForeignJournal.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cerrno>
#include <optional>
#include <unistd.h>

namespace qm {

namespace {

const char* const kJournalSuffixes[] = {"-journal", "-wal", "-shm"};

bool isTemporarySuffix(QStringView suffix) {
    if (suffix.size() != 6)
        return false;
    for (QChar c : suffix) {
        if (!(c.isDigit() || (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
              (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))))
            return false;
    }
    return true;
}

// A backup written into this folder: Backup<day>-<month>-<year>.qbk.
bool isBackupFileName(const QString& name) {
    static const QRegularExpression backup(
        QStringLiteral("^Backup[0-9]{1,2}-[0-9]{1,2}-[0-9]{4}\\.qbk$"));
    return backup.match(name).hasMatch();
}

bool isJournalOfTemporaryFile(const QString& name, const QStringList& ownNames) {
    for (const char* suffix : kJournalSuffixes) {
        const QLatin1String journal(suffix);
        if (name.endsWith(journal) && IsTemporaryFileOf(name.chopped(journal.size()), ownNames))
            return true;
    }
    return false;
}

// Removes what stands at `path` where it is no file (a named pipe, a socket,
// a device): none holds anything of the school's, and an engine that opened
// one could wait on it for good.  The log says what it was.  Throws
// DbError(FileError) when it cannot be removed.
void removeIfNoFile(const QString& path) {
    const FileKind kind = FileKindAt(path);
    if (!IsSpecialFile(kind))
        return;
    const QString what = AsClause(NotAFileMessage(path, kind));
    if (::unlink(QFile::encodeName(path).constData()) != 0)
        throw DbError(DbError::FileError, QStringLiteral("%1, and could not be removed: %2.")
                                              .arg(what, AsClause(SystemReason(errno))));
    Log::write(what + QStringLiteral(": it holds nothing of the database and was removed."));
}

// The same for a database file and the journals beside it.
void removeIfNoFiles(const QString& database, bool withDatabase) {
    if (withDatabase)
        removeIfNoFile(database);
    for (const char* suffix : kJournalSuffixes)
        removeIfNoFile(database + QLatin1String(suffix));
}

bool removeIfThere(const QString& path) {
    return !QFile::exists(path) || QFile::remove(path);
}

// "<stem>-<date>-<time>.mdb" beside `path`, a number added while that name
// is taken.
QString asideName(const QString& path, const QString& stem) {
    const QDir folder = QFileInfo(path).absoluteDir();
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = folder.filePath(QStringLiteral("%1-%2.mdb").arg(stem, stamp));
    for (int n = 2; QFile::exists(aside); ++n)
        aside = folder.filePath(QStringLiteral("%1-%2-%3.mdb").arg(stem, stamp).arg(n));
    return aside;
}

// Whether `path` is another name of the file `database` (a start stopped
// right after it kept main.mdb aside by a link leaves one): no copy of it.
bool isNameOf(const QString& path, const std::optional<FileStamp>& database) {
    const std::optional<FileStamp> file = StampOf(path);
    return file && database && file->device == database->device && file->inode == database->inode;
}

// What lies beside `database` under the names of kept copies, the newest
// content first: the copies, and apart from them, the database's own file
// under another name.
struct NamesOfCopies {
    QStringList copies;
    QStringList otherNames;
};

// "<stem>-*.mdb" for each stem.
QStringList patternsOf(std::initializer_list<const QString*> stems) {
    QStringList patterns;
    for (const QString* stem : stems)
        patterns << *stem + QStringLiteral("-*.mdb");
    return patterns;
}

// What lies beside `database` under the names of `stems`, the newest
// content first.
NamesOfCopies namesUnder(const QString& database, std::initializer_list<const QString*> stems) {
    const QDir dir = QFileInfo(database).absoluteDir();
    const std::optional<FileStamp> itself = StampOf(database);
    NamesOfCopies found;
    for (const QString& name : dir.entryList(patternsOf(stems), QDir::Files, QDir::Time))
        (isNameOf(dir.filePath(name), itself) ? found.otherNames : found.copies)
            << dir.filePath(name);
    return found;
}

NamesOfCopies namesOfCopies(const QString& database) {
    return namesUnder(database, {&DatabaseAsItWasStem(), &KeptCompactionCopyStem(),
                                 &MissingDatabaseCopyStem(), &KeptBeforeRestoreStem()});
}

// The kept copies beside `database`, the newest content first.
QStringList keptCompactionCopies(const QString& database) {
    return namesOfCopies(database).copies;
}

// The kept copies beside `database` and how to start with one, or empty.
QString keptCopiesNote(const QString& database) {
    const QStringList kept = keptCompactionCopies(database);
    if (kept.isEmpty())
        return {};
    QStringList quoted;
    for (const QString& path : kept)
        quoted << QStringLiteral("\"%1\"").arg(QDir::toNativeSeparators(path));
    if (kept.size() == 1)
        return QStringLiteral("\r\nA copy of the database that an interrupted compaction kept lies "
                              "beside it, as %1: it may hold work newer than the latest backup. "
                              "To start with it, move main.mdb out of the program's folder and "
                              "name the copy main.mdb; the program checks it as it checks "
                              "main.mdb.")
            .arg(quoted.first());
    return QStringLiteral("\r\nCopies of the database that interrupted compactions kept lie "
                          "beside it, the newest first, as %1: they may hold work newer than the "
                          "latest backup. To start with one, move main.mdb out of the program's "
                          "folder and name the copy main.mdb; the program checks it as it checks "
                          "main.mdb.")
        .arg(quoted.join(QStringLiteral(", ")));
}

} // namespace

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

KeptAside KeepDatabaseAside(const QString& path, const QString& stem) {
    KeptAside kept{asideName(path, stem), false};
    if (::link(QFile::encodeName(path).constData(), QFile::encodeName(kept.path).constData()) == 0)
        return kept;
    // A stick formatted for other systems links no file; a rename keeps it as well.
    Log::write(QStringLiteral("\"%1\" could not be linked as \"%2\" (%3); it is renamed instead.")
                   .arg(path, kept.path, SystemReason(errno)));
    replaceFile(path, kept.path);
    kept.moved = true;
    return kept;
}

namespace {

// Renames a database file; a journal belongs to its file and goes along,
// under the new name.
void renameWithJournals(const QString& from, const QString& to) {
    replaceFile(from, to);
    for (const char* suffix : kJournalSuffixes) {
        const QString journal = from + QLatin1String(suffix);
        if (QFile::exists(journal))
            replaceFile(journal, to + QLatin1String(suffix));
    }
}

} // namespace

QString SetDatabaseAside(const QString& path, const QString& stem) {
    const QString aside = asideName(path, stem);
    renameWithJournals(path, aside);
    return aside;
}

ForeignJournal SetAsideForeignJournals(const QString& database, const QString& key) {
    ForeignJournal foreign;
    removeIfNoFiles(database, false);
    // A file without a journal beside it is proved once, by whoever opens it.
    if (!QFile::exists(database) || (!QFile::exists(database + QLatin1String("-wal")) &&
                                     !QFile::exists(database + QLatin1String("-journal"))))
        return foreign;
    FirstPage first;
    try {
        first = CheckFirstPage(database, key);
    } catch (const DbError&) {
        return foreign;
    }
    foreign.problem = ForeignJournalProblem(database, first);
    if (foreign.problem.isEmpty())
        return foreign;
    const QFileInfo info(database);
    const QDir folder = info.absoluteDir();
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString stem = info.completeBaseName() + QStringLiteral("-foreign-journal-") + stamp;
    QString aside = folder.filePath(stem + QStringLiteral(".mdb"));
    for (int n = 2; QFile::exists(aside + QStringLiteral("-wal")) ||
                    QFile::exists(aside + QStringLiteral("-journal"));
         ++n)
        aside = folder.filePath(QStringLiteral("%1-%2.mdb").arg(stem).arg(n));
    for (const char* suffix : kJournalSuffixes) {
        const QString journal = database + QLatin1String(suffix);
        if (!QFile::exists(journal))
            continue;
        replaceFile(journal, aside + QLatin1String(suffix));
        foreign.keptAs << aside + QLatin1String(suffix);
    }
    return foreign;
}

namespace {

// `file` takes the name of a missing `database`.
void takeNameOf(const QString& file, const QString& database) {
    // A journal left by a main.mdb that is gone would be played back into it.
    removeJournalsOf(database);
    replaceFile(file, database);
}

} // namespace

CompactionCopyOutcome RecoverMissingDatabase(const QString& database, const QString& compacted,
                                             const QString& key) {
    CompactionCopyOutcome outcome;
    outcome.databaseMissing = !QFile::exists(database);
    if (!outcome.databaseMissing)
        return outcome;
    // A copy that is no file holds none of the school's data.
    removeIfNoFiles(compacted, true);
    // Checking opens the copy, which settles a journal of its own.
    if (IsCompleteDatabase(compacted, key)) {
        takeNameOf(compacted, database);
        Log::write(QStringLiteral("\"%1\" was missing; the checked copy \"%2\" took its place.")
                       .arg(database, compacted));
        outcome.kind = CompactionCopyOutcome::Kind::Recovered;
        outcome.databaseMissing = false;
        return outcome;
    }
    // Set aside while a copy that did not take its name was to take it.
    outcome.putBack = PutBackDatabaseAsItWas(database).asItWas;
    outcome.databaseMissing = outcome.putBack.isEmpty();
    return outcome;
}

CompactionCopyOutcome SettleCompactionCopy(const QString& database, const QString& compacted,
                                           const QString& key) {
    CompactionCopyOutcome outcome = RecoverMissingDatabase(database, compacted, key);
    if (outcome.kind == CompactionCopyOutcome::Kind::Recovered)
        return outcome;
    removeIfNoFiles(compacted, true);
    if (!QFile::exists(compacted))
        return outcome;
    const bool copyComplete = IsCompleteDatabase(compacted, key);
    if (!outcome.databaseMissing && !copyComplete && IsCompleteDatabase(database, key)) {
        removeDatabaseFile(compacted);
        outcome.kind = CompactionCopyOutcome::Kind::Removed;
        return outcome;
    }
    // Copies kept before stay too: main.mdb is not proved whole yet, and
    // this one may be the partial one.
    outcome.keptAs = SetDatabaseAside(
        compacted, outcome.databaseMissing ? MissingDatabaseCopyStem() : KeptCompactionCopyStem());
    outcome.kind = CompactionCopyOutcome::Kind::KeptAside;
    return outcome;
}

const QString& KeptCompactionCopyStem() {
    static const QString stem = QStringLiteral("ComTemp-kept");
    return stem;
}

const QString& MissingDatabaseCopyStem() {
    static const QString stem = QStringLiteral("ComTemp-main-missing");
    return stem;
}

const QString& DatabaseAsItWasStem() {
    static const QString stem = QStringLiteral("ComTemp-main-as-it-was");
    return stem;
}

const QString& KeptBeforeRestoreStem() {
    static const QString stem = QStringLiteral("ComTemp-before-restore");
    return stem;
}

QString DatabaseAsItWas(const QString& database) {
    // The newest content first: the one a stopped start set aside last.
    return namesUnder(database, {&DatabaseAsItWasStem()}).copies.value(0);
}

PutBack PutBackDatabaseAsItWas(const QString& database) {
    PutBack putBack;
    putBack.asItWas = DatabaseAsItWas(database);
    if (putBack.asItWas.isEmpty())
        return putBack;
    if (QFile::exists(database))
        putBack.refused = SetDatabaseAside(database, QStringLiteral("main-refused"));
    takeNameOf(putBack.asItWas, database);
    Log::write(
        QStringLiteral("\"%1\", the database as it was before a compaction, was put back "
                       "in place of \"%2\"%3.")
            .arg(
                putBack.asItWas, database,
                putBack.refused.isEmpty()
                    ? QString()
                    : QStringLiteral("; the refused file is kept as \"%1\"").arg(putBack.refused)));
    return putBack;
}

void KeepDatabasesAsItWasAsCopies(const QString& database) {
    for (const QString& path : namesUnder(database, {&DatabaseAsItWasStem()}).copies) {
        try {
            SetDatabaseAside(path, KeptCompactionCopyStem());
        } catch (const DbError& error) {
            LogFailure(
                QStringLiteral("\"%1\" could not be kept as a copy of the database.").arg(path),
                error);
        }
    }
}

void KeepCompactionCopiesForGood(const QString& folder, const QString& stem,
                                 QList<MovedCopy>& moved) {
    const QDir dir(folder);
    const QStringList names =
        dir.entryList(patternsOf({&KeptCompactionCopyStem(), &DatabaseAsItWasStem()}), QDir::Files);
    for (const QString& name : names) {
        const QString from = dir.filePath(name);
        moved.append({from, SetDatabaseAside(from, stem)});
    }
}

QStringList MovedTo(const QList<MovedCopy>& moved) {
    QStringList paths;
    for (const MovedCopy& copy : moved)
        paths << copy.to;
    return paths;
}

void PutCopiesBack(const QList<MovedCopy>& moved) {
    for (auto copy = moved.rbegin(); copy != moved.rend(); ++copy)
        renameWithJournals(copy->to, copy->from);
}

QString RestoreAdvice(const QString& database, const QString& lead, const QString& how) {
    const QString kept = keptCopiesNote(database);
    if (kept.isEmpty())
        return lead + QStringLiteral("Restore the latest backup: ") + how;
    return kept + QStringLiteral("\r\nOtherwise, restore the latest backup: ") + how;
}

void RemoveKeptCompactionCopies(const QString& folder, const QString& except) {
    const QDir dir(folder);
    const QString kept = QFileInfo(except).fileName();
    QStringList failed;
    const QStringList names = dir.entryList({KeptCompactionCopyStem() + QStringLiteral("-*"),
                                             DatabaseAsItWasStem() + QStringLiteral("-*")},
                                            QDir::Files);
    for (const QString& name : names) {
        if (!kept.isEmpty() && (name == kept || name.startsWith(kept + u'-')))
            continue;
        if (!QFile::remove(dir.filePath(name)))
            failed << name;
    }
    if (!failed.isEmpty())
        Log::write(QStringLiteral("Copies kept from interrupted compactions could not be "
                                  "removed: %1")
                       .arg(failed.join(QStringLiteral(", "))));
}

void RemoveOtherNamesOf(const QString& database) {
    for (const QString& path : namesOfCopies(database).otherNames) {
        if (!QFile::remove(path))
            Log::write(QStringLiteral("\"%1\", a second name of the database, could not be "
                                      "removed.")
                           .arg(path));
    }
}

bool IsTemporaryFileOf(const QString& fileName, const QStringList& ownNames) {
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0 || !isTemporarySuffix(QStringView(fileName).mid(dot + 1)))
        return false;
    const QString base = fileName.left(dot);
    return ownNames.contains(base) || isBackupFileName(base);
}

QStringList RemoveCrashLeftovers(const QString& folder, const QStringList& restoreCopies,
                                 const QStringList& ownNames) {
    const QDir dir(folder);
    QStringList failed;
    for (const QString& copy : restoreCopies) {
        const QString path = dir.filePath(copy);
        if (!removeIfThere(path))
            failed << copy;
        for (const char* suffix : kJournalSuffixes) {
            if (!removeIfThere(path + QLatin1String(suffix)))
                failed << copy + QLatin1String(suffix);
        }
    }
    const QStringList files = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : files) {
        if ((IsTemporaryFileOf(name, ownNames) || isJournalOfTemporaryFile(name, ownNames)) &&
            !QFile::remove(dir.filePath(name)))
            failed << name;
    }
    return failed;
}

} // namespace qm
