#include "core/FileReplace.h"

#include "core/DbError.h"
#include "core/FileKind.h"
#include "core/Log.h"
#include "core/ReadFully.h"
#include "core/SystemErrors.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qm {

namespace {

FileWriteError notWritten(const QString& path, int error) {
    return FileWriteError(
        error, QStringLiteral("\"%1\" could not be written: %2.").arg(path, SystemReason(error)));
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
                          .arg(path, SystemReason(error)));
}

// The name by which the system links the open file `fd` in.
QByteArray linkableName(int fd) {
    return "/proc/self/fd/" + QByteArray::number(fd);
}

// A file of no name in the folder that is to hold `path`, open for writing;
// -1 where the file system makes none, or it could not be linked in.
int openUnnamed(const QString& path) {
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    const int fd = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    if (::access(linkableName(fd).constData(), F_OK) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Six letters or digits, as mkostemp gives a temporary name.
QByteArray temporarySuffix() {
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray suffix(6, Qt::Uninitialized);
    for (char& letter : suffix)
        letter = kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters - 1))];
    return suffix;
}

void logUnsyncedFolder(const QString& from, const QString& to, int error) {
    Log::write(QStringLiteral("\"%1\" replaced \"%2\", but its folder could not be synced: %3.")
                   .arg(from, to, SystemReason(error)));
}

} // namespace

void replaceFile(const QString& from, const QString& to) {
    syncFile(from);
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (std::rename(source.constData(), target.constData()) != 0)
        throw DbError(DbError::FileError, QStringLiteral("\"%1\" could not replace \"%2\": %3.")
                                              .arg(from, to, SystemReason(errno)));
    // The file is in place and is what the caller goes on with: a failure
    // said now would tell the user the old file still stands.
    if (const int error = syncFolderOf(to))
        logUnsyncedFolder(from, to, error);
}

// The temporary name is one start-up clears should it be left.
ReplacingFile::ReplacingFile(const QString& path, Temporary temporary)
    : m_path(path), m_temp(QFile::encodeName(path) + ".XXXXXX") {
    open(path, false, temporary);
}

ReplacingFile::ReplacingFile(const QString& path, const QString& model)
    : m_path(path), m_temp(QFile::encodeName(path) + ".XXXXXX") {
    open(model, true, Temporary::Named);
}

void ReplacingFile::open(const QString& model, bool keepOwner, Temporary temporary) {
    if (temporary == Temporary::Unnamed)
        m_fd = openUnnamed(m_path);
    if (m_fd >= 0) {
        m_temp.clear();
    } else {
        // Where the file system has no unnamed files, a named one, removed
        // on any failure: only a process stopped on the way leaves it.
        m_fd = ::mkostemp(m_temp.data(), O_CLOEXEC);
        if (m_fd < 0)
            throw notWritten(m_path, errno);
    }
    struct stat old {};
    const bool known = ::stat(QFile::encodeName(model).constData(), &old) == 0;
    const mode_t mode = known ? (old.st_mode & 07777) : 0644;
    int error = 0;
    // Given to another account only where this one may (root, or a group it is in).
    if (keepOwner && known && (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) &&
        ::fchown(m_fd, old.st_uid, old.st_gid) != 0)
        error = errno;
    if (error == 0 && ::fchmod(m_fd, mode) != 0)
        error = errno;
    if (error != 0) {
        // Thrown from here, no destructor runs.
        ::close(m_fd);
        if (!m_temp.isEmpty())
            ::unlink(m_temp.constData());
        throw notWritten(m_path, error);
    }
}

QString ReplacingFile::temporaryPath() const {
    return QFile::decodeName(m_temp);
}

void ReplacingFile::sync() {
    if (::fsync(m_fd) != 0)
        fail(errno);
}

ReplacingFile::~ReplacingFile() {
    if (m_fd >= 0)
        ::close(m_fd);
    if (!m_committed && !m_temp.isEmpty())
        ::unlink(m_temp.constData());
}

void ReplacingFile::fail(int error) {
    throw notWritten(m_path, error);
}

// A write may take only part of the bytes, or be interrupted.
void ReplacingFile::write(const char* data, qsizetype size) {
    while (size > 0) {
        const ssize_t put = ::write(m_fd, data, size_t(size));
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0)
            fail(errno);
        if (put == 0)
            fail(EIO);
        data += put;
        size -= put;
        m_written += put;
    }
}

void ReplacingFile::startWriteback() {
    if (m_written > m_writebackStarted)
        ::sync_file_range(m_fd, m_writebackStarted, m_written - m_writebackStarted,
                          SYNC_FILE_RANGE_WRITE);
    m_writebackStarted = m_written;
}

