/*
 * Tests ForeignJournalProblem, which decides whether a write-ahead log or rollback journal next to
 * a database belongs to it, and checks that Connection::open refuses a database whose journal does
 * not. Each case writes journal bytes beside a copied database and checks its first page. It then
 * compares whether the problem text is empty with the expected answer. Where the journal is
 * foreign, the open must throw and leave the journal's bytes exactly as written. withLog keeps the
 * log of a live WAL connection, and journalSegment lays out rollback journal segments by hand.
 */
#include "storage/ForeignJournal.h"

#include "StorageFixture.h"
#include "TestFiles.h"
#include "core/DbError.h"
#include "db/Connection.h"
#include "storage/FirstPage.h"

#include <QFile>
#include <QList>
#include <QtEndian>
#include <cstdint>
#include <gtest/gtest.h>
#include <utility>

namespace qm {
namespace {

using test::readFile;
using test::writeFile;

using ForeignJournalTest = test::ScratchFolderTest;

// A database kept in write-ahead-log mode, left with its log as a crash
// would leave it: the log is copied while the connection is open.
struct LoggedDatabase {
    QString database;
    QByteArray log;
};

// The database is copied while the connection is still open. With automatic checkpoints off, the
// two inserts stay in the -wal file and never reach the copy. The log is read once, at the moment
// the copy is made. Any old copy is removed first, because QFile::copy does not overwrite an
// existing file.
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

TEST_F(ForeignJournalTest, AJournalBelongsOnlyToItsOwnDatabaseInItsMode) {
    const LoggedDatabase logged = withLog(copyOfDatabase(QStringLiteral("logged.mdb")));
    // A log longer than its 32-byte header holds at least part of a frame, which shows the inserts
    // reached it.
    ASSERT_GT(logged.log.size(), 32);

    const QString rollback = copyOfDatabase(QStringLiteral("rollback.mdb"));
    // A database of its own salt, in write-ahead-log mode.
    const QString foreign = scratch.filePath(QStringLiteral("foreign.mdb"));
    {
        Connection db;
        // A new database gets its own salt. Switching it to WAL gives it the same mode as the log
        // while its salt differs.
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
    // These bytes are no log header the engine reads, so they are counted as belonging and do not
    // block the open.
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
        // Each case writes its log at the database's -wal path. The file is removed at the end of
        // the case so the next case starts without one.
        const QString wal = c.database + QStringLiteral("-wal");
        writeFile(wal, c.log);
        const FirstPage first = CheckFirstPage(c.database, DatabaseKey());
        EXPECT_EQ(ForeignJournalProblem(c.database, first).isEmpty(), c.belongs);
        Connection db;
        if (c.belongs) {
            EXPECT_NO_THROW(db.open(c.database, DatabaseKey()));
        } else {
            // A refused open must neither replay nor delete the foreign log.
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
    // The header fields are big-endian: the record count at byte 8, the sector size at 20 and the
    // page size at 24. The other bytes of the 512-byte header stay zero, apart from the optional
    // magic.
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
    // Pads the segment to the next multiple of 512, and the outer modulo adds nothing when it is
    // already aligned. For example, a 512-byte header plus one 1024-byte page record (4+1024+4 =
    // 1032) makes 1544 bytes. 1544 % 512 = 8, so 504 bytes are added to reach 2048.
    segment += QByteArray((kSector - segment.size() % kSector) % kSector, '\0');
    return segment;
}

TEST_F(ForeignJournalTest, EverySegmentOfARollbackJournalIsProved) {
    const QString database = copyOfDatabase(QStringLiteral("journalled.mdb"));
    const FirstPage first = CheckFirstPage(database, DatabaseKey());
    const int size = first.pageSize;
    const QByteArray bytes = readFile(database);
    ASSERT_GE(bytes.size(), 3 * size);
    // page(n) is page n of the raw file, counted from 1. The assert above guarantees that pages 1
    // to 3 exist.
    const auto page = [&](int n) { return bytes.mid(qsizetype(n - 1) * size, size); };
    QByteArray damaged = page(3);
    damaged[size / 2] = char(damaged[size / 2] ^ 0x04);
    const QByteArray own = journalSegment({{2, page(2)}}, size);

    struct Case {
        const char* name;
        QByteArray journal;
        bool belongs;
    };
    // Every segment is checked, not only the first. A page stored under the wrong number, or a
    // damaged page in a later segment, makes the whole journal foreign. Once a header lacks the
    // magic bytes the engine stops reading, so anything behind it is not judged.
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
        // Only the foreign journals are opened. The open must throw and leave the journal's bytes
        // unchanged.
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
