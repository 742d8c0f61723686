/*
 * Reads this process's current and peak resident memory from /proc/self/status, and restarts the
 * peak through /proc/self/clear_refs.
 */
#include "PeakMemory.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <fcntl.h>
#include <unistd.h>

namespace qm::bench {

namespace {

qint64 statusBytes(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // The colon keeps a field from matching a longer field name that begins with it.
    const QByteArray name = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        // Values are in kB, so "VmRSS:   2048 kB" gives 2048 * 1024 bytes; a missing field gives
        // -1.
        if (line.startsWith(name))
            return line.mid(name.size()).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

} // namespace

qint64 residentBytes() {
    return statusBytes("VmRSS");
}

qint64 peakResidentBytes() {
    return statusBytes("VmHWM");
}

bool restartPeak() {
    const int fd = ::open("/proc/self/clear_refs", O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Counts as done only when the one byte is written.
    const bool done = ::write(fd, "5", 1) == 1;
    ::close(fd);
    return done;
}

} // namespace qm::bench
