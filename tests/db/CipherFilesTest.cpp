#include "db/CipherFiles.h"

#include "TempProgramFolder.h"
#include "TestFiles.h"
#include "core/ProgramFolder.h"
#include "core/WorkerPool.h"
#include "db/CipherFile.h"
#include "db/Connection.h"

#include <QFile>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

using namespace qm;

namespace {

constexpr int kRows = 700;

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
    void exec(const QString& sql) {
        ASSERT_EQ(sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK)
            << sqlite3_errmsg(db);
    }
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
    db.exec(QStringLiteral("BEGIN"));
    for (int i = 1; i <= kRows; ++i)
        db.exec(QStringLiteral("INSERT INTO t VALUES (%1, %2, randomblob(4096))")
                    .arg(i)
                    .arg(i * 7 % 101));
    db.exec(QStringLiteral("COMMIT"));
}

QVariantList summary(Keyed& db) {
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
TEST(CipherFilesTest, AnEngineCopiesThroughItAndReadsBackWhatItWrote) {
    test::TempProgramFolder folder;
    const QString source = folder.file(QStringLiteral("source.mdb"));
    const QString copy = folder.file(QStringLiteral("copy.mdb"));
    makeSource(source);
    QVariantList expected;
    {
        Keyed db(source);
        expected = summary(db);
    }
    expected[1] = -expected[1].toLongLong();
    const QByteArray before = test::readFile(source);
    const FirstPage first = CheckFirstPage(source, DatabaseKey());
    ASSERT_TRUE(first.cipher);

    // Threads or none: short of threads, the waiters do the work.
    for (const int threads : {3, 0}) {
        SCOPED_TRACE(testing::Message() << threads << " workers");
        QFile::remove(copy);
        {
            WorkerPool workers(threads, &FileCipher::releaseThreadContexts);
            CipherFiles files(workers, sqlite3_vfs_find(nullptr));
            const Fd in(::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC));
            const Fd out(::open(QFile::encodeName(copy).constData(),
                                O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
            ASSERT_GE(in.get(), 0);
            ASSERT_GE(out.get(), 0);
            files.serveSource("source", in.get(), *first.cipher);
            files.takeCopy("copy", out.get(), *first.cipher);
            ASSERT_EQ(sqlite3_vfs_register(files.vfs(), 0), SQLITE_OK);
            {
                Engine from("source", SQLITE_OPEN_READONLY, files.vfs());
                Engine to("copy", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, files.vfs());
                sqlite3_backup* backup = sqlite3_backup_init(to.db, "main", from.db, "main");
                ASSERT_NE(backup, nullptr) << sqlite3_errmsg(to.db);
                EXPECT_EQ(sqlite3_backup_step(backup, -1), SQLITE_DONE);
                EXPECT_EQ(sqlite3_backup_finish(backup), SQLITE_OK) << sqlite3_errmsg(to.db);
                EXPECT_EQ(to.exec("PRAGMA cache_size = 4"), SQLITE_OK);
                EXPECT_EQ(to.exec("UPDATE t SET n = -n"), SQLITE_OK) << sqlite3_errmsg(to.db);
            }
            sqlite3_vfs_unregister(files.vfs());
            EXPECT_NO_THROW(files.finishCopy());
            EXPECT_TRUE(files.failure().isEmpty()) << files.failure().toStdString();
        }
        EXPECT_EQ(test::readFile(source), before) << "the source is only read";
        EXPECT_NO_THROW(AuthenticateEveryPage(copy, *first.cipher));
        Keyed db(copy);
        EXPECT_EQ(db.scalar(QStringLiteral("PRAGMA integrity_check")).toString(),
                  QStringLiteral("ok"));
        EXPECT_EQ(summary(db), expected);
    }
}

} // namespace
