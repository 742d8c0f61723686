#include "core/FileStamp.h"

#include <QFile>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

namespace qm {

namespace {

constexpr qint64 kNanoseconds = 1000000000;

qint64 nanosecondsOf(const timespec& time) {
    return qint64(time.tv_sec) * kNanoseconds + time.tv_nsec;
}

FileStamp stampOf(const struct stat& info) {
    return FileStamp{info.st_dev, info.st_ino, info.st_size, nanosecondsOf(info.st_mtim)};
}

// The coarsest granularity of file times the program meets (two seconds).
constexpr qint64 kGranularity = 2 * kNanoseconds;

// Where a later write could be given `info`'s time of last change, sets it
// back past the present tick by the coarsest granularity, with `setTimes`
// (futimens or utimensat), and reads the file again with `stat`; then the
// stamp, or none when the time did not move back.  A file set back once is
// left as it is after.
template <typename SetTimes, typename Stat>
std::optional<FileStamp> settled(struct stat info, const SetTimes& setTimes, const Stat& stat) {
    // The time a write is given now, or later, is at least the coarse clock's.
    timespec now{};
    if (::clock_gettime(CLOCK_REALTIME_COARSE, &now) != 0)
        return std::nullopt;
    const qint64 tick = nanosecondsOf(now);
    const qint64 changed = nanosecondsOf(info.st_mtim);
    if (changed <= tick - kGranularity)
        return stampOf(info);
    const qint64 earlier = tick - kGranularity - 1;
    const timespec times[2] = {{0, UTIME_OMIT},
                               {time_t(earlier / kNanoseconds), long(earlier % kNanoseconds)}};
    if (setTimes(times) != 0 || stat(info) != 0 ||
        nanosecondsOf(info.st_mtim) > tick - kGranularity)
        return std::nullopt;
    return stampOf(info);
}

} // namespace

std::optional<FileStamp> StampOf(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return stampOf(info);
}

std::optional<FileStamp> StampOf(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return std::nullopt;
    return stampOf(info);
}

std::optional<FileStamp> StampBeforeReading(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    if (::stat(name.constData(), &info) != 0)
        return std::nullopt;
    return settled(
        info,
        [&](const timespec* times) { return ::utimensat(AT_FDCWD, name.constData(), times, 0); },
        [&](struct stat& out) { return ::stat(name.constData(), &out); });
}

std::optional<FileStamp> StampBeforeReading(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return std::nullopt;
    return settled(
        info, [&](const timespec* times) { return ::futimens(fd, times); },
        [&](struct stat& out) { return ::fstat(fd, &out); });
}

} // namespace qm
