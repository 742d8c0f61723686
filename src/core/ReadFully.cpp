#include "core/ReadFully.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qm {

qint64 ReadFully(int fd, void* into, qint64 size, qint64 offset) {
    auto* bytes = static_cast<unsigned char*>(into);
    qint64 done = 0;
    while (done < size) {
        const ssize_t got = ::pread(fd, bytes + done, size_t(size - done), off_t(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

ReadOnlyFile::ReadOnlyFile(const QString& path) {
    m_fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0) {
        m_error = errno;
        return;
    }
    // A folder opens for reading too, but reads as no file.
    struct stat info {};
    if (::fstat(m_fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(m_fd);
        m_fd = -1;
        m_error = EISDIR;
    }
}

ReadOnlyFile::~ReadOnlyFile() {
    if (m_fd >= 0)
        ::close(m_fd);
}

qint64 ReadOnlyFile::size() {
    struct stat info {};
    if (::fstat(m_fd, &info) != 0) {
        m_error = errno;
        return -1;
    }
    return qint64(info.st_size);
}

qint64 ReadOnlyFile::read(void* into, qint64 size, qint64 offset) {
    const qint64 got = ReadFully(m_fd, into, size, offset);
    if (got < 0)
        m_error = errno;
    return got;
}

} // namespace qm
