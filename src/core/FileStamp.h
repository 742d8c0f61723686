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

// The stamp of a file about to be read, for what the reading finds to hold
// while the stamp does: any later write changes it.  The system gives a
// write the time of the clock's last tick (on some file systems, of its last
// second or two), so a later write could leave the time of a file written
// just now as it is: such a file's time is set back first, to before the
// present tick and any time a later write can be given.  None when the stamp
// cannot be had or, for a file written just now, its time cannot be set.
std::optional<FileStamp> StampBeforeReading(const QString& path);
std::optional<FileStamp> StampBeforeReading(int fd);

} // namespace qm
