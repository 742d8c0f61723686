#include "storage/AccountWalk.h"

#include "StorageFixture.h"
#include "TestFiles.h"
#include "core/DbError.h"
#include "core/WorkerPool.h"
#include "storage/FirstPage.h"
#include "storage/UnusedParts.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

using test::readFile;
using test::writeFile;

using AccountWalkTest = test::ScratchFolderTest;

// A used page that does not prove is named by the account of every page;
// bytes after the last page are no page of the database.
TEST_F(AccountWalkTest, EveryPageIsProved) {
    const QString path = copyOfDatabase(QStringLiteral("pages.mdb"));
    const FirstPage first = CheckFirstPage(path, DatabaseKey());
    const QByteArray good = readFile(path);
    WorkerPool workers(3, &FileCipher::releaseThreadContexts);
    const auto account = [&] {
        AccountEveryPage(path, *first.cipher, workers, PageAccount::Limits::Checked);
    };
    EXPECT_NO_THROW(account());
    EXPECT_EQ(NoteUnusedParts(path, *first.cipher).pages, good.size() / 8192);
    QByteArray bytes = good;
    ASSERT_GT(bytes.size(), 3 * 8192);
    bytes[2 * 8192 + 5000] = char(bytes[2 * 8192 + 5000] ^ 0x40); // inside page 3
    writeFile(path, bytes);
    try {
        account();
        ADD_FAILURE() << "a damaged page was taken";
    } catch (const DbError& error) {
        EXPECT_EQ(error.code(), DbError::Damaged);
        EXPECT_EQ(error.message(),
                  QStringLiteral("The database \"%1\" is damaged: its page 3 does not read back as "
                                 "it was written.")
                      .arg(path));
    }
    // Bytes after the last page are never read.
    writeFile(path, good + QByteArray(100, '\x7f'));
    EXPECT_NO_THROW(account());
    const UnusedParts left = NoteUnusedParts(path, *first.cipher);
    EXPECT_EQ(left.pages, good.size() / 8192);
    EXPECT_EQ(left.trailingBytes, 100);
    EXPECT_EQ(left.unprovedFreePages, 0);
}

// A file cut short under the walk, once its account began: the first page
// the walk comes to that is no longer whole (read with its neighbours in one
// read, or alone past the end) is named as damaged.
TEST_F(AccountWalkTest, AFileCutShortUnderTheWalkNamesThePageItComesTo) {
    const QString path = copyOfDatabase(QStringLiteral("pages.mdb"));
    const FirstPage first = CheckFirstPage(path, DatabaseKey());
    const QByteArray good = readFile(path);
    WorkerPool workers(3, &FileCipher::releaseThreadContexts);
    for (const int kept : {2, 4}) {
        SCOPED_TRACE(kept);
        writeFile(path, good);
        PageAccount account = StartAccount(path, *first.cipher, PageAccount::Limits::Checked);
        // The walk's first batch is what a fresh account wants first.
        PageAccount peek = StartAccount(path, *first.cipher, PageAccount::Limits::Checked);
        std::uint32_t comesTo = 0;
        for (const PageRole& role : peek.wantedRoles(16)) {
            if (role.page > std::uint32_t(kept)) {
                comesTo = role.page;
                break;
            }
        }
        ASSERT_NE(comesTo, 0u);
        writeFile(path, good.left(kept * 8192 + 4096));
        try {
            WalkEveryPage(account, path, *first.cipher, workers);
            ADD_FAILURE() << "a page cut short was taken";
        } catch (const DbError& error) {
            EXPECT_EQ(error.code(), DbError::Damaged);
            EXPECT_EQ(error.message(),
                      QStringLiteral("The database \"%1\" is damaged: its page %2 does not read "
                                     "back as it was written.")
                          .arg(path)
                          .arg(comesTo));
        }
    }
}

} // namespace
} // namespace qm
