#include "storage/FileCipher.h"

#include "CraftedPages.h"
#include "TempProgramFolder.h"
#include "TestFiles.h"
#include "core/DbError.h"
#include "core/ProgramFolder.h"
#include "core/WorkerPool.h"
#include "db/Connection.h"
#include "db/Database.h"
#include "storage/AccountWalk.h"
#include "storage/DecryptedPages.h"
#include "storage/DecryptedView.h"
#include "storage/FileRefusals.h"
#include "storage/FirstPage.h"
#include "storage/ForeignJournal.h"
#include "storage/PageAccount.h"
#include "storage/UnusedParts.h"

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QTemporaryDir>
#include <QtEndian>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <sqlite3.h>
#include <sys/stat.h>
#include <vector>

namespace qm {
namespace {

using test::readFile;
using test::writeFile;

class FileCipherTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(scratch.isValid());
        CloseDatabase();
    }
    void TearDown() override { OpenDatabase(); }

    // A copy of the fresh database under `name` in the scratch folder.
    QString copyOfDatabase(const QString& name) const {
        const QString copy = scratch.filePath(name);
        QFile::remove(copy);
        EXPECT_TRUE(QFile::copy(ProgramFolder::database(), copy));
        QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
        return copy;
    }

    static void expectRefused(const QString& path) {
        EXPECT_THROW(CheckFirstPage(path, DatabaseKey()), DbError);
        Connection db;
        try {
            db.open(path, DatabaseKey());
            ADD_FAILURE() << "opened";
        } catch (const DbError& error) {
            EXPECT_EQ(error.code(), DbError::NotADatabase);
        }
    }

    test::TempProgramFolder program;
    QTemporaryDir scratch;
};

TEST_F(FileCipherTest, AcceptsOnlyAFirstPageNamingTheCiphersOwnPageSize) {
    const QString good = copyOfDatabase(QStringLiteral("good.mdb"));
    const FirstPage first = CheckFirstPage(good, DatabaseKey());
    EXPECT_EQ(first.pageSize, Connection::kPageSize);
    EXPECT_FALSE(first.writeAheadLog);

    // Below the cipher's page size the engine reads past its buffers; above
    // it, or any other reserve, is no file of this program either.
    for (const int size : {512, 1024, 4096, 16384, 65536}) {
        SCOPED_TRACE(size);
        const QString crafted = copyOfDatabase(QStringLiteral("crafted.mdb"));
        test::setHeaderPageSize(crafted, size);
        expectRefused(crafted);
    }
    const QString reserve = copyOfDatabase(QStringLiteral("reserve.mdb"));
    test::rewritePage(reserve, 1, [](QByteArray& plain) { plain[4] = 32; });
    expectRefused(reserve);
    const QString version = copyOfDatabase(QStringLiteral("version.mdb"));
    test::rewritePage(version, 1, [](QByteArray& plain) { plain[3] = 3; });
    expectRefused(version);
}