void ReplacingFile::copyUnnamed() {
    struct stat unnamed {};
    if (::fstat(m_fd, &unnamed) != 0)
        fail(errno);
    const int from = ::open(linkableName(m_fd).constData(), O_RDONLY | O_CLOEXEC);
    if (from < 0)
        fail(errno);
    QByteArray named = QFile::encodeName(m_path) + ".XXXXXX";
    const int to = ::mkostemp(named.data(), O_CLOEXEC);
    const int made = errno;
    if (to < 0) {
        ::close(from);
        fail(made);
    }
    int error = 0;
    if ((unnamed.st_uid != ::geteuid() || unnamed.st_gid != ::getegid()) &&
        ::fchown(to, unnamed.st_uid, unnamed.st_gid) != 0)
        error = errno;
    if (error == 0 && ::fchmod(to, unnamed.st_mode & 07777) != 0)
        error = errno;
    for (off_t left = unnamed.st_size; error == 0 && left > 0;) {
        const ssize_t copied = ::copy_file_range(from, nullptr, to, nullptr, size_t(left), 0);
        if (copied < 0 && errno == EINTR)
            continue;
        if (copied <= 0)
            error = copied < 0 ? errno : EIO;
        else
            left -= copied;
    }
    if (error == 0 && ::fsync(to) != 0)
        error = errno;
    ::close(from);
    ::close(to);
    if (error != 0) {
        ::unlink(named.constData());
        fail(error);
    }
    m_temp = named;
}

bool ReplacingFile::linkUnnamed() {
    const QByteArray file = linkableName(m_fd);
    const QByteArray target = QFile::encodeName(m_path);
    if (::linkat(AT_FDCWD, file.constData(), AT_FDCWD, target.constData(), AT_SYMLINK_FOLLOW) == 0)
        return true;
    // A file system that makes unnamed files yet links none: the file is
    // copied to a named one, renamed into place as any other.
    if (errno == EPERM || errno == EOPNOTSUPP || errno == EMLINK) {
        copyUnnamed();
        return false;
    }
    if (errno != EEXIST)
        fail(errno);
    // A link replaces nothing: the file there now is replaced by a rename.
    for (int tries = 1;; ++tries) {
        const QByteArray name = target + '.' + temporarySuffix();
        if (::linkat(AT_FDCWD, file.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) ==
            0) {
            m_temp = name;
            return false;
        }
        if (errno != EEXIST || tries == 100)
            fail(errno);
    }
}

void ReplacingFile::commit(UnsyncedFolder unsynced) {
    // Renamed unsynced, a power cut could leave the new name on an empty file.
    if (::fsync(m_fd) != 0)
        fail(errno);
    // An unnamed file is linked in while it is open; from here on a failure
    // removes the temporary name it may be given.
    const bool inPlace = m_temp.isEmpty() && linkUnnamed();
    m_committed = inPlace;
    const int closed = ::close(m_fd);
    m_fd = -1;
    // On Linux the descriptor is released even when close is interrupted.
    // Once linked in, the synced file is in place: a failed close is no
    // failed write.
    if (closed != 0 && errno != EINTR) {
        if (!inPlace)
            fail(errno);
        Log::write(QStringLiteral("\"%1\" was written, but closing it failed: %2.")
                       .arg(m_path, SystemReason(errno)));
    }
    if (!inPlace && ::rename(m_temp.constData(), QFile::encodeName(m_path).constData()) != 0)
        fail(errno);
    m_committed = true;
    const int error = syncFolderOf(m_path);
    if (error == 0)
        return;
    if (unsynced == UnsyncedFolder::Log)
        return logUnsyncedFolder(QFile::decodeName(m_temp), m_path, error);
    throw FileWriteError(error,
                         QStringLiteral("\"%1\" was written, but the disk did not confirm it: %2.")
                             .arg(m_path, SystemReason(error)));
}

void writeFileAtomically(const QString& path, const QByteArray& bytes) {
    const QByteArray target = QFile::encodeName(path);
    // A file made read-only is not to be replaced.
    if (::access(target.constData(), F_OK) == 0 && ::access(target.constData(), W_OK) != 0)
        throw notWritten(path, errno);
    ReplacingFile file(path);
    file.write(bytes.constData(), bytes.size());
    // Writing it again is harmless, so an unconfirmed write is a failure.
    file.commit(ReplacingFile::UnsyncedFolder::Throw);
}

bool writeFileIfChanged(const QString& path, const QByteArray& bytes) {
    {
        ReadOnlyFile current(path);
        // Someone else's: a pipe or a device put there on purpose.
        if (IsSpecialFile(current.kind()))
            throw DbError(DbError::ReadRefused, NotAFileMessage(path, current.kind()));
        if (current.isOpen() && current.size() == bytes.size()) {
            QByteArray held(bytes.size(), Qt::Uninitialized);
            if (current.read(held.data(), held.size(), 0) == held.size() && held == bytes)
                return false;
        }
    }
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
