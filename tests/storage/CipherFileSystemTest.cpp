/*
 * Tests CipherFileSystem, an sqlite VFS that serves an encrypted source read-only and takes an
 * encrypted copy, each page passing a WorkerPool. Keyed builds and checks files with sqlite3_key
 * and the program's page size; Engine opens connections through the VFS by the names given to
 * serveSource and takeCopy. A test gets the FileCipher from CheckFirstPage, hands open descriptors
 * to the file system, registers vfs(), runs an engine, unregisters, then checks finishCopy,
 * failure(), damagedSourcePage() or refusedSourcePage(). Each runs with 3 workers and with none,
 * where the waiters do the work.
 */
#include "storage/CipherFileSystem.h"

#include "ProvedPages.h"
#include "TempProgramFolder.h"
#include "TestFiles.h"
#include "core/ProgramFolder.h"
#include "core/WorkerPool.h"
#include "db/Connection.h"
#include "storage/FileCipher.h"
#include "storage/FirstPage.h"

#include <QFile>
#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

using namespace qm;

namespace {

// Rows of 4096 random bytes each, so the table spans many pages.
constexpr int kRows = 700;

// Owns one descriptor and closes it on destruction; a failed open gives -1, which is not closed.
class Fd {
public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

class Engine {
public:
    Engine(const char* name, int flags, sqlite3_vfs* files) {
        // The name is the one the file system was given, not a path; the connection goes through
        // the VFS named by files->zName.
        sqlite3_open_v2(name, &db, flags, files->zName);
    }
    ~Engine() { sqlite3_close_v2(db); }
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;
    int exec(const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }
    sqlite3* db = nullptr;
};

// The encrypted engine on a keyed file with the program's key and pages: a
// table of the test's own, which the program's connection does not open.
class Keyed {
public:
    // Opened through sqlite's default VFS, keyed with DatabaseKey() as UTF-8 and set to
    // Connection::kPageSize, so its files take the program's key and pages.
    explicit Keyed(const QString& path) {
        sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        const QByteArray key = DatabaseKey().toUtf8();
        sqlite3_key(db, key.constData(), int(key.size()));
        exec(QStringLiteral("PRAGMA cipher_page_size = %1").arg(Connection::kPageSize));
    }
    ~Keyed() { sqlite3_close_v2(db); }
    Keyed(const Keyed&) = delete;
    Keyed& operator=(const Keyed&) = delete;
    // An ASSERT in a void function ends only this call; the caller goes on.
    void exec(const QString& sql) {
        ASSERT_EQ(sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK)
            << sqlite3_errmsg(db);
    }
    // The first column of the first row: an integer as qint64, any other type as text; a statement
    // that fails to prepare or gives no row gives a null QVariant.
    QVariant scalar(const QString& sql) {
        sqlite3_stmt* statement = nullptr;
        QVariant value;
        if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &statement, nullptr) ==
                SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            value = sqlite3_column_type(statement, 0) == SQLITE_INTEGER
                        ? QVariant(sqlite3_column_int64(statement, 0))
                        : QVariant(QString::fromUtf8(
                              reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))));
        // Also reached when prepare failed; sqlite3_finalize on a null statement does nothing.
        sqlite3_finalize(statement);
        return value;
    }
    sqlite3* db = nullptr;
};

// A few pieces of pages: rows of 4 KB, an index beside them.
void makeSource(const QString& path) {
    Keyed db(path);
    db.exec(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, n INTEGER, v BLOB)"));
    db.exec(QStringLiteral("CREATE INDEX t_n ON t (n)"));
    // One transaction for all rows.
    db.exec(QStringLiteral("BEGIN"));
    for (int i = 1; i <= kRows; ++i)
        db.exec(QStringLiteral("INSERT INTO t VALUES (%1, %2, randomblob(4096))")
                    .arg(i)
                    .arg(i * 7 % 101));
    db.exec(QStringLiteral("COMMIT"));
}

QVariantList summary(Keyed& db) {
    // The count, the sum of n and the first and last blobs: enough to tell the copy's rows from
    // the source's.
    return {db.scalar(QStringLiteral("SELECT count(*) FROM t")),
            db.scalar(QStringLiteral("SELECT sum(n) FROM t")),
            db.scalar(QStringLiteral("SELECT hex(v) FROM t WHERE id = 1")),
            db.scalar(QStringLiteral("SELECT hex(v) FROM t WHERE id = %1").arg(kRows))};
}