// A proof of page 1 is handed on while its file stays as it is: a rename
// keeps the file; a write that grows it, a later time of change (as a write
// in place leaves it) or another file put in its place needs a new proof,
// and gets one.
TEST_F(FileCipherTest, AProofHoldsOnlyWhileItsFileStaysAsItIs) {
    struct Case {
        const char* name;
        std::function<QString(const QString& path)> change; // the file's path after it
        bool holds;
    };
    const Case cases[] = {
        {"left alone", [](const QString& path) { return path; }, true},
        {"renamed",
         [this](const QString& path) {
             const QString renamed = scratch.filePath(QStringLiteral("renamed.mdb"));
             EXPECT_TRUE(QFile::rename(path, renamed));
             return renamed;
         },
         true},
        {"grown by a write",
         [](const QString& path) {
             Connection db;
             db.open(path, DatabaseKey());
             db.exec(QStringLiteral("INSERT INTO Bank (bank_name, address) VALUES ('Grown', "
                                    "hex(randomblob(20000)))"));
             return path;
         },
         false},
        {"changed later",
         [](const QString& path) {
             const timespec later[2] = {{0, UTIME_OMIT}, {2000000000, 0}};
             EXPECT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), later, 0), 0);
             return path;
         },
         false},
        {"another file in its place",
         [this](const QString& path) {
             const QString other = copyOfDatabase(QStringLiteral("other.mdb"));
             EXPECT_TRUE(::rename(QFile::encodeName(other).constData(),
                                  QFile::encodeName(path).constData()) == 0);
             return path;
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = copyOfDatabase(QStringLiteral("proved.mdb"));
        const FirstPage proved = CheckFirstPage(path, DatabaseKey());
        ASSERT_TRUE(StillProved(proved, path));
        const QString now = c.change(path);
        EXPECT_EQ(StillProved(proved, now), c.holds);
        const test::FirstPageProofs proofs;
        const FirstPage handed = ProvedFirstPage(now, DatabaseKey(), proved);
        EXPECT_TRUE(StillProved(handed, now));
        Connection db;
        db.open(now, DatabaseKey(), handed);
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM basic")).toLongLong(), 1);
        EXPECT_EQ(proofs.total(), c.holds ? 0 : 1) << proofs.said();
        db.close();
        QFile::remove(now);
    }
}

