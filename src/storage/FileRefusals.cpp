/*
 * Composes the sentences a refused or damaged database file is reported with, and throws them as
 * DbError, each naming the file by its path. The damaged messages share the opening "The database
 * ... is damaged:", so DamagedMessage takes the rest as a clause, such as the one
 * NeverWrittenNumber supplies. Failures to open share the opening "could not be opened:".
 * ThrowUnreadable sorts a system error into ReadRefused, for what this account may not read or
 * what is not there, and ReadFailed for anything else.
 */
#include "storage/FileRefusals.h"

#include "core/DbError.h"
#include "core/Failures.h"
#include "core/ReadFully.h"
#include "core/SystemErrors.h"

#include <cerrno>

namespace qm {

QString DamagedMessage(const QString& path, const QString& what) {
    // For example, path a.db and what "its page 3 holds no row" give: The database "a.db" is
    // damaged: its page 3 holds no row. `what` must come without a closing full stop, since one is
    // added here.
    return QStringLiteral("The database \"%1\" is damaged: %2.").arg(path, what);
}

QString DamagedPageMessage(const QString& path, qint64 page) {
    return QStringLiteral("The database \"%1\" is damaged: its page %2 does not read back as it "
                          "was written.")
        .arg(path)
        .arg(page);
}

QString NeverWrittenNumber(qint64 page) {
    return QStringLiteral("a row on its page %1 holds a number the database engine never writes")
        .arg(page);
}

QString DamagedDatabaseMessage(const QString& path) {
    return QStringLiteral("The database \"%1\" is damaged: the database engine found a part of "
                          "it that is not laid out as the engine lays it out.")
        .arg(path);
}

QString UnfitDatabaseMessage(const QString& path, const QString& problem) {
    return QStringLiteral("The database \"%1\" could not be opened: it %2.").arg(path, problem);
}

void ThrowNotADatabase(const QString& path) {
    throw DbError(DbError::NotADatabase,
                  QStringLiteral("The database \"%1\" could not be opened: it is not a database "
                                 "of this program, or its key is wrong.")
                      .arg(path));
}

void ThrowNotOurs(const QString& path) {
    throw DbError(DbError::NotADatabase,
                  QStringLiteral("The database \"%1\" could not be opened: it is not a database "
                                 "of this program.")
                      .arg(path));
}

void ThrowUnreadable(const QString& path, int error) {
    // The errno value picks the kind of failure. A missing entry or a bad path (ENOENT, ENOTDIR,
    // ELOOP, ENAMETOOLONG) is a refusal worded by the system's reason. Any value not listed, such
    // as EIO, counts as the disk failing to read.
    switch (error) {
    case EACCES:
    case EPERM:
        throw DbError(DbError::ReadRefused,
                      QStringLiteral("\"%1\" could not be read: this user account may not read "
                                     "it.")
                          .arg(path));
    case EISDIR:
        throw DbError(
            DbError::ReadRefused,
            QStringLiteral("\"%1\" could not be read: it is a folder, not a file.").arg(path));
    case ENOENT:
    case ENOTDIR:
    case ELOOP:
    case ENAMETOOLONG:
        throw DbError(DbError::ReadRefused, QStringLiteral("\"%1\" could not be read: %2.")
                                                .arg(path, AsClause(SystemReason(error))));
    default:
        throw DbError(DbError::ReadFailed,
                      QStringLiteral("\"%1\" could not be read from the disk: %2.")
                          .arg(path, AsClause(SystemReason(error))));
    }
}

void ThrowUnreadable(const QString& path, const ReadOnlyFile& file) {
    // A named pipe, socket or device is reported by its kind before the error is looked at, so the
    // words name what is at the path rather than the system's error.
    if (IsSpecialFile(file.kind()))
        ThrowNotAFile(path, file.kind());
    ThrowUnreadable(path, file.error());
}

void ThrowNotAFile(const QString& path, FileKind kind) {
    throw DbError(DbError::ReadRefused, NotAFileMessage(path, kind));
}

void ThrowCutShort(const QString& path) {
    throw DbError(DbError::Damaged,
                  QStringLiteral("The database \"%1\" is damaged: the file ends before its last "
                                 "page.")
                      .arg(path));
}

void ThrowDamagedPage(const QString& path, qint64 page) {
    throw DbError(DbError::Damaged, DamagedPageMessage(path, page));
}

} // namespace qm
