#pragma once

#include <QString>
#include <optional>
#include <sys/types.h>

namespace qm {

// A file as it stands: the same file (device and inode), size and time of
// its last change.  A rename keeps it; a write changes it.
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    qint64 changed = 0; // nanoseconds
    bool operator==(const FileStamp&) const = default;
};

// The stamp of the file at `path`, or of the open file `fd`; none when it
// cannot be had.
std::optional<FileStamp> StampOf(const QString& path);
std::optional<FileStamp> StampOf(int fd);

} // namespace qm