// What the compaction leaves out is said from page 1 as proved: a file whose
// header counts no free page and that ends with its last page is not read.
TEST_F(FileCipherTest, AFileWithoutFreePagesIsNotReadForItsUnusedParts) {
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

TEST_F(FileCipherTest, OlderOneKilobytePagesAreProvedAtTheirSize) {
    const QString legacy = scratch.filePath(QStringLiteral("legacy.mdb"));
    {
        Connection db;
        db.open(copyOfDatabase(QStringLiteral("source.mdb")), DatabaseKey(), true);
        db.exec(QStringLiteral("ATTACH DATABASE ? AS legacy KEY ?"), {legacy, DatabaseKey()});
        db.exec(QStringLiteral("PRAGMA legacy.cipher_page_size = 1024"));
        db.scalar(QStringLiteral("SELECT sqlcipher_export('legacy')"));
        db.exec(QStringLiteral("DETACH DATABASE legacy"));
    }
    EXPECT_EQ(CheckFirstPage(legacy, DatabaseKey()).pageSize, 1024);
    Connection db;
    db.open(legacy, DatabaseKey());
    EXPECT_EQ(db.pageSize(), 1024);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM Accounts")).toInt(), 8);
    db.close();

    test::setHeaderPageSize(legacy, 512);
    expectRefused(legacy);
}

TEST_F(FileCipherTest, RefusesWhatNoKeyOfTheProgramProves) {
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const QByteArray good = readFile(ProgramFolder::database());
    QByteArray flipped = good;
    flipped[100] = char(flipped[100] ^ 1); // one bit of the encrypted header
    QByteArray otherSalt = good;
    otherSalt[0] = char(otherSalt[0] ^ 1);
    const Case cases[] = {
        {"a plain database", QByteArray("SQLite format 3\0", 16) + QByteArray(8192 - 16, '\0')},
        {"one changed bit", flipped},
        {"another salt", otherSalt},
        {"shorter than a page", good.left(1000)},
        {"text", QByteArray("not a database at all\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = scratch.filePath(QStringLiteral("case.mdb"));
        writeFile(path, c.bytes);
        expectRefused(path);
    }
    const QString path = copyOfDatabase(QStringLiteral("key.mdb"));
    EXPECT_THROW(CheckFirstPage(path, QStringLiteral("another key")), DbError);
    const QString empty = scratch.filePath(QStringLiteral("empty.mdb"));
    writeFile(empty, {});
    EXPECT_EQ(CheckFirstPage(empty, DatabaseKey()).pageSize, 0);
}

// A used page that does not prove is named by the account of every page;
// bytes after the last page are no page of the database.
TEST_F(FileCipherTest, EveryPageIsProved) {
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

// A file of `pages` pages sealed with the program's key and one salt, page 1
// naming the size and the count of pages as a database header does, and
// listing `freeList` as its free list (a trunk and its leaves, each trunk
// listing the next); beside it the image it stands for, built page by page as
// the engine lays out a decrypted page.
struct SealedPages {
    QByteArray file;
    QByteArray image;
};

struct FreeTrunk {
    std::uint32_t page;
    QList<std::uint32_t> leaves;
    std::uint32_t next = 0; // the next trunk, when not the one listed after it
};

SealedPages sealPages(const FileCipher& cipher, int pages, const QList<FreeTrunk>& freeList = {}) {
    std::mt19937 random(7);
    const auto bytes = [&random](int size) {
        QByteArray out(size, Qt::Uninitialized);
        for (char& c : out)
            c = char(random());
        return out;
    };
    const int size = cipher.pageSize();
    int freePages = 0;
    for (const FreeTrunk& trunk : freeList)
        freePages += 1 + int(trunk.leaves.size());
    SealedPages sealed;
    for (int page = 1; page <= pages; ++page) {
        const int offset = page == 1 ? FileCipher::kSaltSize : 0;
        QByteArray plain = bytes(size - FileCipher::kReserve - offset);
        auto* data = reinterpret_cast<uchar*>(plain.data());
        if (page == 1) {
            // Header byte k at k - 16: the page size, the journal's
            // versions and the reserve, the count of pages (vouched for by
            // bytes 24 and 92 agreeing), the free list.
            qToBigEndian<quint16>(quint16(size), data);
            data[18 - 16] = data[19 - 16] = 1;
            data[20 - 16] = FileCipher::kReserve;
            qToBigEndian<quint32>(1, data + 24 - 16);
            qToBigEndian<quint32>(quint32(pages), data + 28 - 16);
            qToBigEndian<quint32>(freeList.isEmpty() ? 0 : freeList.first().page, data + 32 - 16);
            qToBigEndian<quint32>(quint32(freePages), data + 36 - 16);
            qToBigEndian<quint32>(1, data + 92 - 16);
        }
        for (qsizetype t = 0; t < freeList.size(); ++t) {
            if (freeList[t].page != std::uint32_t(page))
                continue;
            const std::uint32_t next = freeList[t].next != 0     ? freeList[t].next
                                       : t + 1 < freeList.size() ? freeList[t + 1].page
                                                                 : 0;
            qToBigEndian<quint32>(next, data);
            qToBigEndian<quint32>(quint32(freeList[t].leaves.size()), data + 4);
            for (qsizetype i = 0; i < freeList[t].leaves.size(); ++i)
                qToBigEndian<quint32>(freeList[t].leaves[i], data + 8 + 4 * i);
        }
        const QByteArray file =
            cipher.encrypt(plain, std::uint32_t(page), bytes(FileCipher::kIvSize));
        sealed.file += file;
        if (page == 1)
            sealed.image += QByteArray("SQLite format 3", FileCipher::kSaltSize);
        sealed.image += plain + file.right(FileCipher::kReserve);
    }
    return sealed;
}

// The page's byte at `offset` changed in the file.
QByteArray withPageDamaged(const QByteArray& file, int pageSize, int page, int offset = 100) {
    QByteArray damaged = file;
    const qsizetype at = qsizetype(page - 1) * pageSize + offset;
    damaged[at] = char(damaged[at] ^ 0x10);
    return damaged;
}

// The file's pages as DecryptedPages gives them, one it does not give (a
// page whose HMAC fails) as zeros.
QByteArray decryptedPages(const QString& path, const FileCipher& cipher) {
    DecryptedPages pages(path, cipher);
    QByteArray all;
    for (qint64 number = 1; number <= pages.layout().pages; ++number) {
        const unsigned char* page = pages.page(std::uint32_t(number));
        all += page ? QByteArray(reinterpret_cast<const char*>(page), cipher.pageSize())
                    : QByteArray(cipher.pageSize(), '\0');
    }
    return all;
}

// Every page read through DecryptedPages, then what it tells of a page it
// did not give.
void readEveryPage(const QString& path, const FileCipher& cipher) {
    DecryptedPages pages(path, cipher);
    for (qint64 number = 1; number <= pages.layout().pages; ++number)
        pages.page(std::uint32_t(number));
    pages.throwIfUnread();
}

TEST_F(FileCipherTest, EveryPageIsProvedAndDecryptsAsWritten) {
    const QByteArray salt("image-test-salt!", FileCipher::kSaltSize);
    for (const int size : {Connection::kPageSize, Connection::kLegacyPageSize}) {
        SCOPED_TRACE(size);
        const FileCipher cipher(DatabaseKey(), salt, size);
        const int megabytePages = (1 << 20) / size;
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
            const QByteArray damaged = withPageDamaged(sealed.file, size, d.page, d.offset);
            writeFile(path, damaged);
            try {
                readEveryPage(path, cipher);
                ADD_FAILURE() << "accepted";
            } catch (const DbError& error) {
                // Page 1 unproved may as well be another key's.
                EXPECT_EQ(error.code(), d.page == 1 ? DbError::NotADatabase : DbError::Damaged);
                if (d.page != 1) {
                    EXPECT_EQ(error.message(), DamagedPageMessage(path, d.page));
                }
            }
        }
        // Pages in another order, or a file that ends within its last page.
        const QByteArray swapped =
            sealed.file.mid(size, size) + sealed.file.left(size) + sealed.file.mid(2 * size);
        for (const QByteArray& bad : {swapped, sealed.file.left(sealed.file.size() - 1)}) {
            writeFile(path, bad);
            EXPECT_THROW(readEveryPage(path, cipher), DbError);
        }
        // Bytes after the last page are no page of the database.
        writeFile(path, sealed.file + QByteArray(100, '\0'));
        EXPECT_EQ(decryptedPages(path, cipher), sealed.image);
        EXPECT_EQ(NoteUnusedParts(path, cipher).trailingBytes, 100);
    }
    const FileCipher cipher(DatabaseKey(), salt, Connection::kPageSize);
    EXPECT_THROW(readEveryPage(scratch.filePath(QStringLiteral("missing.mdb")), cipher), DbError);
}

// The leaves of the free list are never read: they need not prove, and the
// image holds zeros in their place.  What a compaction leaves out counts the
// leaves that do not prove of the trunks that do, each trunk once, as far as
// the list stays within the file.
TEST_F(FileCipherTest, FreeLeavesThatDoNotProveAreCountedAsLeftOut) {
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
    QFile::remove(plainPath);
    EXPECT_EQ(sqlite3_open(QFile::encodeName(plainPath).constData(), &target), SQLITE_OK);
    sqlite3_backup* backup = sqlite3_backup_init(target, "main", source, "main");
    EXPECT_NE(backup, nullptr);
    if (backup) {
        EXPECT_EQ(sqlite3_backup_step(backup, -1), SQLITE_DONE);
        sqlite3_backup_finish(backup);
    }
    sqlite3_close(target);
    sqlite3_close(source);
    return readFile(plainPath);
}

// Pages encrypted several at a time are byte for byte what one at a time
// gives, for any number of pages, page 1 among them, at either page size;
// and they decrypt and prove as written.
TEST(FileCipherPages, SeveralAtATimeAreWhatOneAtATimeGives) {
    std::mt19937 random(4242);
    for (const int pageSize : {8192, 1024}) {
        const QByteArray salt(FileCipher::kSaltSize, '\x17');
        const FileCipher cipher(QStringLiteral("a key"), salt, pageSize);
        for (const int count : {1, 2, 3, 7, 8, 9, 17}) {
            SCOPED_TRACE(testing::Message() << pageSize << " bytes, " << count << " pages");
            QByteArray pages(qsizetype(count) * pageSize, '\0');
            for (char& byte : pages)
                byte = char(random());
            std::vector<std::uint32_t> numbers;
            for (int i = 0; i < count; ++i)
                numbers.push_back(i == count / 2 ? 1u : std::uint32_t(2 + random() % 5000));
            QByteArray ivs(qsizetype(count) * FileCipher::kIvSize, '\0');
            for (char& byte : ivs)
                byte = char(random());
            QByteArray oneByOne = pages;
            auto* single = reinterpret_cast<unsigned char*>(oneByOne.data());
            const auto* iv = reinterpret_cast<const unsigned char*>(ivs.constData());
            for (int i = 0; i < count; ++i)
                cipher.encryptInPlace(single + qsizetype(i) * pageSize, numbers[size_t(i)],
                                      iv + i * FileCipher::kIvSize);
            QByteArray together = pages;
            auto* many = reinterpret_cast<unsigned char*>(together.data());
            cipher.encryptPagesInPlace(many, numbers.data(), count, iv);
            EXPECT_EQ(together, oneByOne);
            for (int i = 0; i < count; ++i) {
                const unsigned char* page = many + qsizetype(i) * pageSize;
                EXPECT_TRUE(cipher.proves(page, numbers[size_t(i)]));
                const int offset = numbers[size_t(i)] == 1 ? FileCipher::kSaltSize : 0;
                EXPECT_EQ(cipher.decrypt(page, numbers[size_t(i)]),
                          pages.mid(qsizetype(i) * pageSize + offset,
                                    pageSize - FileCipher::kReserve - offset));
            }
        }
    }
}

TEST_F(FileCipherTest, PagesOfFilesOfOtherKeysDecryptInTurn) {
    const FileCipher one(DatabaseKey(), QByteArray("first-test-salt!"),
                         Connection::kLegacyPageSize);
    const FileCipher two(DatabaseKey(), QByteArray("other-test-salt!"),
                         Connection::kLegacyPageSize);
    const SealedPages first = sealPages(one, 3);
    const SealedPages second = sealPages(two, 3);
    const int size = Connection::kLegacyPageSize;
    const auto plain = [size](const SealedPages& sealed, int page) {
        return sealed.image.mid(qsizetype(page - 1) * size + (page == 1 ? 16 : 0),
                                size - FileCipher::kReserve - (page == 1 ? 16 : 0));
    };
    const auto sealedPage = [size](const SealedPages& sealed, int page) {
        return reinterpret_cast<const unsigned char*>(sealed.file.constData()) +
               qsizetype(page - 1) * size;
    };
    for (const int page : {2, 3, 1}) {
        SCOPED_TRACE(page);
        EXPECT_EQ(one.decrypt(sealedPage(first, page), std::uint32_t(page)), plain(first, page));
        EXPECT_EQ(two.decrypt(sealedPage(second, page), std::uint32_t(page)), plain(second, page));
    }
}

TEST_F(FileCipherTest, DecryptedPagesAreWhatTheEngineDecrypts) {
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
                for (const auto& [from, length] : {std::pair{24, 4}, {40, 4}, {92, 8}}) {
                    ours.replace(from, length, QByteArray(length, '\0'));
                    theirs.replace(from, length, QByteArray(length, '\0'));
                }
            }
            ASSERT_EQ(ours.toHex(), theirs.toHex());
        }
    }
}

