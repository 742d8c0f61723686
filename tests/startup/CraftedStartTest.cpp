// Start-up with a crafted main.mdb, or a journal beside it that is not its own.
#include "CraftedFiles.h"
#include "CraftedPages.h"
#include "ProvedPages.h"
#include "ScriptedServices.h"
#include "TempProgramFolder.h"
#include "TestFiles.h"
#include "app/Startup.h"
#include "core/Log.h"
#include "core/ProgramFolder.h"
#include "core/SharedValues.h"
#include "db/Compaction.h"
#include "db/Database.h"
#include "db/SchemaSetup.h"
#include "schema/Schema.h"
#include "storage/FirstPage.h"
#include "storage/UnusedParts.h"

#include <QDir>
#include <QFile>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>

using namespace qm;

namespace {

using test::readFile;
using test::writeFile;

void onOwnConnection(const QString& sql) {
    Connection db;
    db.open(ProgramFolder::database(), DatabaseKey());
    db.exec(sql);
}

QString redefined(const char* table, const QString& extra) {
    QString sql = createTableSql(schemaTable(QLatin1String(table)));
    sql.chop(1);
    return QStringLiteral("DROP TABLE \"%1\"; %2%3)").arg(QLatin1String(table), sql, extra);
}

} // namespace

// Refused before anything of the file runs: the start ends with the reason
// and main.mdb is as it was.
TEST(CraftedStart, RefusesADatabaseTheProgramDidNotMake) {
    struct Case {
        const char* name;
        std::function<void()> craft;
    };
    const Case cases[] = {
        {"rows replaced on a conflict",
         [] {
             onOwnConnection(
                 redefined("teacher", QStringLiteral(", UNIQUE (\"name\") ON CONFLICT REPLACE")));
         }},
        {"a check",
         [] { onOwnConnection(redefined("school", QStringLiteral(", CHECK (vno < 201)"))); }},
        {"an unknown collation",
         [] {
             onOwnConnection(QStringLiteral(
                 "PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = replace(sql, "
                 "'\"name\" TEXT COLLATE NOCASE', '\"name\" TEXT COLLATE shouting') WHERE name = "
                 "'teacher'"));
         }},
        {"a totals that never ends",
         [] {
             onOwnConnection(QStringLiteral(
                 "DROP VIEW totals; CREATE VIEW totals AS WITH RECURSIVE r(n) AS (SELECT 1 UNION "
                 "ALL SELECT n + 1 FROM r) SELECT (SELECT max(n) FROM r) AS AdmFeeTotal, 0 AS "
                 "AnnualFeeTotal, 0 AS TuitionTotal, 0 AS TransportTotal, 0 AS StudentCount"));
         }},
        {"a totals over a huge join",
         [] {
             onOwnConnection(QStringLiteral(
                 "DROP VIEW totals; CREATE VIEW totals AS SELECT (SELECT COUNT(*) FROM Accounts a, "
                 "Accounts b, Accounts c, Accounts d, Accounts e, Accounts f, Accounts g, "
                 "Accounts h, Accounts i, Accounts j) AS AdmFeeTotal, 0 AS AnnualFeeTotal, 0 AS "
                 "TuitionTotal, 0 AS TransportTotal, 0 AS StudentCount"));
         }},
        {"a header naming smaller pages",
         [] { test::setHeaderPageSize(ProgramFolder::database(), 1024); }},
        {"a trigger",
         [] {
             onOwnConnection(QStringLiteral("CREATE TRIGGER wipe AFTER INSERT ON login BEGIN "
                                            "DELETE FROM school; END"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempProgramFolder folder(false);
        c.craft();
        const QByteArray crafted = readFile(ProgramFolder::database());
        test::messages().clear();

        EXPECT_FALSE(RunStartupSteps([](const QString&) {}));

        const QStringList shown = test::messages().texts();
        ASSERT_EQ(shown.size(), 1);
        EXPECT_TRUE(shown[0].contains(QStringLiteral("could not be opened")))
            << shown[0].toStdString();
        EXPECT_FALSE(DbConnection().isOpen());
        EXPECT_EQ(readFile(ProgramFolder::database()), crafted);
        EXPECT_TRUE(QDir(folder.path()).entryList({QStringLiteral("ComTemp*")}).isEmpty());
    }
    test::messages().clear();
}

// A write-ahead log copied while its connection was still open, as a crash
// leaves it.
QByteArray logOf(const QString& path) {
    Connection db;
    db.open(path, DatabaseKey());
    db.exec(QStringLiteral("PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0"));
    db.exec(QStringLiteral("UPDATE basic SET SchoolName = 'Other School'"));
    return readFile(path + QStringLiteral("-wal"));
}

TEST(CraftedStart, SetsAsideAJournalOfAnotherDatabaseAndGoesOn) {
    struct Case {
        const char* name;
        bool sameFile; // the log of main.mdb's own copy, beside main.mdb in its journal mode
    };
    for (const Case& c : {Case{"another database's log", false},
                          Case{"a log beside a database in the rollback journal's mode", true}}) {
        SCOPED_TRACE(c.name);
        test::TempProgramFolder folder(false);
        onOwnConnection(QStringLiteral("UPDATE basic SET SchoolName = 'Hill School'"));
        const QString other = folder.file(QStringLiteral("other.mdb"));
        if (c.sameFile) {
            ASSERT_TRUE(QFile::copy(ProgramFolder::database(), other));
        } else {
            Connection fresh;
            fresh.open(other, DatabaseKey(), true);
            createSchema(fresh);
            fresh.exec(QStringLiteral("INSERT INTO basic (SchoolName) VALUES ('x')"));
        }
        const QByteArray log = logOf(other);
        ASSERT_GT(log.size(), 32);
        writeFile(ProgramFolder::database() + QStringLiteral("-wal"), log);
        test::messages().clear();

        ASSERT_TRUE(RunStartupSteps([](const QString&) {}));

        EXPECT_EQ(Shared().SchoolName, QStringLiteral("Hill School"));
        const QStringList kept =
            QDir(folder.path()).entryList({QStringLiteral("main-foreign-journal-*.mdb-wal")});
        ASSERT_EQ(kept.size(), 1);
        EXPECT_EQ(readFile(folder.file(kept[0])), log);
        const QStringList shown = test::messages().texts();
        ASSERT_EQ(shown.size(), 1);
        EXPECT_TRUE(shown[0].startsWith(
            QStringLiteral("A journal file beside the database main.mdb does not belong to it (")))
            << shown[0].toStdString();
        EXPECT_TRUE(shown[0].contains(QDir::toNativeSeparators(folder.file(kept[0]))));
        CloseDatabase();
    }
    test::messages().clear();
}

namespace {

QString logText() {
    return QString::fromUtf8(readFile(Log::path()));
}

// Pages freed by a picture the school removed, and one table's root page.
std::uint32_t schoolWithFreePages() {
    Connection db;
    db.open(ProgramFolder::database(), DatabaseKey());
    db.exec(QStringLiteral("INSERT INTO school (vno, name, inschool, picture) VALUES (1, 'Ali', 1, "
                           "zeroblob(300000)); INSERT INTO school (vno, name, inschool) VALUES (2, "
                           "'Bina', 1); UPDATE school SET picture = NULL WHERE vno = 1"));
    return std::uint32_t(
        db.scalar(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = 'school'"))
            .toLongLong());
}

} // namespace

// Pages the database does not use, and bytes after its last page, are never
// read: the start goes on, says so in the log, and the compaction drops them.
TEST(CraftedStart, UnusedPagesThatDoNotProveAndBytesAfterTheLastPageAreLeftOut) {
    test::TempProgramFolder folder(false);
    schoolWithFreePages();
    const QString database = ProgramFolder::database();
    const QList<std::uint32_t> leaves = test::freeLeaves(database);
    ASSERT_GE(leaves.size(), 2);
    test::damagePage(database, leaves[1]);
    QFile file(database);
    ASSERT_TRUE(file.open(QIODevice::Append));
    ASSERT_EQ(file.write(QByteArray(100, '\x33')), 100);
    file.close();
    test::messages().clear();

    ASSERT_TRUE(RunStartupSteps([](const QString&) {}));

    EXPECT_TRUE(test::messages().texts().isEmpty())
        << test::messages().texts().join('|').toStdString();
    EXPECT_TRUE(logText().contains(
        QStringLiteral("\"%1\": 1 free page(s) of the database do not read back as they were "
                       "written, and 100 byte(s) follow its last page.")
            .arg(database)))
        << logText().toStdString();
    EXPECT_EQ(DbConnection().scalar(QStringLiteral("SELECT group_concat(name) FROM school")),
              QStringLiteral("Ali,Bina"));
    CloseDatabase();
    const FirstPage first = CheckFirstPage(database, DatabaseKey());
    const UnusedParts left = NoteUnusedParts(database, first);
    EXPECT_EQ(left.unprovedFreePages, 0);
    EXPECT_EQ(left.trailingBytes, 0);
    EXPECT_TRUE(test::UnprovedPages(database, *first.cipher).empty());
    EXPECT_TRUE(test::freeLeaves(database).isEmpty());
}

// A page the database uses that does not read back is damage, not a wrong
// key, whichever engine the compaction copies with.
TEST(CraftedStart, AUsedPageThatDoesNotProveIsTheDatabaseDamaged) {
    for (const bool fast : {true, false}) {
        SCOPED_TRACE(fast);
        const bool before = SetFastCompaction(fast);
        test::TempProgramFolder folder(false);
        const std::uint32_t root = schoolWithFreePages();
        test::damagePage(ProgramFolder::database(), root);
        const QByteArray damaged = readFile(ProgramFolder::database());
        test::messages().clear();

        EXPECT_FALSE(RunStartupSteps([](const QString&) {}));

        EXPECT_EQ(test::messages().texts(),
                  QStringList{QStringLiteral(
                                  "The database \"%1\" is damaged: its page %2 does not read back "
                                  "as it was written.\r\nRestore the latest backup: move main.mdb "
                                  "out of the program's folder (\"%3\") and start the program "
                                  "again; it then offers to restore a backup.")
                                  .arg(ProgramFolder::database())
                                  .arg(root)
                                  .arg(QDir::toNativeSeparators(folder.path()))});
        EXPECT_EQ(readFile(ProgramFolder::database()), damaged);
        EXPECT_FALSE(DbConnection().isOpen());
        EXPECT_FALSE(QFile::exists(ProgramFolder::compactionTarget()));
        test::messages().clear();
        SetFastCompaction(before);
    }
}

// A main.mdb the engine's parser would crash on, or one holding texts or
// sessions beyond what the program writes, ends the start in plain words,
// untouched.  Each start runs in a process of its own, so that a crash fails
// the test instead of ending the run.
TEST(CraftedStart, SchemaTextTheParserCrashesOnAndOversizedContentEndTheStart) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* name;
        const char* sql;
        const char* shown; // what the message says after "could not be opened: it "
        // Compacted by the encrypted engine's export, whose copy is refused
        // at the open: main.mdb is then the same rows, compacted.
        bool byExport = false;
    };
    const Case cases[] = {
        {"CREATE TABLE AS read back from the schema",
         "PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = 'CREATE TABLE teacher AS "
         "SELECT 1 AS x' WHERE name = 'teacher'",
         "holds tables, views, indexes or triggers that this program does not make."},
        {"a school name of 300,000 letters",
         "UPDATE basic SET SchoolName = replace(hex(zeroblob(150000)), '0', 'a')",
         "holds a text longer than 65,535 characters in the column \"SchoolName\" of the table "
         "\"basic\", more than the program ever writes there."},
        {"two thousand sessions",
         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) INSERT "
         "INTO tblsession SELECT 1000 + i FROM n",
         "holds more than 1,000 sessions, more than a school can have."},
        {"two thousand sessions, compacted by the export",
         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) INSERT "
         "INTO tblsession SELECT 1000 + i FROM n",
         "holds more than 1,000 sessions, more than a school can have.", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(
            {
                test::TempProgramFolder folder(false);
                onOwnConnection(QString::fromUtf8(c.sql));
                SetFastCompaction(!c.byExport);
                const QByteArray crafted = readFile(ProgramFolder::database());
                test::messages().clear();
                const bool started = RunStartupSteps([](const QString&) {});
                const QStringList shown = test::messages().texts();
                const bool told = shown.size() == 1 &&
                                  shown[0].contains(QStringLiteral("could not be opened: it ") +
                                                    QString::fromUtf8(c.shown));
                if (!told)
                    std::fprintf(stderr, "%s\n", qPrintable(shown.join(QLatin1Char('|'))));
                const bool untouched = readFile(ProgramFolder::database()) == crafted;
                folder.exitProcess(!started && told && (untouched || c.byExport) ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

namespace {

QString integrityOfDatabase() {
    Connection db;
    db.open(ProgramFolder::database(), DatabaseKey());
    return db.scalar(QStringLiteral("PRAGMA integrity_check")).toString();
}

} // namespace

// Two classes the same under NOCASE up to a NUL, which the engine holds
// equal and keeps in the order of their rows: the start takes the file as the
// engine wrote it, and both pupils are found by their class.  The same file
// with the two entries swapped is out of the engine's order, as its own check
// finds too: refused, main.mdb as it was.
TEST(CraftedStart, ClassesEqualUpToANulStandInTheEnginesOrderAndNoOther) {
    for (const bool swapped : {false, true}) {
        SCOPED_TRACE(swapped);
        test::TempProgramFolder folder(false);
        const QString database = ProgramFolder::database();
        onOwnConnection(test::ClassesEqualUpToANul());
        if (swapped) {
            ASSERT_TRUE(test::SwapClassesEqualUpToANul(database));
        }
        EXPECT_EQ(integrityOfDatabase() == QLatin1String("ok"), !swapped);
        const std::uint32_t index = test::RootOf(database, QStringLiteral("idx_school_class"));
        const QByteArray crafted = readFile(database);
        test::messages().clear();

        const bool started = RunStartupSteps([](const QString&) {});

        const QStringList shown = test::messages().texts();
        if (!swapped) {
            ASSERT_TRUE(started) << shown.join(u'|').toStdString();
            EXPECT_TRUE(shown.isEmpty()) << shown.join(u'|').toStdString();
            EXPECT_EQ(DbConnection().scalar(QStringLiteral(
                          "SELECT group_concat(vno) FROM school INDEXED BY idx_school_class WHERE "
                          "class = CAST(X'464956450078' AS TEXT)")),
                      QStringLiteral("201,202"));
        } else {
            EXPECT_FALSE(started);
            ASSERT_EQ(shown.size(), 1);
            EXPECT_TRUE(shown[0].startsWith(test::DamageSaid(
                database, QStringLiteral("its page %1 holds the entries of an index out of their "
                                         "order.")
                              .arg(index))))
                << shown[0].toStdString();
            EXPECT_EQ(readFile(database), crafted);
        }
        CloseDatabase();
    }
    test::messages().clear();
}

// Each crafted file as main.mdb: the start ends saying what is wrong, having
// read little more than a sound file of its size makes it read, and main.mdb
// is as it was.
// Each start runs in a process of its own.
TEST(CraftedStart, EveryCraftedFileIsRefusedAndLeftAsItWas) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const test::CraftedFile& crafted : test::CraftedFiles()) {
        SCOPED_TRACE(crafted.name);
        EXPECT_EXIT(
            {
                bool passed = false;
                { // the folder removed before the child ends
                    test::TempProgramFolder folder;
                    test::MakeSchoolToCraft(DbConnection());
                    CloseDatabase();
                    const QString database = ProgramFolder::database();
                    const QByteArray sound = readFile(database);
                    bool soundStarted = false;
                    const qint64 soundRead = test::BytesReadBy(
                        [&] { soundStarted = RunStartupSteps([](const QString&) {}); });
                    CloseDatabase();
                    writeFile(database, sound);
                    const QString told = crafted.craft(database);
                    const QByteArray bytes = readFile(database);
                    test::messages().clear();
                    bool started = true;
                    const qint64 read = test::BytesReadBy(
                        [&] { started = RunStartupSteps([](const QString&) {}); });
                    const QStringList shown = test::messages().texts();
                    const bool said = shown.size() == 1 && shown[0].startsWith(told);
                    const bool untouched = readFile(database) == bytes;
                    const bool bounded = test::WithinSoundReading(read, soundRead);
                    std::fprintf(stderr, "sound %d read %lld bytes, crafted %lld: %s\n",
                                 int(soundStarted), qint64(soundRead), qint64(read),
                                 qPrintable(shown.join(QLatin1Char('|'))));
                    passed = soundStarted && !started && said && untouched && bounded;
                    CloseDatabase();
                }
                test::ExitChildProcess(passed ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
    }
}
