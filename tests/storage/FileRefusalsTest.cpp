#include "storage/FileRefusals.h"

#include "NotFiles.h"
#include "core/DbError.h"
#include "core/Failures.h"
#include "core/ReadFully.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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

// What a path names is read only where it is a file (a link to one
// followed); anything else is refused by its kind, never opened so that the
// open waits, and told as what it is with nothing of the disk or a backup.
TEST(FileRefusals, WhatIsNoFileIsRefusedByItsKindWithoutWaiting) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("main.mdb"));
    {
        QFile made(file);
        ASSERT_TRUE(made.open(QIODevice::WriteOnly));
        made.write("page one");
    }
    const struct {
        const char* name;
        std::function<bool(const QString&)> make;
        FileKind kind;
        const char* message; // %1 the path; empty for a file that opens
    } cases[] = {
        {"a file", [](const QString&) { return true; }, FileKind::File, ""},
        {"a link to a file", [&](const QString& p) { return QFile::link(file, p); }, FileKind::File,
         ""},
        {"a folder", [](const QString& p) { return QDir().mkdir(p); }, FileKind::Folder,
         "\"%1\" could not be read: it is a folder, not a file."},
        {"a named pipe", test::MakeFifo, FileKind::NamedPipe,
         "\"%1\" is a named pipe (FIFO), not a file."},
        {"a link to a named pipe",
         [&](const QString& p) {
             const QString pipe = dir.filePath(QStringLiteral("pipe"));
             return test::MakeFifo(pipe) && QFile::link(pipe, p);
         },
         FileKind::NamedPipe, "\"%1\" is a named pipe (FIFO), not a file."},
        {"a socket", test::BindSocket, FileKind::Socket, "\"%1\" is a socket, not a file."},
        {"a link to a character device",
         [](const QString& p) { return QFile::link(QStringLiteral("/dev/null"), p); },
         FileKind::CharacterDevice, "\"%1\" is a character device, not a file."},
        {"nothing", [](const QString&) { return true; }, FileKind::None,
         "\"%1\" could not be read: no such file or directory."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = c.kind == FileKind::File && std::strcmp(c.name, "a file") == 0
                                 ? file
                                 : dir.filePath(QString::fromUtf8(c.name).replace(u' ', u'-'));
        ASSERT_TRUE(c.make(path));
        EXPECT_EQ(FileKindAt(path), c.kind);
        // An open that waits ends the run instead.
        ::alarm(30);
        ReadOnlyFile opened(path);
        ::alarm(0);
        if (c.kind == FileKind::File) {
            ASSERT_TRUE(opened.isOpen());
            char bytes[8] = {};
            EXPECT_EQ(opened.read(bytes, 8, 0), 8);
            EXPECT_EQ(QByteArray(bytes, 8), "page one");
            EXPECT_EQ(::fcntl(opened.fd(), F_GETFL) & O_NONBLOCK, 0);
            continue;
        }
        ASSERT_FALSE(opened.isOpen());
        EXPECT_EQ(opened.kind(), c.kind == FileKind::None ? FileKind::File : c.kind);
        try {
            ThrowUnreadable(path, opened);
        } catch (const DbError& error) {
            EXPECT_EQ(error.code(), DbError::ReadRefused);
            EXPECT_EQ(error.message(), QString::fromUtf8(c.message).arg(path));
            EXPECT_EQ(FileFaultAdvice(error),
                      " Check that it is a file and that your user account may read it, then "
                      "try again.");
        }
    }
}
