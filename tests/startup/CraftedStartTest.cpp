// Start-up with a crafted main.mdb, or a journal beside it that is not its own.
#include "CraftedPages.h"
#include "ScriptedServices.h"
#include "TempProgramFolder.h"
#include "TestFiles.h"
#include "app/Startup.h"
#include "core/SharedValues.h"
#include "db/Database.h"
#include "db/ProgramFolder.h"
#include "db/Schema.h"

#include <QDir>
#include <QFile>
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