TEST_F(FileCipherTest, TheDecryptedViewReadsAsAFileOfTheImage) {
    const QByteArray salt("image-test-salt!", FileCipher::kSaltSize);
    const int size = Connection::kLegacyPageSize;
    const FileCipher cipher(DatabaseKey(), salt, size);
    const SealedPages sealed = sealPages(cipher, 5);
    const QString path = scratch.filePath(QStringLiteral("view.mdb"));
    writeFile(path, sealed.file);
    const DecryptedView view(path, cipher);
    sqlite3_vfs* vfs = sqlite3_vfs_find(DecryptedView::vfsName());
    ASSERT_NE(vfs, nullptr);
    EXPECT_NE(sqlite3_vfs_find(nullptr), vfs) << "never the default";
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
    EXPECT_NE(file->pMethods->xWrite(file, &byte, 1, 0), SQLITE_OK);
    EXPECT_NE(file->pMethods->xTruncate(file, 0), SQLITE_OK);
    EXPECT_EQ(file->pMethods->xClose(file), SQLITE_OK);
    EXPECT_EQ(readFile(path), sealed.file);

    // Only a view that lives opens, and never a journal beside it.
    EXPECT_NE(vfs->xOpen(vfs, (view.name() + "-journal").constData(), file,
                         SQLITE_OPEN_MAIN_JOURNAL | SQLITE_OPEN_READONLY, &flags),
              SQLITE_OK);
    QByteArray gone;
    {
        const DecryptedView other(path, cipher);
        gone = other.name();
    }
    EXPECT_NE(
        vfs->xOpen(vfs, gone.constData(), file, SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_READONLY, &flags),
        SQLITE_OK);
}