// An engine reads the encrypted source and writes an encrypted copy through
// the file system, every page passing the workers: the copy page by page
// (sqlite's backup), then changed again with a cache too small to hold it,
// so that the engine reads back pages it wrote, some still on their way to
// the file.  The copy opens with the key and holds the changed rows.
TEST(CipherFileSystemTest, AnEngineCopiesThroughItAndReadsBackWhatItWrote) {
    test::TempProgramFolder folder;
    const QString source = folder.file(QStringLiteral("source.mdb"));
    const QString copy = folder.file(QStringLiteral("copy.mdb"));
    makeSource(source);
    QVariantList expected;
    {
        Keyed db(source);
        expected = summary(db);
    }
    // The copy is changed below by n = -n, so its sum is the source's negated.
    expected[1] = -expected[1].toLongLong();
    // Kept to show below that the source's bytes are never changed.
    const QByteArray before = test::readFile(source);
    const FirstPage first = CheckFirstPage(source, DatabaseKey());
    ASSERT_TRUE(first.cipher);

    // Threads or none: short of threads, the waiters do the work.
    for (const int threads : {3, 0}) {
        SCOPED_TRACE(testing::Message() << threads << " workers");
        // Removed each round so no copy is left from the round before.
        QFile::remove(copy);
        {
            const Fd in(::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC));
            const Fd out(::open(QFile::encodeName(copy).constData(),
                                O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
            WorkerPool workers(threads, &FileCipher::releaseThreadContexts);
            // Over sqlite's default VFS.
            CipherFileSystem files(workers, sqlite3_vfs_find(nullptr));
            ASSERT_GE(in.get(), 0);
            ASSERT_GE(out.get(), 0);
            files.serveSource("source", in.get(), *first.cipher);
            files.takeCopy("copy", out.get(), *first.cipher);
            // Registered but not as the default, so only the Engines' named opens go through it.
            ASSERT_EQ(sqlite3_vfs_register(files.vfs(), 0), SQLITE_OK);
            {
                Engine from("source", SQLITE_OPEN_READONLY, files.vfs());
                Engine to("copy", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, files.vfs());
                sqlite3_backup* backup = sqlite3_backup_init(to.db, "main", from.db, "main");
                ASSERT_NE(backup, nullptr) << sqlite3_errmsg(to.db);
                // A step of -1 copies every page at once.
                EXPECT_EQ(sqlite3_backup_step(backup, -1), SQLITE_DONE);
                EXPECT_EQ(sqlite3_backup_finish(backup), SQLITE_OK) << sqlite3_errmsg(to.db);
                // A cache of 4 pages cannot hold the table, so the update writes pages out and
                // reads them back.
                EXPECT_EQ(to.exec("PRAGMA cache_size = 4"), SQLITE_OK);
                EXPECT_EQ(to.exec("UPDATE t SET n = -n"), SQLITE_OK) << sqlite3_errmsg(to.db);
            }
            // Unregistered once both engines are closed, before the copy is finished.
            sqlite3_vfs_unregister(files.vfs());
            EXPECT_NO_THROW(files.finishCopy());
            // No failure was recorded while the copy was taken.
            EXPECT_TRUE(files.failure().isEmpty()) << files.failure().toStdString();
        }
        EXPECT_EQ(test::readFile(source), before) << "the source is only read";
        // Every page of the copy proves with the cipher.
        EXPECT_TRUE(test::UnprovedPages(copy, *first.cipher).empty());
        Keyed db(copy);
        EXPECT_EQ(db.scalar(QStringLiteral("PRAGMA integrity_check")).toString(),
                  QStringLiteral("ok"));
        EXPECT_EQ(summary(db), expected);
    }
}

// Two tables whose leaves alternate through the file, each under one
// interior page: a walk of one tree reads its own pages, read ahead by what
// the interior page lists.
void makeInterleaved(const QString& path) {
    Keyed db(path);
    db.exec(QStringLiteral("CREATE TABLE a (id INTEGER PRIMARY KEY, v BLOB)"));
    db.exec(QStringLiteral("CREATE TABLE b (id INTEGER PRIMARY KEY, v BLOB)"));
    db.exec(QStringLiteral("BEGIN"));
    for (int i = 1; i <= 1500; ++i) {
        // Rows of a and b are inserted in turn in one transaction, so their leaves alternate in
        // the file; row 3 of a gets 900 + 3 = 903 bytes.
        db.exec(
            QStringLiteral("INSERT INTO a VALUES (%1, randomblob(%2))").arg(i).arg(900 + i % 7));
        db.exec(
            QStringLiteral("INSERT INTO b VALUES (%1, randomblob(%2))").arg(i).arg(800 + i % 5));
    }
    db.exec(QStringLiteral("COMMIT"));
}

QVariantList sums(sqlite3* db, const char* table) {
    // The count, the total length and a sum weighted by id, so a row read wrong changes the
    // result.
    const QByteArray sql =
        QByteArray("SELECT count(*), sum(length(v)), sum(id * length(v)) FROM ") + table;
    sqlite3_stmt* statement = nullptr;
    QVariantList values;
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &statement, nullptr) != SQLITE_OK)
        return {QStringLiteral("not prepared")};
    const int rc = sqlite3_step(statement);
    if (rc == SQLITE_ROW) {
        for (int i = 0; i < 3; ++i)
            values << QVariant(sqlite3_column_int64(statement, i));
    } else {
        values << QVariant(rc);
    }
    sqlite3_finalize(statement);
    return values;
}

