#include "db/CopyInPlace.h"

#include "core/FileReplace.h"
#include "core/Log.h"
#include "db/Compaction.h"
#include "db/CopyProof.h"
#include "db/LeftoverFiles.h"
#include "storage/StoredContent.h"

#include <QFile>

namespace qm {

void RequireCopyAsProved(const QString& copy) {
    if (IsContentChecked(copy))
        return;
    RemoveCompactedCopy(copy);
    throw CouldNotCompact(DbError::NotADatabase, CopyRefusal(QStringLiteral("it changed after its "
                                                                            "check")));
}

void PutCompactedCopyInPlace(const QString& copy, const QString& database) {
    RequireCopyAsProved(copy);
    QString kept;
    try {
        kept = LinkDatabaseAside(database, KeptCompactionCopyStem());
    } catch (const DbError& error) {
        // Only a guard against what should not happen: the compaction goes on.
        Log::write(QStringLiteral("The database was not kept aside while its compacted copy took "
                                  "its place: %1")
                       .arg(error.message()));
    }
    const auto forgetKept = [&] {
        if (!kept.isEmpty() && !QFile::remove(kept))
            Log::write(QStringLiteral("\"%1\", the database as it was before it was compacted, "
                                      "could not be removed; a later start removes it.")
                           .arg(kept));
    };
    try {
        replaceFile(copy, database);
    } catch (const DbError& error) {
        // A rename fails whole: main.mdb is as it was.
        Log::write(error.message());
        forgetKept();
        RemoveCompactedCopy(copy);
        throw CouldNotCompact(DbError::FileError,
                              QStringLiteral("its checked copy could not take the place of "
                                             "main.mdb"));
    }
    if (IsContentChecked(database)) {
        forgetKept();
        return;
    }
    if (kept.isEmpty()) {
        Log::write(QStringLiteral("The compacted copy changed as it took the place of \"%1\", and "
                                  "the database as it was could not be put back.")
                       .arg(database));
        return;
    }
    replaceFile(kept, database);
    throw CouldNotCompact(DbError::FileError,
                          QStringLiteral("its copy changed as it took the place of main.mdb"));
}

} // namespace qm
