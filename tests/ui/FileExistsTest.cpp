/*
 * Checks FileExists against real files made in a temporary folder. It must say yes for a file with
 * bytes, for an empty file and for a file still open for writing. It must say no for an empty
 * path, a missing file, a file under a missing folder, the folder itself with or without a
 * trailing slash, and a path holding a NUL character.
 */
#include "ui/FileExists.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(FileExists, TrueOnlyForAFileWhoseLengthCanBeRead) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString full = dir.filePath(QStringLiteral("logo.jpg"));
    const QString empty = dir.filePath(QStringLiteral("empty.rpt"));
    // One file gets bytes and one stays at zero length, so an empty file is checked apart from a
    // missing one.
    for (const auto& [path, bytes] : {std::pair{full, QByteArray("JFIF")}, {empty, QByteArray()}}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    const std::pair<QString, bool> cases[] = {
        {full, true},
        {empty, true},
        {QString(), false},
        {dir.filePath(QStringLiteral("missing.jpg")), false},
        {dir.filePath(QStringLiteral("no-folder/logo.jpg")), false},
        {dir.path(), false},
        {dir.path() + QStringLiteral("/"), false},
        {QStringLiteral("bad\0path"), false},
    };
    for (const auto& [path, exists] : cases)
        EXPECT_EQ(FileExists(path), exists) << path.toStdString();
}

TEST(FileExists, FileHeldOpenByAWriterStillCounts) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("main.mdb"));
    QFile holder(path);
    ASSERT_TRUE(holder.open(QIODevice::ReadWrite));
    holder.write("locked");
    EXPECT_TRUE(FileExists(path));
}

} // namespace
} // namespace qm