// The pages an interior page lists, its right-most child last.
std::vector<qint64> childrenOf(const FileCipher& cipher, const QByteArray& file, qint64 page) {
    const int size = cipher.pageSize();
    // The page's plain bytes, decrypted with its 1-based page number.
    const QByteArray plain =
        cipher.decrypt(reinterpret_cast<const unsigned char*>(file.constData()) + (page - 1) * size,
                       std::uint32_t(page));
    // A big-endian number of `bytes` bytes at `offset`: 0x01 0x02 gives 258.
    const auto at = [&](int offset, int bytes) {
        qint64 value = 0;
        for (int i = 0; i < bytes; ++i)
            value = value << 8 | uchar(plain[offset + i]);
        return value;
    };
    // In sqlite's page format, 0x05 marks an interior page of a table and 0x02 one of an index.
    EXPECT_TRUE(uchar(plain[0]) == 0x05 || uchar(plain[0]) == 0x02)
        << "page " << page << " is no interior page";
    std::vector<qint64> children;
    // Bytes 3 and 4 hold the cell count; each cell's 2-byte offset follows from byte 12, and each
    // cell starts with its 4-byte child page.
    for (int i = 0; i < at(3, 2); ++i)
        children.push_back(at(int(at(12 + 2 * i, 2)), 4));
    // Bytes 8 to 11 hold the right-most child, pushed last.
    children.push_back(at(8, 4));
    return children;
}

// `sql`'s first row (or the engine's code) read through the file system on
// `threads` workers; `damaged` the page it found damaged.
QVariantList walked(const QString& source, const FileCipher& cipher, int threads, const char* sql,
                    qint64* damaged, CipherFileSystem::SourceWatch watch = {},
                    qint64* refused = nullptr) {
    // Closed after the file system, whose read-ahead may still be reading it.
    const Fd in(::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC));
    // The descriptor above outlives these, destroyed in the reverse order.
    WorkerPool workers(threads, &FileCipher::releaseThreadContexts);
    CipherFileSystem files(workers, sqlite3_vfs_find(nullptr));
    // Set before the source is served, so the watch sees its first page too.
    files.watchSource(std::move(watch));
    files.serveSource("source", in.get(), cipher);
    // A registration failure gives one value, like a statement that fails.
    if (sqlite3_vfs_register(files.vfs(), 0) != SQLITE_OK)
        return {QStringLiteral("not registered")};
    QVariantList values;
    {
        Engine from("source", SQLITE_OPEN_READONLY, files.vfs());
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(from.db, sql, -1, &statement, nullptr) != SQLITE_OK) {
            values << QStringLiteral("not prepared");
        } else if (const int rc = sqlite3_step(statement); rc == SQLITE_ROW) {
            for (int i = 0; i < sqlite3_column_count(statement); ++i)
                values << QVariant(sqlite3_column_int64(statement, i));
        } else {
            values << QVariant(rc);
        }
        sqlite3_finalize(statement);
    }
    // Read after the engine is closed; damaged is always set, refused only when asked for.
    sqlite3_vfs_unregister(files.vfs());
    *damaged = files.damagedSourcePage();
    if (refused)
        *refused = files.refusedSourcePage();
    return values;
}

