#include "core/FileReplace.h"

#include "core/DbError.h"
#include "core/Log.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qm {

namespace {

QString reason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

DbError notWritten(const QString& path, int error) {
    return DbError(DbError::FileError,
                   QStringLiteral("\"%1\" could not be written: %2.").arg(path, reason(error)));
}

// 0 when the folder holding `path` is synced, else the reason it is not: a
// rename is on the disk only once its folder is.
int syncFolderOf(const QString& path) {
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    int synced;
    do {
        synced = ::fsync(fd);
    } while (synced != 0 && errno == EINTR);
    const int error = synced == 0 ? 0 : errno;
    ::close(fd);
    return error;
}

// A file that is to replace another must be on the disk first: renamed
// unsynced, a power cut could leave the new name on an empty file.
void syncFile(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY);
    if (fd < 0)
        return; // the rename then says what is wrong with the file
    const int synced = ::fsync(fd);
    const int error = errno;
    ::close(fd);
    if (synced != 0)
        throw DbError(DbError::FileError,
                      QStringLiteral("\"%1\" could not be written to the disk: %2.")
                          .arg(path, reason(error)));
}

// Writes every byte: a write may take only part of them, or be interrupted.
// 0 when all are written, else the reason.
int writeAll(int fd, const char* data, qsizetype size) {
    while (size > 0) {
        const ssize_t put = ::write(fd, data, size_t(size));
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0)
            return errno;
        if (put == 0)
            return EIO;
        data += put;
        size -= put;
    }
    return 0;
}

// The new file, complete and synced under a temporary name beside `target`
// (the name start-up clears should it be left), given the target's
// permissions.  0 when it is, else the reason; the temporary file is then gone.
int writeBeside(const QByteArray& target, const QByteArray& bytes, QByteArray* temp) {
    *temp = target + ".XXXXXX";
    const int fd = ::mkostemp(temp->data(), O_CLOEXEC);
    if (fd < 0)
        return errno;
    struct stat old {};
    const mode_t mode = ::stat(target.constData(), &old) == 0 ? (old.st_mode & 07777) : 0644;
    int error = ::fchmod(fd, mode) == 0 ? 0 : errno;
    if (error == 0)
        error = writeAll(fd, bytes.constData(), bytes.size());
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    // On Linux the descriptor is released even when close is interrupted.
    if (::close(fd) != 0 && error == 0 && errno != EINTR)
        error = errno;
    if (error != 0)
        ::unlink(temp->constData());
    return error;
}

} // namespace

void replaceFile(const QString& from, const QString& to) {
    syncFile(from);
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (std::rename(source.constData(), target.constData()) != 0)
        throw DbError(
            DbError::FileError,
            QStringLiteral("\"%1\" could not replace \"%2\": %3.").arg(from, to, reason(errno)));
    // The file is in place and is what the caller goes on with: a failure
    // said now would tell the user the old file still stands.
    if (const int error = syncFolderOf(to))
        Log::write(QStringLiteral("\"%1\" replaced \"%2\", but its folder could not be synced: "
                                  "%3.")
                       .arg(from, to, reason(error)));
}

void writeFileAtomically(const QString& path, const QByteArray& bytes) {
    const QByteArray target = QFile::encodeName(path);
    // A file made read-only is not to be replaced.
    if (::access(target.constData(), F_OK) == 0 && ::access(target.constData(), W_OK) != 0)
        throw notWritten(path, errno);
    QByteArray temp;
    if (const int error = writeBeside(target, bytes, &temp))
        throw notWritten(path, error);
    if (::rename(temp.constData(), target.constData()) != 0) {
        const int error = errno;
        ::unlink(temp.constData());
        throw notWritten(path, error);
    }
    // Writing it again is harmless, so an unconfirmed write is a failure.
    if (const int error = syncFolderOf(path))
        throw DbError(DbError::FileError,
                      QStringLiteral("\"%1\" was written, but the disk did not confirm it: %2.")
                          .arg(path, reason(error)));
}

bool writeFileIfChanged(const QString& path, const QByteArray& bytes) {
    QFile current(path);
    if (current.open(QIODevice::ReadOnly) && current.size() == bytes.size() &&
        current.readAll() == bytes)
        return false;
    current.close();
    writeFileAtomically(path, bytes);
    return true;
}

void makeWritable(const QString& path) {
    QFile file(path);
    if (file.exists())
        file.setPermissions(file.permissions() | QFile::ReadOwner | QFile::WriteOwner);
}

void removeJournalsOf(const QString& database) {
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        const QString name = database + QLatin1String(suffix);
        if (QFile::exists(name) && !QFile::remove(name))
            throw DbError(DbError::FileError,
                          QStringLiteral("\"%1\" could not be removed.").arg(name));
    }
}

void removeDatabaseFile(const QString& path) {
    if (QFile::exists(path) && !QFile::remove(path))
        throw DbError(DbError::FileError, QStringLiteral("\"%1\" could not be removed.").arg(path));
    removeJournalsOf(path);
}

} // namespace qm
