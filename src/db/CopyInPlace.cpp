#include "db/CopyInPlace.h"

#include "core/Failures.h"
#include "core/FileReplace.h"
#include "core/Log.h"
#include "core/ProgramFolder.h"
#include "db/Compaction.h"
#include "db/CopyProof.h"
#include "db/LeftoverFiles.h"
#include "storage/StoredContent.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace qm {

namespace {

// Removes the name under which the database as it was is kept.  Its blocks,
// a whole database's, are freed by the last close of the file, which a
// thread of its own makes: the start does not wait for the disk to free them.
void forgetKept(const QString& kept) {
    const int fd = ::open(QFile::encodeName(kept).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (!QFile::remove(kept)) {
        // Left under its name, a later start would put it back over the
        // school's newer work: it becomes a kept copy like any other.
        try {
            const QString copy = SetDatabaseAside(kept, KeptCompactionCopyStem());
            Log::write(QStringLiteral("\"%1\", the database as it was before it was compacted, "
                                      "could not be removed; it is kept as \"%2\" until a later "
                                      "start removes it.")
                           .arg(kept, copy));
        } catch (const DbError& error) {
            LogFailure(QStringLiteral("\"%1\", the database as it was before it was compacted, "
                                      "could neither be removed nor kept as a copy.")
                           .arg(kept),
                       error);
        }
    }
    if (fd < 0)
        return;
    try {
        std::thread([fd] { ::close(fd); }).detach();
    } catch (const std::system_error&) {
        ::close(fd); // no thread to spare: freed now
    }
}

// The database as it was could not take its name back: the start must not go
// on as if it were compacted, and the school is told where the file is and
// where it belongs (main.mdb's own place, or the file main.mdb links to).
[[noreturn]] void throwNotPutBack(const QString& kept, const QString& database,
                                  const DbError& why) {
    Log::write(why.message());
    const QFileInfo place(database);
    const bool own = QDir(place.absolutePath()) == QDir(ProgramFolder::path()) &&
                     place.fileName() == QLatin1String("main.mdb");
    const QString folder =
        own ? QStringLiteral("the program's folder")
            : QStringLiteral("\"%1\"").arg(QDir::toNativeSeparators(place.absolutePath()));
    throw DbError(DbError::NotPutBack,
                  QStringLiteral("The compacted copy of the database could not take the place of "
                                 "main.mdb, and main.mdb as it was could not be put back: it is "
                                 "kept as \"%1\".\r\nMove %2, if there is one, out of %3, name "
                                 "the kept file %2 and start the program again.")
                      .arg(QDir::toNativeSeparators(kept), place.fileName(), folder));
}

} // namespace

void RequireCopyAsProved(const QString& copy) {
    if (IsContentChecked(copy))
        return;
    RemoveCompactedCopy(copy);
    throw CouldNotCompact(DbError::CopyRefused,
                          CopyRefusal(QStringLiteral("it changed after its check")));
}

void PutCompactedCopyInPlace(const QString& copy, const QString& database) {
    RequireCopyAsProved(copy);
    KeptAside kept;
    try {
        kept = KeepDatabaseAside(database, DatabaseAsItWasStem());
    } catch (const DbError& error) {
        Log::write(error.message());
        RemoveCompactedCopy(copy);
        throw CouldNotCompact(DbError::FileError,
                              QStringLiteral("main.mdb could not be kept aside while its copy "
                                             "took its place"));
    }
    // Where main.mdb was renamed aside, its name is free until the copy
    // takes it: a start stopped meanwhile finds the checked copy and no
    // main.mdb, and the copy becomes main.mdb.
    const auto putBack = [&] {
        try {
            replaceFile(kept.path, database);
        } catch (const DbError& error) {
            throwNotPutBack(kept.path, database, error);
        }
    };
    try {
        replaceFile(copy, database);
    } catch (const DbError& error) {
        // A rename fails whole: main.mdb is as it was, or back in its name.
        Log::write(error.message());
        if (kept.moved)
            putBack();
        else
            forgetKept(kept.path);
        RemoveCompactedCopy(copy);
        throw CouldNotCompact(DbError::FileError,
                              QStringLiteral("its checked copy could not take the place of "
                                             "main.mdb"));
    }
    if (IsContentChecked(database)) {
        forgetKept(kept.path);
        return;
    }
    putBack();
    throw CouldNotCompact(DbError::CopyRefused,
                          QStringLiteral("its copy changed as it took the place of main.mdb"));
}

} // namespace qm
