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
    const QByteArray name = QFile::encodeName(path);
    // Told by its kind before any open: a named pipe's open waits for a
    // writer, a socket's fails as if no device were there, and a device's
    // has effects of its own.
    struct stat info {};
    if (::stat(name.constData(), &info) == 0 && refused(info.st_mode))
        return;
    // Nor does the open wait should a pipe take the file's place meanwhile.
    m_fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (m_fd < 0) {
        m_error = errno;
        return;
    }
    if (::fstat(m_fd, &info) != 0 || refused(info.st_mode)) {
        if (m_error == 0)
            m_error = errno;
        ::close(m_fd);
        m_fd = -1;
        return;
    }
    // A regular file's reads never wait; the flag goes all the same.
    const int flags = ::fcntl(m_fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(m_fd, F_SETFL, flags & ~O_NONBLOCK);
}

bool ReadOnlyFile::refused(mode_t mode) {
    m_kind = FileKindOf(mode);
    if (m_kind == FileKind::File)
        return false;
    m_error = m_kind == FileKind::Folder ? EISDIR : EINVAL;
    return true;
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