// Every page the engine reads reaches the watch as the engine has it, read
// ahead or not; the watch refusing one stops the engine at that page.
TEST(CipherFileSystemTest, TheWatchSeesEveryPageTheEngineReadsAndItsRefusalStopsTheEngine) {
    test::TempProgramFolder folder;
    const QString source = folder.file(QStringLiteral("source.mdb"));
    makeInterleaved(source);
    const FirstPage first = CheckFirstPage(source, DatabaseKey());
    ASSERT_TRUE(first.cipher);
    const FileCipher& cipher = *first.cipher;
    const QByteArray file = test::readFile(source);
    // Whole pages in the file.
    const qint64 pages = file.size() / cipher.pageSize();
    const char* sql = "SELECT count(*), sum(length(v)) FROM b";
    for (const int threads : {3, 0}) {
        SCOPED_TRACE(testing::Message() << threads << " workers");
        std::vector<std::uint32_t> seen;
        bool asRead = true;
        const auto record = [&](std::uint32_t page, const unsigned char* data) {
            seen.push_back(page);
            // The page as decrypted here from the file, to compare with what the watch is given.
            QByteArray expected =
                cipher.decrypt(reinterpret_cast<const unsigned char*>(file.constData()) +
                                   qint64(page - 1) * cipher.pageSize(),
                               page);
            if (page == 1)
                expected.prepend(FileCipher::kPlainHeader, FileCipher::kSaltSize);
            // The reserved tail of each page is left out of the comparison.
            const qsizetype size = cipher.pageSize() - FileCipher::kReserve;
            asRead = asRead && std::memcmp(data, expected.constData(), size_t(size)) == 0;
            // Taking every page, so the walk runs to its end.
            return true;
        };
        qint64 damaged = 0;
        const QVariantList values = walked(source, cipher, threads, sql, &damaged, record);
        ASSERT_EQ(values.size(), 2);
        EXPECT_EQ(values[0].toLongLong(), 1500);
        EXPECT_TRUE(asRead) << "a page reached the watch other than the engine reads it";
        ASSERT_FALSE(seen.empty());
        // The engine's first page is page 1.
        EXPECT_EQ(seen.front(), 1u);
        std::vector<std::uint32_t> distinct = seen;
        std::sort(distinct.begin(), distinct.end());
        distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
        // Rows of a and b alternate, so b's leaves are more than a third of the pages.
        EXPECT_GT(qint64(distinct.size()), pages / 3) << "the leaves of b, read ahead or not";
        EXPECT_LE(qint64(distinct.back()), pages);

        // Refused half-way through: no page after it is read.
        const std::uint32_t refusedAt = seen[seen.size() / 2];
        std::vector<std::uint32_t> before;
        qint64 refused = 0;
        const QVariantList stopped = walked(
            source, cipher, threads, sql, &damaged,
            [&](std::uint32_t page, const unsigned char*) {
                before.push_back(page);
                return page != refusedAt;
            },
            &refused);
        // A refused page gives the engine's code rather than a row.
        EXPECT_EQ(stopped.size(), 1) << "the engine gave no row";
        EXPECT_EQ(refused, refusedAt);
        // A refusal is not damage.
        EXPECT_EQ(damaged, 0);
        EXPECT_EQ(before.back(), refusedAt);
        const auto firstRead = std::find(seen.begin(), seen.end(), refusedAt) - seen.begin();
        // The refused walk saw the same pages in the same order up to the first read of refusedAt,
        // and none after it.
        EXPECT_EQ(qint64(before.size()), qint64(firstRead) + 1);
    }
}

// An index of long keys: a few keys to a page, so that its tree has
// interior pages under interior pages.  A walk goes on from one interior
// page to the next, read ahead with the first pages that one lists.
TEST(CipherFileSystemTest, AWalkFromOneInteriorPageToTheNextTellsTheOneThatIsDamaged) {
    test::TempProgramFolder folder;
    const QString source = folder.file(QStringLiteral("source.mdb"));
    // INDEXED BY with k > '' makes the engine walk the index; substr(k, 5) begins the hex part of
    // each key.
    const char* sql = "SELECT count(*), sum(length(k)), sum(unicode(substr(k, 5))) FROM c "
                      "INDEXED BY c_k WHERE k > ''";
    QVariantList expected;
    qint64 root = 0;
    {
        Keyed db(source);
        db.exec(QStringLiteral("CREATE TABLE c (id INTEGER PRIMARY KEY, k TEXT)"));
        db.exec(QStringLiteral("CREATE INDEX c_k ON c (k)"));
        // 800 keys of four digits and 1800 hex characters: a few to a page.
        db.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                               "WHERE i < 800) INSERT INTO c SELECT i, printf('%04d', i) || "
                               "hex(randomblob(900)) FROM n"));
        root = db.scalar(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = 'c_k'"))
                   .toLongLong();
        sqlite3_stmt* statement = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db.db, sql, -1, &statement, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
        for (int i = 0; i < 3; ++i)
            expected << QVariant(sqlite3_column_int64(statement, i));
        sqlite3_finalize(statement);
    }
    ASSERT_EQ(expected[0].toLongLong(), 800);
    const FirstPage first = CheckFirstPage(source, DatabaseKey());
    ASSERT_TRUE(first.cipher);
    const QByteArray whole = test::readFile(source);
    // Under the root's first child, interior pages with pages of their own.
    const std::vector<qint64> interiors =
        childrenOf(*first.cipher, whole, childrenOf(*first.cipher, whole, root).front());
    ASSERT_GE(interiors.size(), size_t(3));
    const qint64 second = interiors[1], third = interiors[2];
    const std::vector<qint64> underSecond = childrenOf(*first.cipher, whole, second);
    const std::vector<qint64> underThird = childrenOf(*first.cipher, whole, third);
    ASSERT_GE(underThird.size(), size_t(2));

    // None damaged; the second interior page; the first page under it; the last page under the
    // third; the third itself.
    const qint64 cases[] = {0, second, underSecond.front(), underThird.back(), third};
    for (const qint64 damaged : cases) {
        QByteArray bytes = whole;
        if (damaged > 0)
            bytes[int((damaged - 1) * Connection::kPageSize + 300)] ^= 0x04;
        test::writeFile(source, bytes);
        for (const int threads : {3, 0}) {
            SCOPED_TRACE(testing::Message()
                         << "page " << damaged << " damaged, " << threads << " workers");
            qint64 found = -1;
            const QVariantList values = walked(source, *first.cipher, threads, sql, &found);
            if (damaged > 0) {
                // A damaged page ends the statement with a code; the file system names that page.
                EXPECT_EQ(values.size(), 1);
                EXPECT_EQ(found, damaged);
            } else {
                EXPECT_EQ(values, expected);
                EXPECT_EQ(found, 0);
            }
        }
    }
}

