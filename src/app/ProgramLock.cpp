#include "app/ProgramLock.h"

#include "core/SystemErrors.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qm {

ProgramLock::~ProgramLock() {
    release();
}

ProgramLock::Result ProgramLock::acquire(const QString& folder) {
    release();
    m_error.clear();
    const QString path = QDir(folder).filePath(fileName());
    const QByteArray name = QFile::encodeName(path);
    // A holder that ends removes the file: a lock taken on the removed file
    // is worth nothing, so it is taken again on the one now under the name.
    for (int attempt = 0; attempt < 10; ++attempt) {
        const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) {
            m_error = SystemReason(errno);
            return Result::Failed;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(fd);
            if (error == EWOULDBLOCK)
                return Result::HeldElsewhere;
            m_error = SystemReason(error);
            return Result::Failed;
        }
        struct stat held {};
        struct stat named {};
        if (::fstat(fd, &held) == 0 && ::stat(name.constData(), &named) == 0 &&
            held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
            m_fd = fd;
            m_path = path;
            return Result::Acquired;
        }
        ::close(fd);
    }
    m_error = QStringLiteral("the lock file keeps being replaced");
    return Result::Failed;
}

void ProgramLock::release() {
    if (m_fd < 0)
        return;
    // Removed while still held, so no other copy can lock the old file afterwards unnoticed.
    ::unlink(QFile::encodeName(m_path).constData());
    ::close(m_fd);
    m_fd = -1;
    m_path.clear();
}

} // namespace qm
