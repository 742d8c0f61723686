#pragma once

#include <QString>

namespace qm {

// What became of a compaction copy found in the program folder.
struct CompactionCopyOutcome {
    enum class Kind {
        None,      // there was none
        Recovered, // a complete copy with no main.mdb became main.mdb
        Removed,   // a copy that is no database of this key, beside a good main.mdb
        KeptAside  // anything else: renamed to `keptAs`, never deleted
    };
    Kind kind = Kind::None;
    QString keptAs;
    bool databaseMissing = false; // main.mdb was not there
};

// Settles a `compacted` copy beside `database` (both closed) so that nothing
// that may hold the school's data is deleted unchecked.  Afterwards the copy
// no longer exists under its name.  Throws DbError when a file cannot be
// renamed or removed.
CompactionCopyOutcome SettleCompactionCopy(const QString& database, const QString& compacted,
                                           const QString& key);

// Renames a file, with any journal beside it, to "<stem>-<date>-<time>.mdb"
// in its folder (a number is added while that name is taken) and returns the
// new path.  Throws DbError.
QString SetDatabaseAside(const QString& path, const QString& stem);

} // namespace qm
