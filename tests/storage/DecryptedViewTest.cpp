/*
 * Tests DecryptedView, which registers an SQLite VFS under vfsName() and serves a sealed file as
 * its plain image under view.name(). The first test calls the VFS methods directly: a read-only
 * open, a size equal to the image, reads inside, across and past the end, and refused writes and
 * truncation. It also checks that the sealed file is unchanged after close, and that a journal
 * name or the name of a destroyed view fails to open. The second test opens a real database
 * through Connection::openView and checks that it can be queried, refuses changes, and leaves the
 * file on disk as it was.
 */
#include "storage/DecryptedView.h"

#include "StorageFixture.h"
#include "TestFiles.h"
#include "core/DbError.h"
#include "db/Connection.h"
#include "storage/FirstPage.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <vector>

namespace qm {
namespace {

using test::readFile;
using test::SealedPages;
using test::sealPages;
using test::writeFile;

using DecryptedViewTest = test::ScratchFolderTest;

TEST_F(DecryptedViewTest, TheDecryptedViewReadsAsAFileOfTheImage) {
    const QByteArray salt("image-test-salt!", FileCipher::kSaltSize);
    const int size = Connection::kLegacyPageSize;
    const FileCipher cipher(DatabaseKey(), salt, size);
    const SealedPages sealed = sealPages(cipher, 5);
    const QString path = scratch.filePath(QStringLiteral("view.mdb"));
    writeFile(path, sealed.file);
    const DecryptedView view(path, cipher);
    sqlite3_vfs* vfs = sqlite3_vfs_find(DecryptedView::vfsName());
    ASSERT_NE(vfs, nullptr);
    // sqlite3_vfs_find(nullptr) returns the default VFS, so this checks that the view was not
    // registered as the default.
    EXPECT_NE(sqlite3_vfs_find(nullptr), vfs) << "never the default";
    // szOsFile is the size the VFS needs for each open file, so xOpen can build its own file
    // structure in this buffer.
    std::vector<char> storage(size_t(vfs->szOsFile));
    auto* file = reinterpret_cast<sqlite3_file*>(storage.data());
    int flags = 0;
    ASSERT_EQ(vfs->xOpen(vfs, view.name().constData(), file,
                         SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_READONLY, &flags),
              SQLITE_OK);
    EXPECT_TRUE(flags & SQLITE_OPEN_READONLY);
    const qsizetype end = sealed.image.size();
    sqlite3_int64 fileSize = 0;
    EXPECT_EQ(file->pMethods->xFileSize(file, &fileSize), SQLITE_OK);
    EXPECT_EQ(fileSize, end);

    struct Read {
        const char* name;
        qsizetype offset;
        int amount;
    };
    const Read reads[] = {
        {"the header", 0, 100},
        {"page 1", 0, size},
        {"page 3", 2 * size, size},
        {"across two pages", size - 10, 30},
        {"the reserve of page 2", 2 * size - FileCipher::kReserve, FileCipher::kReserve},
        {"the last page", end - size, size},
        {"up to the end", end - 10, 10},
        {"across the end", end - 10, 30},
        {"the page after the end", end, size},
        {"far past the end", end + 7 * size + 3, 100},
    };
    for (const Read& r : reads) {
        SCOPED_TRACE(r.name);
        // The buffer is filled with 0x55 so that any byte the read leaves alone shows up against
        // the expected zeros.
        QByteArray got(r.amount, '\x55');
        const int rc = file->pMethods->xRead(file, got.data(), r.amount, r.offset);
        // Past the end reads as zeros, and says it read short.
        QByteArray expected = sealed.image.mid(r.offset, r.amount);
        const bool whole = expected.size() == r.amount;
        expected.append(r.amount - expected.size(), '\0');
        EXPECT_EQ(got.toHex(), expected.toHex());
        EXPECT_EQ(rc, whole ? SQLITE_OK : SQLITE_IOERR_SHORT_READ);
    }
    const char byte = 0;
    // Writing and truncating through the view must fail, because the view only reads.
    EXPECT_NE(file->pMethods->xWrite(file, &byte, 1, 0), SQLITE_OK);
    EXPECT_NE(file->pMethods->xTruncate(file, 0), SQLITE_OK);
    EXPECT_EQ(file->pMethods->xClose(file), SQLITE_OK);
    // Closing the view must leave the sealed file on disk byte for byte as it was written.
    EXPECT_EQ(readFile(path), sealed.file);

    // Only a view that lives opens, and never a journal beside it.
    EXPECT_NE(vfs->xOpen(vfs, (view.name() + "-journal").constData(), file,
                         SQLITE_OPEN_MAIN_JOURNAL | SQLITE_OPEN_READONLY, &flags),
              SQLITE_OK);
    QByteArray gone;
    {
        // The name is kept after other is destroyed, to show that a view's name stops opening once
        // the view is gone.
        const DecryptedView other(path, cipher);
        gone = other.name();
    }
    EXPECT_NE(
        vfs->xOpen(vfs, gone.constData(), file, SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_READONLY, &flags),
        SQLITE_OK);
}

TEST_F(DecryptedViewTest, TheDecryptedViewOpensAsTheDatabase) {
    const QString path = copyOfDatabase(QStringLiteral("viewed.mdb"));
    const FirstPage first = CheckFirstPage(path, DatabaseKey());
    const DecryptedView view(path, *first.cipher);
    Connection db;
    db.openView(view);
    // The page size is read from the decrypted database's header.
    EXPECT_TRUE(db.isReadOnly());
    EXPECT_EQ(db.pageSize(), Connection::kPageSize);
    EXPECT_EQ(db.scalar(QStringLiteral("PRAGMA quick_check")).toString(), QStringLiteral("ok"));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM Accounts")).toInt(), 8);
    // The view is read-only, so a DELETE must throw.
    EXPECT_THROW(db.exec(QStringLiteral("DELETE FROM Accounts")), DbError);
    db.close();
    // After closing, the file still matches ProgramFolder::database() byte for byte.
    EXPECT_EQ(readFile(path), readFile(ProgramFolder::database()));
}

} // namespace
} // namespace qm
