#include "core/FileStamp.h"

#include <QFile>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

using namespace qm;

namespace {

qint64 coarseNow() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

void append(const QString& path, const char* bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write(bytes);
}

} // namespace

// A file written just now: its stamp for a reading is set back past any time
// a later write can get, once, so that a write right after it (in the same
// tick of the clock, of the same size) is seen.
TEST(FileStamp, AStampBeforeReadingIsChangedByAnyLaterWrite) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("file"));
    for (const bool byDescriptor : {false, true}) {
        SCOPED_TRACE(byDescriptor ? "by its descriptor" : "by its path");
        QFile::remove(path);
        append(path, "abcd");
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
        ASSERT_GE(fd, 0);
        const std::optional<FileStamp> stamp =
            byDescriptor ? StampBeforeReading(fd) : StampBeforeReading(path);
        ASSERT_TRUE(stamp.has_value());
        EXPECT_LE(stamp->changed, coarseNow() - 2 * qint64(1000000000));
        // Asked again, it stays as it is.
        EXPECT_EQ(StampBeforeReading(path), stamp);
        EXPECT_EQ(StampBeforeReading(fd), stamp);
        EXPECT_EQ(StampOf(path), stamp);
        // One byte changed in place at once: the same size, the same tick.
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            file.write("x");
        }
        EXPECT_NE(StampOf(path), stamp);
        EXPECT_EQ(StampOf(path)->size, stamp->size);
        ::close(fd);
    }
}

TEST(FileStamp, AFileNotWrittenJustNowKeepsItsTime) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("file"));
    append(path, "abcd");
    const timespec times[2] = {{0, UTIME_OMIT}, {1600000000, 123456789}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    const std::optional<FileStamp> before = StampOf(path);
    EXPECT_EQ(StampBeforeReading(path), before);
    EXPECT_EQ(before->changed, 1600000000123456789LL);
    EXPECT_FALSE(StampBeforeReading(dir.filePath(QStringLiteral("missing"))).has_value());
}
