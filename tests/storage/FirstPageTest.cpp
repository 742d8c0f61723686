/*
 * Tests CheckFirstPage, which reads a database's first page under the program's key, and checks
 * that Connection::open refuses the same files. Each test copies a fixture into the scratch folder
 * and alters it: its header page size, one byte of page 1, its name, its contents or times, or the
 * whole file. It then expects either a FirstPage with the right page size or a DbError. The second
 * test passes the proofs from CheckFirstPage to StillProved and ProvedFirstPage, to show when a
 * proof can be handed on and when a new check must run.
 */
#include "storage/FirstPage.h"

#include "CraftedPages.h"
#include "StorageFixture.h"
#include "TestFiles.h"
#include "core/DbError.h"
#include "db/Connection.h"

#include <QFile>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace qm {
namespace {

using test::readFile;
using test::writeFile;

class FirstPageTest : public test::ScratchFolderTest {
protected:
    // Both entry points must refuse. CheckFirstPage throws any DbError, and Connection::open
    // throws one whose code is NotADatabase. An open that succeeds is reported as a test failure,
    // not thrown.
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
};

TEST_F(FirstPageTest, AcceptsOnlyAFirstPageNamingTheCiphersOwnPageSize) {
    const QString good = copyOfDatabase(QStringLiteral("good.mdb"));
    // The untouched fixture gives the connection's own page size and no write-ahead log. The
    // refused cases below differ from this file in one field each.
    const FirstPage first = CheckFirstPage(good, DatabaseKey());
    EXPECT_EQ(first.pageSize, Connection::kPageSize);
    EXPECT_FALSE(first.writeAheadLog);

    // Below the cipher's page size the engine reads past its buffers; above
    // it, or any other reserve, is no file of this program either.
    for (const int size : {512, 1024, 4096, 16384, 65536}) {
        SCOPED_TRACE(size);
        const QString crafted = copyOfDatabase(QStringLiteral("crafted.mdb"));
        // Only the header's page-size field is changed, so the refusal can come from that field
        // alone.
        test::setHeaderPageSize(crafted, size);
        expectRefused(crafted);
    }
    const QString reserve = copyOfDatabase(QStringLiteral("reserve.mdb"));
    // Only one byte of page 1, as rewritePage hands it to the lambda, is changed, so the refusal
    // rests on that byte.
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
TEST_F(FirstPageTest, AProofHoldsOnlyWhileItsFileStaysAsItIs) {
    // Each case changes the proved file and returns the path where the file now is. holds says
    // whether the first proof should still stand after the change.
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
             // UTIME_OMIT leaves the access time untouched. Only the modification time is set, to
             // a fixed value that differs from the one recorded in the proof.
             const timespec later[2] = {{0, UTIME_OMIT}, {2000000000, 0}};
             EXPECT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), later, 0), 0);
             return path;
         },
         false},
        {"another file in its place",
         [this](const QString& path) {
             // ::rename replaces the target in one step. The path never stops existing, but the
             // file behind it is now a different fixture copy.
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
        // The new proof must hold before any change, so a false result afterwards comes from the
        // change alone.
        ASSERT_TRUE(StillProved(proved, path));
        const QString now = c.change(path);
        EXPECT_EQ(StillProved(proved, now), c.holds);
        // Every new proof of page 1 is counted from here on. A proof that holds is handed on
        // without one. A stale proof leads to exactly one new check, and opening with the handed
        // proof adds no further check.
        const test::FirstPageProofs proofs;
        const FirstPage handed = ProvedFirstPage(now, DatabaseKey(), proved);
        EXPECT_TRUE(StillProved(handed, now));
        Connection db;
        db.open(now, DatabaseKey(), handed);
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM basic")).toLongLong(), 1);
        EXPECT_EQ(proofs.total(), c.holds ? 0 : 1) << proofs.said();
        db.close();
        // Each case starts from its own copy. The file is removed at its current path, which after
        // the rename case is the new name.
        QFile::remove(now);
    }
}

TEST_F(FirstPageTest, OlderOneKilobytePagesAreProvedAtTheirSize) {
    const QString legacy = scratch.filePath(QStringLiteral("legacy.mdb"));
    {
        Connection db;
        db.open(copyOfDatabase(QStringLiteral("source.mdb")), DatabaseKey(), true);
        // The source is exported into a new attached database whose cipher page size is set to
        // 1024 before the export writes it. This gives a file with the smaller pages under the
        // same key.
        db.exec(QStringLiteral("ATTACH DATABASE ? AS legacy KEY ?"), {legacy, DatabaseKey()});
        db.exec(QStringLiteral("PRAGMA legacy.cipher_page_size = 1024"));
        db.scalar(QStringLiteral("SELECT sqlcipher_export('legacy')"));
        db.exec(QStringLiteral("DETACH DATABASE legacy"));
    }
    // The check reads 1024 from the file instead of assuming Connection::kPageSize, and the open
    // uses that size too. The 8 Accounts rows show the export carried the data across.
    EXPECT_EQ(CheckFirstPage(legacy, DatabaseKey()).pageSize, 1024);
    Connection db;
    db.open(legacy, DatabaseKey());
    EXPECT_EQ(db.pageSize(), 1024);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM Accounts")).toInt(), 8);
    db.close();

    // Lowering this file's header field to 512 is still refused, as in the first test.
    test::setHeaderPageSize(legacy, 512);
    expectRefused(legacy);
}

TEST_F(FirstPageTest, RefusesWhatNoKeyOfTheProgramProves) {
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const QByteArray good = readFile(ProgramFolder::database());
    QByteArray flipped = good;
    flipped[100] = char(flipped[100] ^ 1); // one bit of the encrypted header
    QByteArray otherSalt = good;
    // Flipping a bit of the leading bytes changes the salt the key is derived with, so page 1 no
    // longer decrypts.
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
    // The right file with the wrong key is refused as well.
    EXPECT_THROW(CheckFirstPage(path, QStringLiteral("another key")), DbError);
    const QString empty = scratch.filePath(QStringLiteral("empty.mdb"));
    // An empty file is not refused: it passes with a page size of 0, unlike the file that is only
    // shorter than a page.
    writeFile(empty, {});
    EXPECT_EQ(CheckFirstPage(empty, DatabaseKey()).pageSize, 0);
}

} // namespace
} // namespace qm
