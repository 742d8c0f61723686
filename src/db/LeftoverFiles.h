#pragma once

#include <QString>
#include <QStringList>

namespace qm {

// What became of a compaction copy found in the program folder.
struct CompactionCopyOutcome {
    enum class Kind {
        None,      // there was none
        Recovered, // a complete copy with no main.mdb became main.mdb
        Removed,   // a copy that is no database of this key, beside a good main.mdb
        KeptAside  // anything else: renamed to `keptAs`, removed at most once main.mdb is proved
    };
    Kind kind = Kind::None;
    QString keptAs;
    // main.mdb is missing still: neither the copy nor main.mdb as it was took its place.
    bool databaseMissing = false;
    // main.mdb as it was set aside (DatabaseAsItWasStem), put back in its place.
    QString putBack;
};

// What a start stopped while it put a compacted copy in place of a missing
// `database` left, put in its place: the `compacted` copy where it is a
// complete database, else the database as it was set aside
// (DatabaseAsItWasStem).  The outcome's kind is Recovered for the copy, and
// `putBack` names the file put back; databaseMissing is set where neither
// was there.  Throws DbError when a file cannot be renamed.
CompactionCopyOutcome RecoverMissingDatabase(const QString& database, const QString& compacted,
                                             const QString& key);

// True when the file opens with the key, passes the engine's integrity check
// and holds the settings table.
bool IsCompleteDatabase(const QString& path, const QString& key);

// Settles a `compacted` copy beside `database` (both closed) so that nothing
// that may hold the school's data is deleted unchecked.  Afterwards the copy
// no longer exists under its name.  A copy or journal of it that is no file
// (a named pipe, a socket, a device) holds nothing: it is removed, and the
// log says so.  A copy kept aside beside main.mdb goes
// under KeptCompactionCopyStem, one kept while main.mdb is missing under
// MissingDatabaseCopyStem; copies kept before stay where they are.  Throws
// DbError when a file cannot be renamed or removed.
CompactionCopyOutcome SettleCompactionCopy(const QString& database, const QString& compacted,
                                           const QString& key);

// The copy an interrupted compaction left beside main.mdb is kept aside
// under this stem, until a start has compacted main.mdb and found it whole.
const QString& KeptCompactionCopyStem();

// A copy kept while main.mdb was missing goes under this stem: a new, empty
// database takes main.mdb's place, and the copy may be all that is left of
// the school, so nothing removes it.
const QString& MissingDatabaseCopyStem();

// main.mdb as it was, set aside under this stem while its compacted copy
// takes its place.  A start that finds one puts it back where main.mdb is
// missing or refused (PutBackDatabaseAsItWas), and removes it once main.mdb
// is compacted and found whole: the copy was made from it and holds its rows.
const QString& DatabaseAsItWasStem();

// Copies that interrupted compactions kept, set aside for good by a restore:
// they may hold work newer than the backup restored, so nothing removes them.
const QString& KeptBeforeRestoreStem();

// The newest file set aside under DatabaseAsItWasStem beside `database`
// that is not a second name of it, or empty.
QString DatabaseAsItWas(const QString& database);

// What PutBackDatabaseAsItWas did: the file put back (empty where there was
// none, and nothing was done), and where the file it replaced was set aside
// (empty where `database` was missing).
struct PutBack {
    QString asItWas;
    QString refused;
};
// Puts the database as it was (DatabaseAsItWas) back in place of a missing
// `database`, or of one a start refused, which is set aside under
// "main-refused".  Throws DbError when a file cannot be renamed.
PutBack PutBackDatabaseAsItWas(const QString& database);

// Files under DatabaseAsItWasStem beside `database` become copies kept by an
// interrupted compaction (KeptCompactionCopyStem), once main.mdb was judged
// fit without being compacted: from then on main.mdb holds work they lack.
// One that cannot be renamed is logged.
void KeepDatabasesAsItWasAsCopies(const QString& database);

// What to do about a damaged `database`: first the copies that interrupted
// compactions kept beside it (under KeptCompactionCopyStem or
// MissingDatabaseCopyStem; a second name of the database itself is none),
// which may hold work newer than any backup, by their paths, newest first,
// and how to start with one; then "Restore the latest backup: <how>", after
// `lead` where no copy is kept, or on a line of its own as "Otherwise,
// restore ..." where one is.
QString RestoreAdvice(const QString& database, const QString& lead, const QString& how);

// Removes the copies kept aside under KeptCompactionCopyStem and
// DatabaseAsItWasStem in `folder`, with their journals, but for `except` (and
// its journals); logs the names it could not remove.  Only for a caller that
// has just compacted main.mdb and proved it whole.
void RemoveKeptCompactionCopies(const QString& folder, const QString& except = {});

// Copies moved aside for good: each from its old path to its new one.
struct MovedCopy {
    QString from;
    QString to;
};

// Moves the copies kept aside under KeptCompactionCopyStem and
// DatabaseAsItWasStem in `folder` (with their journals) to `stem`
// (MissingDatabaseCopyStem before a new database takes the place of a
// main.mdb that is missing, KeptBeforeRestoreStem before a restore), where
// nothing removes them, adding each to `moved` as it goes.  Throws DbError
// when one cannot be renamed; those moved before stay moved.
void KeepCompactionCopiesForGood(const QString& folder, const QString& stem,
                                 QList<MovedCopy>& moved);
// The paths the copies were moved to.
QStringList MovedTo(const QList<MovedCopy>& moved);
// Moves the copies back to their old names, the last moved first.  Throws
// DbError when one cannot be renamed.
void PutCopiesBack(const QList<MovedCopy>& moved);

// A file kept under a second name, "<stem>-<date>-<time>.mdb" in its folder
// (a number added while that name is taken).
struct KeptAside {
    QString path;
    // Renamed there: its first name is free (the file system links no file).
    bool moved = false;
};
// Keeps a file (not its journals) as it now is under a second name, whatever
// becomes of its first: a hard link, or where the file system refuses one, a
// rename.  Throws DbError(FileError) when neither can be had.
KeptAside KeepDatabaseAside(const QString& path, const QString& stem);

// Renames a file, with any journal beside it, to "<stem>-<date>-<time>.mdb"
// in its folder (a number is added while that name is taken) and returns the
// new path.  Throws DbError.
QString SetDatabaseAside(const QString& path, const QString& stem);

// A journal found beside `database` that does not belong to it, and where
// it went.
struct ForeignJournal {
    QString problem; // empty when every journal belongs (or there is none)
    QStringList keptAs;
};

// Moves the journals beside `database` aside when they do not belong to it
// (ForeignJournalProblem), to "<stem>-foreign-journal-<date>-<time>.mdb-wal"
// (or -journal, -shm) in its folder, so that the database opens as it is.
// A database whose first page is not proved is left alone: opening it says
// why.  A journal that is no file (a named pipe, a socket, a device) holds
// nothing and is removed first, whatever the database, and the log says so.
// Throws DbError when a journal cannot be moved or removed.
ForeignJournal SetAsideForeignJournals(const QString& database, const QString& key);

// Removes the names under the stems of kept copies beside `database` that
// are names of the database itself (a start stopped right after it linked
// main.mdb aside leaves one): they keep nothing main.mdb does not hold, and
// would follow its every write.
void RemoveOtherNamesOf(const QString& database);

// True for a temporary file the program makes beside one of `ownNames`: the
// name, a dot and six letters or digits.
bool IsTemporaryFileOf(const QString& fileName, const QStringList& ownNames);

// Removes, in `folder`, what a stopped restore or atomic write leaves: the
// restore's decoded copies `restoreCopies` with their journals, and temporary
// files beside any of `ownNames` or beside a backup file, with their
// journals.  Never a file that is not named so.  Returns the names it could
// not remove.
QStringList RemoveCrashLeftovers(const QString& folder, const QStringList& restoreCopies,
                                 const QStringList& ownNames);

} // namespace qm
