/*
 * Tests that DecryptedPages proves each page of a sealed file and gives back exactly the plaintext
 * that sealPages wrote, at both page sizes. Damage at chosen places, pages in the wrong order, a
 * cut-off last page and a missing file must each throw a DbError when every page is read. Damage
 * on page 1 reports NotADatabase, and damage elsewhere reports Damaged with a message naming the
 * page. Bytes after the last whole page are ignored and counted as trailing by NoteUnusedParts. A
 * second test compares the decrypted image with the plain copy that SQLite's backup makes of the
 * same keyed file, for a fresh database and a 1024-byte-page export.
 */
#include "storage/DecryptedPages.h"

#include "StorageFixture.h"
#include "TestFiles.h"
#include "core/DbError.h"
#include "db/Connection.h"
#include "storage/FileRefusals.h"
#include "storage/FirstPage.h"
#include "storage/UnusedParts.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <utility>

namespace qm {
namespace {

using test::decryptedPages;
using test::readFile;
using test::SealedPages;
using test::sealPages;
using test::withPageDamaged;
using test::writeFile;

using DecryptedPagesTest = test::ScratchFolderTest;

// Every page read through DecryptedPages, then what it tells of a page it
// did not give.
void readEveryPage(const QString& path, const FileCipher& cipher) {
    DecryptedPages pages(path, cipher);
    // Pages are numbered from 1, so the loop runs up to and including layout().pages.
    for (qint64 number = 1; number <= pages.layout().pages; ++number)
        pages.page(std::uint32_t(number));
    // Called only after every page has been asked for, so a fault that page() did not throw still
    // surfaces here.
    pages.throwIfUnread();
}

TEST_F(DecryptedPagesTest, EveryPageIsProvedAndDecryptsAsWritten) {
    const QByteArray salt("image-test-salt!", FileCipher::kSaltSize);
    for (const int size : {Connection::kPageSize, Connection::kLegacyPageSize}) {
        SCOPED_TRACE(size);
        const FileCipher cipher(DatabaseKey(), salt, size);
        // For example, a 1024-byte page gives 1024 pages per megabyte, so the file below has 5 *
        // 1024 + 3 = 5123 pages.
        const int megabytePages = (1 << 20) / size;
        // The extra 3 pages leave a partial tail after the last whole megabyte, so the reads do
        // not end on a megabyte boundary.
        const int pages = 5 * megabytePages + 3;
        const SealedPages sealed = sealPages(cipher, pages);
        const QString path = scratch.filePath(QStringLiteral("sealed.mdb"));
        writeFile(path, sealed.file);
        EXPECT_EQ(decryptedPages(path, cipher), sealed.image);
        EXPECT_EQ(DecryptedPages(path, cipher).layout().pages, pages);

        struct Damage {
            const char* name;
            int page;
            int offset; // in the page
        };
        // The reserve at a page's end starts with the IV, and the code follows it, so size -
        // kReserve hits the IV and size - kReserve + kIvSize hits the code.
        const Damage damages[] = {
            {"page 1, its header", 1, 20},
            {"page 2", 2, 0},
            {"a page in the middle", pages / 2, size / 2},
            {"the first page past three megabytes", 3 * megabytePages + 1, 100},
            {"the last page's code", pages, size - FileCipher::kReserve + FileCipher::kIvSize},
            {"the last page's IV", pages, size - FileCipher::kReserve},
        };
        for (const Damage& d : damages) {
            SCOPED_TRACE(d.name);
            // The damage goes into a returned copy, so sealed.file stays whole for the later
            // cases.
            const QByteArray damaged = withPageDamaged(sealed.file, size, d.page, d.offset);
            writeFile(path, damaged);
            try {
                readEveryPage(path, cipher);
                // Reached only when no page was refused.
                ADD_FAILURE() << "accepted";
            } catch (const DbError& error) {
                // Page 1 unproved may as well be another key's.
                EXPECT_EQ(error.code(), d.page == 1 ? DbError::NotADatabase : DbError::Damaged);
                // Only other pages name the page in their message, since a page-1 failure reads as
                // a wrong key.
                if (d.page != 1) {
                    EXPECT_EQ(error.message(), DamagedPageMessage(path, d.page));
                }
            }
        }
        // Pages in another order, or a file that ends within its last page.
        const QByteArray swapped =
            sealed.file.mid(size, size) + sealed.file.left(size) + sealed.file.mid(2 * size);
        // The swap exchanges pages 1 and 2 and keeps the rest. The cut leaves the last page one
        // byte short.
        for (const QByteArray& bad : {swapped, sealed.file.left(sealed.file.size() - 1)}) {
            writeFile(path, bad);
            EXPECT_THROW(readEveryPage(path, cipher), DbError);
        }
        // Bytes after the last page are no page of the database.
        writeFile(path, sealed.file + QByteArray(100, '\0'));
        // The 100 zero bytes after the last page leave the image unchanged.
        EXPECT_EQ(decryptedPages(path, cipher), sealed.image);
        EXPECT_EQ(NoteUnusedParts(path, cipher).trailingBytes, 100);
    }
    const FileCipher cipher(DatabaseKey(), salt, Connection::kPageSize);
    // A path with no file behind it must also throw, not yield an empty image.
    EXPECT_THROW(readEveryPage(scratch.filePath(QStringLiteral("missing.mdb")), cipher), DbError);
}

// The keyed file as the engine decrypts it: copied page for page into a plain
// file by the engine's backup, which reads each page through the cipher.
QByteArray decryptedByTheEngine(const QString& path, int pageSize, const QString& plainPath) {
    sqlite3* source = nullptr;
    sqlite3* target = nullptr;
    EXPECT_EQ(sqlite3_open_v2(QFile::encodeName(path).constData(), &source, SQLITE_OPEN_READONLY,
                              nullptr),
              SQLITE_OK);
    const QByteArray key = DatabaseKey().toUtf8();
    EXPECT_EQ(sqlite3_key(source, key.constData(), int(key.size())), SQLITE_OK);
    const QByteArray pragma = "PRAGMA cipher_page_size = " + QByteArray::number(pageSize);
    EXPECT_EQ(sqlite3_exec(source, pragma.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    // Removing the target first makes the backup start from an empty plain file.
    QFile::remove(plainPath);
    EXPECT_EQ(sqlite3_open(QFile::encodeName(plainPath).constData(), &target), SQLITE_OK);
    sqlite3_backup* backup = sqlite3_backup_init(target, "main", source, "main");
    EXPECT_NE(backup, nullptr);
    if (backup) {
        // A step of -1 copies every page in one call, so a completed copy reports SQLITE_DONE.
        EXPECT_EQ(sqlite3_backup_step(backup, -1), SQLITE_DONE);
        sqlite3_backup_finish(backup);
    }
    sqlite3_close(target);
    sqlite3_close(source);
    return readFile(plainPath);
}

TEST_F(DecryptedPagesTest, DecryptedPagesAreWhatTheEngineDecrypts) {
    const QString fresh = copyOfDatabase(QStringLiteral("fresh.mdb"));
    const QString legacy = scratch.filePath(QStringLiteral("legacy.mdb"));
    {
        Connection db;
        db.open(fresh, DatabaseKey(), true);
        db.exec(QStringLiteral("ATTACH DATABASE ? AS legacy KEY ?"), {legacy, DatabaseKey()});
        db.exec(QStringLiteral("PRAGMA legacy.cipher_page_size = 1024"));
        db.scalar(QStringLiteral("SELECT sqlcipher_export('legacy')"));
        db.exec(QStringLiteral("DETACH DATABASE legacy"));
    }
    for (const QString& path : {fresh, legacy}) {
        SCOPED_TRACE(path.toStdString());
        // CheckFirstPage finds each file's page size and cipher from its first page.
        const FirstPage first = CheckFirstPage(path, DatabaseKey());
        const int size = first.pageSize;
        const QByteArray image = decryptedPages(path, *first.cipher);
        const QByteArray engine =
            decryptedByTheEngine(path, size, scratch.filePath(QStringLiteral("plain.mdb")));
        ASSERT_EQ(image.size(), readFile(path).size());
        ASSERT_EQ(engine.size(), image.size());
        for (qsizetype at = 0; at < image.size(); at += size) {
            SCOPED_TRACE(at / size + 1);
            // The engine's copy counts one more change in the header; its
            // reserve is not the file's.
            QByteArray ours = image.mid(at, size - FileCipher::kReserve);
            QByteArray theirs = engine.mid(at, size - FileCipher::kReserve);
            if (at == 0) {
                // In the SQLite header, offsets 24 and 40 hold the change counter and schema
                // cookie, and offset 92 holds the version-valid-for number and the SQLite version
                // number. The backup may rewrite these, so both sides are zeroed there.
                for (const auto& [from, length] : {std::pair{24, 4}, {40, 4}, {92, 8}}) {
                    ours.replace(from, length, QByteArray(length, '\0'));
                    theirs.replace(from, length, QByteArray(length, '\0'));
                }
            }
            // Comparing as hex makes a failure show the differing bytes.
            ASSERT_EQ(ours.toHex(), theirs.toHex());
        }
    }
}

} // namespace
} // namespace qm
