#include "storage/UnusedParts.h"

#include "StorageFixture.h"
#include "TestFiles.h"
#include "db/Connection.h"
#include "storage/FirstPage.h"

#include <QFileInfo>
#include <gtest/gtest.h>

namespace qm {
namespace {

using test::decryptedPages;
using test::FreeTrunk;
using test::SealedPages;
using test::sealPages;
using test::withPageDamaged;
using test::writeFile;

using UnusedPartsTest = test::ScratchFolderTest;

// What the compaction leaves out is said from page 1 as proved: a file whose
// header counts no free page and that ends with its last page is not read.
TEST_F(UnusedPartsTest, AFileWithoutFreePagesIsNotReadForItsUnusedParts) {
    const QString path = copyOfDatabase(QStringLiteral("compact.mdb"));
    {
        Connection db;
        db.open(path, DatabaseKey());
        db.exec(QStringLiteral("VACUUM"));
    }
    const FirstPage proved = CheckFirstPage(path, DatabaseKey());
    const qint64 before = test::bytesReadSoFar();
    const UnusedParts noted = NoteUnusedParts(path, proved);
    const qint64 read = test::bytesReadSoFar() - before;
    ASSERT_GE(before, 0);
    EXPECT_LT(read, proved.pageSize); // the look at what this process read, no page
    EXPECT_EQ(noted.pages, QFileInfo(path).size() / proved.pageSize);
    EXPECT_EQ(noted.unprovedFreePages, 0);
    EXPECT_EQ(noted.trailingBytes, 0);
}

// The leaves of the free list are never read: they need not prove, and the
// image holds zeros in their place.  What a compaction leaves out counts the
// leaves that do not prove of the trunks that do, each trunk once, as far as
// the list stays within the file.
TEST_F(UnusedPartsTest, FreeLeavesThatDoNotProveAreCountedAsLeftOut) {
    const QByteArray salt("image-test-salt!", FileCipher::kSaltSize);
    const int size = Connection::kLegacyPageSize;
    const FileCipher cipher(DatabaseKey(), salt, size);
    const QList<FreeTrunk> freeList = {{3, {5, 7}}, {9, {4}}};
    const QString path = scratch.filePath(QStringLiteral("free.mdb"));
    struct Case {
        const char* name;
        QList<FreeTrunk> freeList;
        QList<int> damagedPages;
        qint64 leftOut; // free leaves counted as not proved
    };
    const Case cases[] = {
        {"leaves of both trunks", freeList, {4, 5, 7}, 3},
        {"the last page, which is used", freeList, {12}, 0},
        {"a trunk, which lists nothing then", freeList, {3}, 0},
        {"the second trunk and its leaf", freeList, {9, 4}, 0},
        {"a used page beside leaves", freeList, {5, 6}, 1},
        {"a leaf of a list that loops", {{3, {5}, 3}}, {5}, 1},
        {"a leaf of a list that leaves the file", {{3, {5}}, {40, {7}}}, {5}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SealedPages sealed = sealPages(cipher, 12, c.freeList);
        QByteArray damaged = sealed.file;
        QByteArray image = sealed.image;
        for (const int page : c.damagedPages) {
            damaged = withPageDamaged(damaged, size, page);
            image.replace(qsizetype(page - 1) * size, size, QByteArray(size, '\0'));
        }
        writeFile(path, damaged);
        const UnusedParts left = NoteUnusedParts(path, cipher);
        EXPECT_EQ(left.unprovedFreePages, c.leftOut);
        EXPECT_EQ(left.pages, 12);
        EXPECT_EQ(decryptedPages(path, cipher), image);
    }
}

} // namespace
} // namespace qm