TEST_F(FileCipherTest, TheDecryptedViewOpensAsTheDatabase) {
    const QString path = copyOfDatabase(QStringLiteral("viewed.mdb"));
    const FirstPage first = CheckFirstPage(path, DatabaseKey());
    const DecryptedView view(path, *first.cipher);
    Connection db;
    db.openView(view);
    EXPECT_TRUE(db.isReadOnly());
    EXPECT_EQ(db.pageSize(), Connection::kPageSize);
    EXPECT_EQ(db.scalar(QStringLiteral("PRAGMA quick_check")).toString(), QStringLiteral("ok"));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM Accounts")).toInt(), 8);
    EXPECT_THROW(db.exec(QStringLiteral("DELETE FROM Accounts")), DbError);
    db.close();
    EXPECT_EQ(readFile(path), readFile(ProgramFolder::database()));
}

// A database kept in write-ahead-log mode, left with its log as a crash
// would leave it: the log is copied while the connection is open.
struct LoggedDatabase {
    QString database;
    QByteArray log;
};

LoggedDatabase withLog(const QString& path) {
    Connection db;
    db.open(path, DatabaseKey());
    db.exec(QStringLiteral("PRAGMA journal_mode = WAL"));
    db.exec(QStringLiteral("PRAGMA wal_autocheckpoint = 0"));
    db.exec(QStringLiteral("INSERT INTO school (vno, name, inschool) VALUES (1, 'Ali', 1)"));
    db.exec(QStringLiteral("INSERT INTO login (user, pass) VALUES ('admin', 'x')"));
    LoggedDatabase logged{path + QStringLiteral(".copy"), readFile(path + QStringLiteral("-wal"))};
    QFile::remove(logged.database);
    EXPECT_TRUE(QFile::copy(path, logged.database));
    return logged;
}

