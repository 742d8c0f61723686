#pragma once

#include "core/FileKind.h"

#include <QString>
#include <QtGlobal>

namespace qm {

// Reads `size` bytes of the file open at `fd` from `offset` into `into`,
// going on after a short read or an interrupted one: the bytes read, fewer
// than `size` only where the file ends, or -1 with errno set when the system
// failed.  Any thread.
qint64 ReadFully(int fd, void* into, qint64 size, qint64 offset);

// A file opened for reading only while this object lives, by its
// descriptor, so that a failure keeps the system's own error number (what
// kind of failure it is: a file this user may not read, a disk that failed).
// What is no regular file is refused by its kind, never opened so that the
// open waits (a named pipe waits for a writer for good); a link is followed.
class ReadOnlyFile {
public:
    explicit ReadOnlyFile(const QString& path);
    ~ReadOnlyFile();
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    // -1 when the file could not be opened: error() says why.
    int fd() const { return m_fd; }
    bool isOpen() const { return m_fd >= 0; }
    // The errno of the last failure (the open, size(), read()), 0 for none:
    // EISDIR for a folder, EINVAL for anything else that is no file.
    int error() const { return m_error; }
    // What the path named when it was refused as no regular file (a folder,
    // a named pipe, a socket, a device); File otherwise.
    FileKind kind() const { return m_kind; }
    // The file's size in bytes, -1 when it cannot be had.
    qint64 size();
    // ReadFully from the file; -1 for a failure, noted in error().
    qint64 read(void* into, qint64 size, qint64 offset);

private:
    bool refused(mode_t mode);

    int m_fd = -1;
    int m_error = 0;
    FileKind m_kind = FileKind::File;
};

} // namespace qm
