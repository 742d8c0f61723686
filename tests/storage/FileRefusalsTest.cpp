#include "storage/FileRefusals.h"

#include "core/DbError.h"
#include "core/Failures.h"

#include <cerrno>
#include <gtest/gtest.h>

using namespace qm;

// A file that could not be read is told by the kind of the system's error,
// naming the file: one this user may not read or that is no file says so,
// and nothing of the disk or of a backup; one the disk failed says that.
TEST(FileRefusals, AnUnreadableFileIsToldByTheKindOfItsError) {
    const QString path = QStringLiteral("/school/main.mdb");
    const struct {
        int error;
        int code;
        const char* message;
        FileFault fault;
    } cases[] = {
        {EACCES, DbError::ReadRefused,
         "\"/school/main.mdb\" could not be read: this user account may not read it.",
         FileFault::ReadRefused},
        {EPERM, DbError::ReadRefused,
         "\"/school/main.mdb\" could not be read: this user account may not read it.",
         FileFault::ReadRefused},
        {EISDIR, DbError::ReadRefused,
         "\"/school/main.mdb\" could not be read: it is a folder, not a file.",
         FileFault::ReadRefused},
        {ENOENT, DbError::ReadRefused,
         "\"/school/main.mdb\" could not be read: no such file or directory.",
         FileFault::ReadRefused},
        {EIO, DbError::ReadFailed,
         "\"/school/main.mdb\" could not be read from the disk: input/output error.",
         FileFault::Read},
        {ENXIO, DbError::ReadFailed,
         "\"/school/main.mdb\" could not be read from the disk: no such device or address.",
         FileFault::Read},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        try {
            ThrowUnreadable(path, c.error);
        } catch (const DbError& error) {
            EXPECT_EQ(error.code(), c.code);
            EXPECT_EQ(error.message(), QString::fromUtf8(c.message));
            EXPECT_EQ(FileFaultOf(error), c.fault);
            EXPECT_FALSE(c.fault == FileFault::ReadRefused &&
                         FileFaultAdvice(error).contains(QStringLiteral("backup")));
        }
    }
}