TEST_F(FileCipherTest, AJournalBelongsOnlyToItsOwnDatabaseInItsMode) {
    const LoggedDatabase logged = withLog(copyOfDatabase(QStringLiteral("logged.mdb")));
    ASSERT_GT(logged.log.size(), 32);

    const QString rollback = copyOfDatabase(QStringLiteral("rollback.mdb"));
    // A database of its own salt, in write-ahead-log mode.
    const QString foreign = scratch.filePath(QStringLiteral("foreign.mdb"));
    {
        Connection db;
        db.open(foreign, DatabaseKey(), true);
        db.exec(QStringLiteral("CREATE TABLE t (a); PRAGMA journal_mode = WAL"));
    }
    struct Case {
        const char* name;
        QString database;
        QByteArray log;
        bool belongs;
    };
    QByteArray truncated = logged.log;
    truncated.chop(100); // the last frame is cut: the engine stops before it
    QByteArray garbage(4096, '\x11');
    const Case cases[] = {
        {"its own log", logged.database, logged.log, true},
        {"its own log, cut short", logged.database, truncated, true},
        {"no log the engine reads", logged.database, garbage, true},
        {"beside a database in the rollback journal's mode", rollback, logged.log, false},
        {"beside a database of another salt", foreign, logged.log, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString wal = c.database + QStringLiteral("-wal");
        writeFile(wal, c.log);
        const FirstPage first = CheckFirstPage(c.database, DatabaseKey());
        EXPECT_EQ(ForeignJournalProblem(c.database, first).isEmpty(), c.belongs);
        Connection db;
        if (c.belongs) {
            EXPECT_NO_THROW(db.open(c.database, DatabaseKey()));
        } else {
            EXPECT_THROW(db.open(c.database, DatabaseKey()), DbError);
            EXPECT_EQ(readFile(wal), c.log) << "left for the start to set aside";
        }
        db.close();
        QFile::remove(wal);
    }
}

// One segment of a rollback journal: its header padded to a 512-byte sector,
// then its records (page number, page, a checksum that is not checked here),
// padded so that the next segment starts at a sector boundary.
QByteArray journalSegment(const QList<std::pair<std::uint32_t, QByteArray>>& records, int pageSize,
                          bool magic = true) {
    constexpr int kSector = 512;
    QByteArray segment(kSector, '\0');
    auto* data = reinterpret_cast<uchar*>(segment.data());
    if (magic)
        segment.replace(0, 8, QByteArray::fromHex("d9d505f920a163d7"));
    qToBigEndian<std::uint32_t>(std::uint32_t(records.size()), data + 8);
    qToBigEndian<std::uint32_t>(kSector, data + 20);
    qToBigEndian<std::uint32_t>(std::uint32_t(pageSize), data + 24);
    for (const auto& [page, bytes] : records) {
        QByteArray number(4, '\0');
        qToBigEndian<std::uint32_t>(page, number.data());
        segment += number + bytes + QByteArray(4, '\0');
    }
    segment += QByteArray((kSector - segment.size() % kSector) % kSector, '\0');
    return segment;
}

TEST_F(FileCipherTest, EverySegmentOfARollbackJournalIsProved) {
    const QString database = copyOfDatabase(QStringLiteral("journalled.mdb"));
    const FirstPage first = CheckFirstPage(database, DatabaseKey());
    const int size = first.pageSize;
    const QByteArray bytes = readFile(database);
    ASSERT_GE(bytes.size(), 3 * size);
    const auto page = [&](int n) { return bytes.mid(qsizetype(n - 1) * size, size); };
    QByteArray damaged = page(3);
    damaged[size / 2] = char(damaged[size / 2] ^ 0x04);
    const QByteArray own = journalSegment({{2, page(2)}}, size);

    struct Case {
        const char* name;
        QByteArray journal;
        bool belongs;
    };
    const Case cases[] = {
        {"one segment of its own pages", own, true},
        {"two segments of its own pages", own + journalSegment({{3, page(3)}, {2, page(2)}}, size),
         true},
        {"a second segment holding a page of another place",
         own + journalSegment({{3, page(3)}, {2, page(3)}}, size), false},
        {"a second segment holding a damaged page", own + journalSegment({{3, damaged}}, size),
         false},
        {"a damaged page behind a header the engine stops at",
         own + journalSegment({{3, damaged}}, size, false), true},
    };
    const QString journal = database + QStringLiteral("-journal");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(journal, c.journal);
        EXPECT_EQ(ForeignJournalProblem(database, first).isEmpty(), c.belongs);
        if (!c.belongs) {
            Connection db;
            EXPECT_THROW(db.open(database, DatabaseKey()), DbError);
            EXPECT_EQ(readFile(journal), c.journal) << "left for the start to set aside";
        }
        QFile::remove(journal);
    }
}

} // namespace
} // namespace qm