TEST(CipherFileSystemTest, AWalkOfOneTreeReadsItsOwnPagesAndTellsTheOneThatIsDamaged) {
    test::TempProgramFolder folder;
    const QString source = folder.file(QStringLiteral("source.mdb"));
    makeInterleaved(source);
    QVariantList expectedA, expectedB;
    qint64 rootA = 0;
    {
        Keyed db(source);
        expectedA = sums(db.db, "a");
        expectedB = sums(db.db, "b");
        rootA = db.scalar(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = 'a'"))
                    .toLongLong();
    }
    ASSERT_EQ(expectedA.size(), 3);
    ASSERT_EQ(expectedA[0].toLongLong(), 1500);
    const FirstPage first = CheckFirstPage(source, DatabaseKey());
    ASSERT_TRUE(first.cipher);
    const QByteArray whole = test::readFile(source);
    // a's root is an interior page; its children are a's leaves.
    const std::vector<qint64> leaves = childrenOf(*first.cipher, whole, rootA);
    ASSERT_GT(leaves.size(), size_t(100)) << "several groups of the walk";

    // Whole; then one leaf of a damaged: the first, one several groups on,
    // the right-most.  A walk of b never needs it.
    const qint64 cases[] = {0, leaves.front(), leaves[leaves.size() / 2], leaves.back()};
    for (const qint64 damaged : cases) {
        QByteArray bytes = whole;
        if (damaged > 0)
            bytes[int((damaged - 1) * Connection::kPageSize + 200)] ^= 0x20;
        test::writeFile(source, bytes);
        for (const int threads : {3, 0}) {
            SCOPED_TRACE(testing::Message()
                         << "page " << damaged << " damaged, " << threads << " workers");
            // Each table walked through a file system of its own.
            for (const char* table : {"a", "b"}) {
                const Fd in(::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC));
                WorkerPool workers(threads, &FileCipher::releaseThreadContexts);
                CipherFileSystem files(workers, sqlite3_vfs_find(nullptr));
                ASSERT_GE(in.get(), 0);
                files.serveSource("source", in.get(), *first.cipher);
                ASSERT_EQ(sqlite3_vfs_register(files.vfs(), 0), SQLITE_OK);
                QVariantList found;
                {
                    Engine from("source", SQLITE_OPEN_READONLY, files.vfs());
                    found = sums(from.db, table);
                }
                sqlite3_vfs_unregister(files.vfs());
                // Only a's walk comes to a's damaged leaf; b's result and its damaged page of 0
                // show that it never read it.
                const bool spoilt = damaged > 0 && table[0] == 'a';
                if (spoilt) {
                    EXPECT_EQ(found.size(), 1) << table;
                    EXPECT_EQ(files.damagedSourcePage(), damaged) << table;
                } else {
                    EXPECT_EQ(found, table[0] == 'a' ? expectedA : expectedB) << table;
                    EXPECT_EQ(files.damagedSourcePage(), 0) << table;
                }
            }
        }
    }
}

} // namespace
