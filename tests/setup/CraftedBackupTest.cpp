// Backups made by hand with the program's key and compressed in the
// program's own format, restored through the restore window as a user does.
#include "CraftedFiles.h"
#include "CraftedPages.h"
#include "ScriptedServices.h"
#include "TempProgramFolder.h"
#include "TestFiles.h"
#include "app/Startup.h"
#include "core/Log.h"
#include "core/ProgramFolder.h"
#include "core/SharedValues.h"
#include "db/Database.h"
#include "db/TableCopy.h"
#include "schema/Indexes.h"
#include "schema/Schema.h"
#include "setup/BackupWindows.h"
#include "setup/HuffmanCodec.h"
#include "setup/NewSessionWindow.h"
#include "ui/StyledButton.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <cstdio>
#include <gtest/gtest.h>

namespace qm {
namespace {

using test::readFile;
using test::writeFile;

// Keeps a pristine copy of a small known school database. Its helpers copy it, alter the copy with
// SQL through the program's key, compress the result into a .qbk, restore that through the restore
// window, and compare the message, the database bytes and the log.
class CraftedBackupTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(scratch.isValid());
        test::messages().clear();
        Connection& db = DbConnection();
        // The data is three pupils, one teacher and a current session "2024". The tests below
        // count on school holding 3 rows and teacher 1.
        db.exec(QStringLiteral(
            "UPDATE basic SET SchoolName = 'Hill School', CurrentSession = '2024'; "
            "INSERT INTO tblsession (sessionName) VALUES ('2024'); "
            "INSERT INTO school (vno, name, inschool, tuition_fee, transport_fee) VALUES "
            "(1, 'Ali', 1, 1500, 200), (2, 'Bina', 0, 1100, 0), (3, 'Chand', 1, 900, 0); "
            "INSERT INTO teacher (name) VALUES ('Mr Saeed')"));
        // The session table "2024" is made from the template SesData, as a real session's table
        // would be, and then given one row per pupil.
        SelectInto(db, QStringLiteral("2024"), QStringLiteral("SesData"));
        db.exec(QStringLiteral("INSERT INTO \"2024\" (vno, inschool, AprPaid) VALUES "
                               "(1, 1, 1200), (2, 0, 1100), (3, 1, 900)"));
        // The pristine copy is taken after all setup, so every crafted file and every reset starts
        // from these same rows.
        ASSERT_TRUE(QFile::copy(ProgramFolder::database(), pristine()));
    }

    QString pristine() const { return scratch.filePath(QStringLiteral("pristine.mdb")); }

    // A copy of the database as set up, changed by `sql` on a connection of
    // its own with the program's key.
    QString craftFile(const QString& name, const QString& sql) {
        // A copy left by an earlier case under the same name is removed first, because QFile::copy
        // does not overwrite.
        const QString copy = scratch.filePath(name + QStringLiteral(".mdb"));
        QFile::remove(copy);
        EXPECT_TRUE(QFile::copy(pristine(), copy));
        // The copy is made writable by its owner before the crafting connection writes to it.
        QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
        // The connection closes when it goes out of scope at return, so the file on disk holds the
        // changes before the caller reads it.
        Connection crafted;
        crafted.open(copy, DatabaseKey());
        crafted.exec(sql);
        return copy;
    }

    // The file compressed into a backup file beside it.
    static QString backupOf(const QString& file) {
        QString backup = file;
        // For example "crafted.mdb" becomes "crafted.qbk" in the same folder.
        backup.replace(QStringLiteral(".mdb"), QStringLiteral(".qbk"));
        // The bytes are compressed with the same codec the program uses for its own backups.
        writeFile(backup, huffman::encode(readFile(file)));
        return backup;
    }

    // craftFile compressed into a backup file.
    QString craftBackup(const QString& name, const QString& sql) {
        return backupOf(craftFile(name, sql));
    }

    static QString refusal(const QString& reason) {
        // The refusal has three lines joined by CR LF: the fixed first line, the reason, and the
        // fixed closing line.
        return QStringLiteral("The database was not restored.\r\n") + reason +
               QStringLiteral("\r\nThe database in use is unchanged.");
    }

    // FRM_RESTORE: the file chosen, then "Restore It !".
    static void restoreThroughWindow(const QString& backup) {
        // Each call uses a fresh window, so no chosen file or state carries over from one restore
        // to the next.
        RestoreWindow window;
        window.show();
        // The choice has to be queued before Command1 is clicked, because Command1 asks the file
        // service which backup to take.
        test::files().queueChoice(backup);
        window.findChild<QPushButton*>(QStringLiteral("Command1"))->click();
        window.findChild<StyledButton*>(QStringLiteral("Restore It !"))->click();
    }

    static qint64 count(const QString& sql) { return DbConnection().scalar(sql).toLongLong(); }

    // The backup is refused with the usual words, and nothing changes.
    void expectRefused(const QString& sql) {
        const QString backup = craftBackup(QStringLiteral("crafted"), sql);
        const QByteArray before = readFile(ProgramFolder::database());
        test::messages().clear();

        restoreThroughWindow(backup);

        EXPECT_EQ(test::messages().texts(),
                  QStringList{"The database was not restored.\r\nThe backup file does not hold a "
                              "database of this program.\r\nThe database in use is unchanged."});
        EXPECT_EQ(readFile(ProgramFolder::database()), before);
        EXPECT_FALSE(QFile::exists(program.file(QStringLiteral("Main_bk.mdb"))));
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM school")), 3);
    }

    // The program's own text of a table with `extra` added inside its parentheses.
    static QString redefined(const char* table, const QString& extra) {
        QString sql = createTableSql(schemaTable(QLatin1String(table)));
        // chop removes the closing parenthesis, and the format puts it back after extra. For
        // example "CREATE TABLE t (a, b)" with ", CHECK (x)" becomes "CREATE TABLE t (a, b, CHECK
        // (x))". This relies on createTableSql ending in ")".
        sql.chop(1);
        return QStringLiteral("DROP TABLE \"%1\"; %2%3)").arg(QLatin1String(table), sql, extra);
    }

    // The stored text of an object with `from` replaced by `to`, as a file
    // written by another tool could hold it.
    static QString edited(const char* name, const QString& from, const QString& to) {
        // With writable_schema on, sqlite_master can be updated directly. from, to and the name go
        // into single-quoted literals unescaped, so none of them may hold a single quote.
        return QStringLiteral("PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = "
                              "replace(sql, '%1', '%2') WHERE name = '%3'")
            .arg(from, to, QLatin1String(name));
    }

    // Ends a child process of a death test, which runs no destructor: its
    // folders are removed first, or every run would leave them behind.
    [[noreturn]] void leave(bool passed) {
        // Both folders are removed by hand because the child process exits without running the
        // fixture's destructors.
        scratch.remove();
        QDir(program.path()).removeRecursively();
        test::ExitChildProcess(passed ? 0 : 1);
    }

    test::TempProgramFolder program;
    QTemporaryDir scratch;
};

TEST_F(CraftedBackupTest, RefusesWhatCouldRunSqlOrStandInForTheProgramsTables) {
    struct Case {
        const char* name;
        const char* sql;
    };
    // Each case leaves the data alone and adds or swaps in a schema object: something that runs
    // SQL by itself, a view standing in for a table or the reverse, a table or index the program
    // never makes, or a column list or type that differs from the program's.
    const Case cases[] = {
        {"a trigger", "CREATE TRIGGER wipe AFTER INSERT ON tblsession BEGIN DELETE FROM school; "
                      "DELETE FROM teacher; END"},
        {"a view of its own", "CREATE VIEW pupils AS SELECT * FROM school"},
        {"a view for a table", "DROP TABLE teacher; CREATE VIEW teacher AS SELECT * FROM nteach"},
        {"a table for the view",
         "DROP VIEW totals; CREATE TABLE totals (AdmFeeTotal, AnnualFeeTotal, TuitionTotal, "
         "TransportTotal, StudentCount)"},
        {"a table without a column", "DROP TABLE login; CREATE TABLE login (user TEXT)"},
        {"a table with a column more",
         "DROP TABLE login; CREATE TABLE login (user TEXT, pass TEXT, note TEXT)"},
        {"a changed type", "DROP TABLE tblsession; CREATE TABLE tblsession (sessionName BLOB)"},
        {"a default", "DROP TABLE login; CREATE TABLE login (user TEXT, pass TEXT DEFAULT 'x')"},
        {"a session table without a column",
         "DROP TABLE \"2024\"; CREATE TABLE \"2024\" AS SELECT vno, inschool FROM SesData"},
        {"a session table with a changed type",
         "PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = replace(sql, "
         "'\"AnnualPaid\" DOUBLE', '\"AnnualPaid\" TEXT') WHERE name = '2024'"},
        {"a session table not listed", "CREATE TABLE \"2030\" (vno INTEGER)"},
        {"a virtual table", "CREATE VIRTUAL TABLE notes USING fts4(text)"},
        {"an index on an expression", "CREATE INDEX idx_school_name ON school (lower(name))"},
        {"an index with a condition", "CREATE INDEX idx_school_on ON school (vno) WHERE inschool"},
        {"an index of another name", "CREATE INDEX by_name ON school (name)"},
        {"a unique index", "CREATE UNIQUE INDEX idx_school_unique ON school (vno)"},
        // What the file says of an object differs from the text the engine builds it from.
        {"a trigger filed as a table",
         "PRAGMA writable_schema = ON; INSERT INTO sqlite_master VALUES ('table', 'school', "
         "'school', 0, 'CREATE TRIGGER wipe AFTER INSERT ON tblsession BEGIN DELETE FROM school; "
         "END')"},
        {"a view filed under the program's view",
         "DROP VIEW totals; CREATE VIEW pupils AS SELECT * FROM school; PRAGMA writable_schema = "
         "ON; UPDATE sqlite_master SET name = 'totals', tbl_name = 'totals' WHERE name = "
         "'pupils'"},
        {"an index on an expression filed under another name",
         "CREATE INDEX idx_school_name ON school (lower(name)); PRAGMA writable_schema = ON; "
         "UPDATE sqlite_master SET name = 'idx_plain' WHERE name = 'idx_school_name'"},
    };
    // Each case crafts a new copy from the pristine file, so no case sees another's changes.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectRefused(QString::fromLatin1(c.sql));
    }
}

// Only the program's own definitions pass: anything a definition adds that
// the program never writes is refused, however harmless it looks.
TEST_F(CraftedBackupTest, RefusesEveryDefinitionThatIsNotTheProgramsOwn) {
    struct Case {
        const char* name;
        QString sql;
    };
    // Every case keeps the program's object names but adds something to a definition, or adds an
    // object the engine would make. Each is refused even where the data stays the same.
    const Case cases[] = {
        {"rows replaced on a conflict",
         redefined("teacher", QStringLiteral(", UNIQUE (\"name\") ON CONFLICT REPLACE"))},
        {"a check that never ends",
         redefined("transactions",
                   QStringLiteral(", CHECK (\"Description\" NOT LIKE "
                                  "'%a%a%a%a%a%a%a%a%a%a%a%a%a%a%a%a%a%a%a%a%b')"))},
        {"a check that costs memory",
         redefined("teacher", QStringLiteral(", CHECK (length(randomblob(900000)) > 0)"))},
        {"a check that refuses admissions",
         redefined("school", QStringLiteral(", CHECK (vno < 201)"))},
        {"a column's own check", edited("school", QStringLiteral("\"vno\" INTEGER"),
                                        QStringLiteral("\"vno\" INTEGER CHECK (vno < 201)"))},
        {"an unknown collation", edited("teacher", QStringLiteral("\"name\" TEXT COLLATE NOCASE"),
                                        QStringLiteral("\"name\" TEXT COLLATE shouting"))},
        {"a collation word read as a type",
         edited("teacher", QStringLiteral("\"name\" TEXT COLLATE NOCASE"),
                QStringLiteral("\"name\" TEXT \"COLLATE\" NOCASE"))},
        {"a totals that never ends",
         QStringLiteral("DROP VIEW totals; CREATE VIEW totals AS WITH RECURSIVE r(n) AS (SELECT 1 "
                        "UNION ALL SELECT n + 1 FROM r) SELECT (SELECT max(n) FROM r) AS "
                        "AdmFeeTotal, 0 AS AnnualFeeTotal, 0 AS TuitionTotal, 0 AS "
                        "TransportTotal, 0 AS StudentCount")},
        {"a totals over a huge join",
         QStringLiteral("DROP VIEW totals; CREATE VIEW totals AS SELECT (SELECT COUNT(*) FROM "
                        "school a, school b, school c, school d, school e, school f, school g, "
                        "school h, school i, school j, school k, school l) AS AdmFeeTotal, 0 AS "
                        "AnnualFeeTotal, 0 AS TuitionTotal, 0 AS TransportTotal, 0 AS "
                        "StudentCount")},
        {"a totals of a different sum",
         edited("totals", QStringLiteral("inschool = 1"), QStringLiteral("inschool = 0"))},
        {"a table of its own", QStringLiteral("CREATE TABLE notes (text TEXT)")},
        {"the engine's index of a unique column",
         QStringLiteral("CREATE TABLE notes (text TEXT UNIQUE)")},
        {"the engine's statistics", QStringLiteral("ANALYZE")},
        {"a program index on other columns",
         QStringLiteral("DROP INDEX idx_school_vno; CREATE INDEX idx_school_vno ON school (vno, "
                        "name)")},
        {"a program index on another table",
         QStringLiteral("DROP INDEX idx_school_class; CREATE INDEX idx_school_class ON teacher "
                        "(name)")},
        {"statements after a table's text",
         QStringLiteral("PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = sql || '; "
                        "DELETE FROM school; DROP TABLE teacher' WHERE name = '2024'")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectRefused(c.sql);
    }
}

// The engine reads past its buffers when the header names pages smaller
// than the cipher's; the program proves page 1 before the engine reads it.
TEST_F(CraftedBackupTest, RefusesAHeaderNamingAnotherPageSize) {
    // The header's page-size field is set to each of four values, and every one must be refused
    // with the usual words before the database in use changes.
    for (const int size : {512, 1024, 4096, 65536}) {
        SCOPED_TRACE(size);
        const QString copy = scratch.filePath(QStringLiteral("small.mdb"));
        QFile::remove(copy);
        ASSERT_TRUE(QFile::copy(pristine(), copy));
        QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
        // Only the page-size field in the header is rewritten; the pages themselves stay as they
        // were.
        test::setHeaderPageSize(copy, size);
        const QString backup = scratch.filePath(QStringLiteral("small.qbk"));
        writeFile(backup, huffman::encode(readFile(copy)));
        const QByteArray before = readFile(ProgramFolder::database());
        test::messages().clear();

        restoreThroughWindow(backup);

        EXPECT_EQ(test::messages().texts(),
                  QStringList{"The database was not restored.\r\nThe backup file does not hold a "
                              "database of this program.\r\nThe database in use is unchanged."});
        EXPECT_EQ(readFile(ProgramFolder::database()), before);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM school")), 3);
    }
}

TEST_F(CraftedBackupTest, TakesTheProgramsOwnIndexesAndBackupsWithoutThem) {
    // A file from before indexes gets them at its first open after the restore.
    QStringList dropAll{QStringLiteral("DROP INDEX \"idx_2024_vno\"")};
    for (const IndexDef& index : schemaIndexes()) {
        QStringList columns;
        for (const char* column : index.columns)
            columns.append(QString::fromLatin1(column));
        dropAll.append(QStringLiteral("DROP INDEX IF EXISTS \"%1\"")
                           .arg(indexName(QString::fromLatin1(index.table), columns)));
    }
    struct Case {
        const char* name;
        QString sql;
        bool reindexed; // the open after the restore adds what the file lacks
    };
    // reindexed marks the files whose first open after the restore adds indexes and so changes the
    // bytes. "SELECT 1" leaves the pristine file as it was.
    const Case cases[] = {
        {"made before indexes", dropAll.join(QLatin1String("; ")), true},
        {"indexes of the program", QStringLiteral("SELECT 1"), false},
        {"an index an earlier version made",
         QStringLiteral("CREATE INDEX \"idx_transactions_AccountID\" ON \"transactions\" "
                        "(\"AccountID\")"),
         false},
        {"the program's texts in other blanks and quotes",
         QStringLiteral("DROP INDEX idx_school_class; CREATE INDEX [idx_school_class] ON "
                        "school(\n class ); DROP VIEW totals; ") +
             createTotalsViewSql()
                 .replace(QLatin1String(" AS "), QLatin1String("\n  AS "))
                 .replace(QLatin1String("\"admission_fee\""), QLatin1String("admission_fee")),
         false},
        {"a table made by CREATE TABLE AS",
         QStringLiteral("CREATE TABLE \"2025\" AS SELECT * FROM SesData; INSERT INTO tblsession "
                        "VALUES ('2025')"),
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString backup = craftBackup(QStringLiteral("crafted"), c.sql);
        // These are the crafted bytes after crafting; a restore that changes nothing on open must
        // install exactly these.
        const QByteArray expected = readFile(scratch.filePath(QStringLiteral("crafted.mdb")));
        test::messages().clear();

        restoreThroughWindow(backup);

        EXPECT_TRUE(test::messages().texts().isEmpty())
            << test::messages().texts().join('|').toStdString();
        if (c.reindexed) {
            // The opened file has gained the program's index, and its pupils are intact.
            EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = "
                                           "'idx_school_vno'")),
                      1);
            EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM school")), 3);
        } else {
            // Without reindexing, the restored database must equal the crafted file byte for byte.
            EXPECT_EQ(readFile(ProgramFolder::database()), expected);
        }
    }
}

// A backup whose template rows name their files in other letters is taken,
// and the starts after it write those files under the program's spelling.
TEST_F(CraftedBackupTest, ReportFilesNamedInOtherLettersNeverStopAStart) {
    // The single template row stores its file name in capitals, with "stored" as the file's
    // content.
    const QString backup = craftBackup(
        QStringLiteral("capitals"),
        QStringLiteral("DELETE FROM rpt; INSERT INTO rpt (rpttypid, name, report_file, "
                       "\"default\", file_name) VALUES (1, 'Receipt', CAST('stored' AS BLOB), 1, "
                       "'RECEIPT.RPT')"));
    restoreThroughWindow(backup);
    ASSERT_TRUE(test::messages().texts().isEmpty())
        << test::messages().texts().join('|').toStdString();
    // The restore keeps the name exactly as the backup spelled it.
    ASSERT_EQ(DbConnection()
                  .scalar(QStringLiteral("SELECT GROUP_CONCAT(file_name, '|') FROM rpt"))
                  .toString(),
              QStringLiteral("RECEIPT.RPT"));
    // The lower-case file is removed so that the first start has to write it again from the row.
    QFile::remove(ProgramFolder::file(QStringLiteral("receipt.rpt")));

    // The database is closed so that RunStartupSteps opens it as a real start would.
    CloseDatabase();
    // Two starts are run: the second finds the file already written under the program's spelling
    // and must not stop on it either.
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        ASSERT_TRUE(RunStartupSteps([](const QString&) {}));
        EXPECT_TRUE(test::messages().texts().isEmpty())
            << test::messages().texts().join('|').toStdString();
        EXPECT_EQ(readFile(ProgramFolder::file(QStringLiteral("receipt.rpt"))), "stored");
        // No file in the program folder may carry the capital spelling.
        EXPECT_FALSE(QDir(program.path())
                         .entryList(QDir::Files | QDir::CaseSensitive)
                         .contains(QStringLiteral("RECEIPT.RPT")));
        CloseDatabase();
    }
    // The database is reopened for the rest of the run, since the loop ends with it closed.
    OpenDatabase();
}

// The program never keeps a write-ahead log: a backup whose header names
// one is refused as damaged before any engine opens it, and the log says why.
TEST_F(CraftedBackupTest, BackupInWriteAheadLogModeIsRefusedAsDamaged) {
    const QString backup = craftBackup(
        QStringLiteral("wal"),
        QStringLiteral(
            "PRAGMA journal_mode = WAL; UPDATE school SET name = 'Ali Raza' WHERE vno = 1"));
    const QByteArray before = readFile(ProgramFolder::database());

    restoreThroughWindow(backup);

    EXPECT_EQ(test::messages().texts(),
              QStringList{refusal(QStringLiteral("The database in the backup file is damaged."))});
    EXPECT_EQ(readFile(ProgramFolder::database()), before);
    // The pupil keeps the name from setup, not the name changed in the backup.
    EXPECT_EQ(DbConnection().scalar(QStringLiteral("SELECT name FROM school WHERE vno = 1")),
              "Ali");
    EXPECT_TRUE(QString::fromUtf8(readFile(Log::path()))
                    .contains(QStringLiteral(" is damaged: its first page's header says it keeps "
                                             "a write-ahead log, which the program never does.")));
    // No shared-memory file beside Main_bk.mdb shows that no engine opened the backup in WAL mode.
    EXPECT_FALSE(QFile::exists(program.file(QStringLiteral("Main_bk.mdb-shm"))));
}

// Pages the database does not use, and bytes after its last page, never
// refuse a backup; a page it uses that does not read back refuses it as damaged.
TEST_F(CraftedBackupTest, UnusedPagesAreTakenAndAUsedPageThatDoesNotProveIsDamage) {
    // A 300,000-byte picture is written and then cleared on a second connection. Its pages go onto
    // the free list, and at least two of them are leaf pages.
    const QString freed =
        craftFile(QStringLiteral("freed"),
                  QStringLiteral("UPDATE school SET picture = zeroblob(300000) WHERE vno = 1"));
    {
        Connection crafted;
        crafted.open(freed, DatabaseKey());
        crafted.exec(QStringLiteral("UPDATE school SET picture = NULL WHERE vno = 1"));
    }
    const QList<std::uint32_t> leaves = test::freeLeaves(freed);
    ASSERT_GE(leaves.size(), 2);
    const QString unused = scratch.filePath(QStringLiteral("unused.mdb"));
    ASSERT_TRUE(QFile::copy(freed, unused));
    QFile::setPermissions(unused, QFile::ReadOwner | QFile::WriteOwner);
    // Only the last free leaf is damaged, and 100 bytes of 0x33 are appended after the last page.
    // Neither is part of the data the database uses.
    test::damagePage(unused, leaves.last());
    writeFile(unused, readFile(unused) + QByteArray(100, '\x33'));
    test::messages().clear();

    restoreThroughWindow(backupOf(unused));

    // The backup is taken, and the log records the 1 bad free page and the 100 trailing bytes.
    EXPECT_TRUE(test::messages().texts().isEmpty())
        << test::messages().texts().join('|').toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM school")), 3);
    EXPECT_TRUE(QString::fromUtf8(readFile(Log::path()))
                    .contains(QStringLiteral("1 free page(s) of the database do not read back as "
                                             "they were written, and 100 byte(s) follow its last "
                                             "page.")));

    // The root page of school is read from the undamaged file, so that a page the database uses
    // can be damaged next.
    Connection reader;
    reader.open(freed, DatabaseKey());
    const auto root = std::uint32_t(
        reader.scalar(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = 'school'"))
            .toLongLong());
    reader.close();
    test::damagePage(freed, root);
    const QByteArray before = readFile(ProgramFolder::database());
    test::messages().clear();

    restoreThroughWindow(backupOf(freed));

    // Damage to a used page refuses the backup as damaged, and the database in use is kept.
    EXPECT_EQ(test::messages().texts(),
              QStringList{refusal(QStringLiteral("The database in the backup file is damaged."))});
    EXPECT_EQ(readFile(ProgramFolder::database()), before);
}

// Schema text the engine's parser crashes on (CREATE TABLE AS read back from
// the schema) is refused before the parser sees it.  Run in a process of its
// own, so that a crash fails the test instead of ending the run.
TEST_F(CraftedBackupTest, SchemaTextThatCrashesTheEnginesParserIsRefusedUnparsed) {
    // The threadsafe style runs the death test in a freshly started process, so a crash there
    // cannot end the rest of the run.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The schema row for teacher is rewritten to CREATE TABLE AS text, which is what the parser
    // must never see.
    const QString backup = craftBackup(
        QStringLiteral("parser"),
        QStringLiteral("PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = 'CREATE TABLE "
                       "teacher AS SELECT 1 AS x' WHERE name = 'teacher'"));
    const QByteArray before = readFile(ProgramFolder::database());
    // The child exits with code 0 only if the exact refusal was shown and the database in use is
    // unchanged; a crash or a failed check gives any other exit.
    EXPECT_EXIT(
        {
            test::messages().clear();
            restoreThroughWindow(backup);
            const bool refused = test::messages().texts() ==
                                 QStringList{refusal(QStringLiteral(
                                     "The backup file does not hold a database of this program."))};
            const bool unchanged = readFile(ProgramFolder::database()) == before &&
                                   count(QStringLiteral("SELECT COUNT(*) FROM teacher")) == 1;
            leave(refused && unchanged);
        },
        ::testing::ExitedWithCode(0), "");
}

// Texts longer than any window writes, and more sessions than a school has,
// are refused before a row is read, with the column or the count named.
TEST_F(CraftedBackupTest, TextsAndSessionsBeyondWhatTheProgramWritesAreRefused) {
    // hex(zeroblob(n)) gives 2n zeros, and replacing each "00" with the letter gives n letters.
    // For example n = 3 turns "000000" into "aaa".
    const auto name = [](const QString& letter, int length) {
        return QStringLiteral("UPDATE basic SET SchoolName = replace(hex(zeroblob(%1)), '00', "
                              "'%2')")
            .arg(length)
            .arg(letter);
    };
    const QString tooLong = QStringLiteral(
        "The database in the backup file holds a text longer than 65,535 characters in the column "
        "\"SchoolName\" of the table \"basic\", more than the program ever writes there.");
    const QString tooMany = QStringLiteral(
        "The database in the backup file holds more than 1,000 sessions, more than a school can "
        "have.");
    // This inserts count sessions numbered from 3000. With "2024" already there, the total is
    // count + 1: sessions(999) makes 1,000, which is allowed, and sessions(1000) makes 1,001,
    // which is refused.
    const auto sessions = [](int count) {
        return QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 3000 UNION ALL SELECT i + 1 FROM n "
                              "WHERE i < 3000 + %1 - 1) INSERT INTO tblsession SELECT i FROM n")
            .arg(count);
    };
    struct Case {
        const char* name;
        QString sql;
        QString problem; // empty: restored
    };
    // The two-byte é cases show that the limit counts characters, not bytes: 65,535 of them pass
    // although they take 131,070 bytes, and a blob of 70,000 bytes counts as too long.
    const Case cases[] = {
        {"a name of 65,535 letters", name(QStringLiteral("a"), 65535), {}},
        {"a name of 65,535 letters of two bytes each", name(QStringLiteral("é"), 65535), {}},
        {"a name one letter longer", name(QStringLiteral("a"), 65536), tooLong},
        {"a name of 100,000 letters of two bytes each", name(QStringLiteral("é"), 100000), tooLong},
        {"a name of 300,000 letters", name(QStringLiteral("a"), 300000), tooLong},
        {"a name of bytes", QStringLiteral("UPDATE basic SET SchoolName = zeroblob(70000)"),
         tooLong},
        {"a thousand sessions", sessions(999), {}},
        {"a thousand and one sessions", sessions(1000), tooMany},
        {"two million sessions", sessions(2000000), tooMany},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString backup = craftBackup(QStringLiteral("sized"), c.sql);
        const QByteArray before = readFile(ProgramFolder::database());
        test::messages().clear();

        restoreThroughWindow(backup);

        // A backup that was taken replaced the database in use, so the pristine copy is put back
        // in its place while the database is closed.
        if (c.problem.isEmpty()) {
            EXPECT_TRUE(test::messages().texts().isEmpty())
                << test::messages().texts().join('|').toStdString();
            ASSERT_TRUE(QFile::copy(pristine(), program.file(QStringLiteral("again.mdb"))));
            // Back to the database as set up for the next case.
            CloseDatabase();
            QFile::remove(ProgramFolder::database());
            ASSERT_TRUE(QFile::rename(program.file(QStringLiteral("again.mdb")),
                                      ProgramFolder::database()));
            OpenDatabase();
        } else {
            EXPECT_EQ(test::messages().texts(), QStringList{refusal(c.problem)});
            EXPECT_EQ(readFile(ProgramFolder::database()), before);
        }
    }
    // Messages are cleared so that none from the last case is left for later code to find.
    test::messages().clear();
}

// Two classes the same under NOCASE up to a NUL, as the engine writes them:
// the backup is restored, both pupils found by their class.  Its twin with
// the two entries swapped, out of the engine's order as its own check finds
// too, is refused as damaged, the database in use kept.
TEST_F(CraftedBackupTest, ClassesEqualUpToANulAreRestoredInTheEnginesOrderAndNoOther) {
    for (const bool swapped : {false, true}) {
        SCOPED_TRACE(swapped);
        // Each pass crafts a new copy with the two classes. The swapped pass then exchanges the
        // two index entries on disk.
        const QString file = craftFile(QStringLiteral("nul"), test::ClassesEqualUpToANul());
        if (swapped) {
            ASSERT_TRUE(test::SwapClassesEqualUpToANul(file));
        }
        {
            Connection crafted;
            crafted.open(file, DatabaseKey());
            // The engine's own check passes only for the unswapped file, which confirms that the
            // swap breaks the index order.
            EXPECT_EQ(crafted.scalar(QStringLiteral("PRAGMA integrity_check")).toString() ==
                          QLatin1String("ok"),
                      !swapped);
        }
        // The root page of the index is what the log must name when the swapped backup is refused.
        const std::uint32_t index = test::RootOf(file, QStringLiteral("idx_school_class"));
        const QByteArray before = readFile(ProgramFolder::database());
        test::messages().clear();

        restoreThroughWindow(backupOf(file));

        if (!swapped) {
            EXPECT_TRUE(test::messages().texts().isEmpty())
                << test::messages().texts().join('|').toStdString();
            // The query is forced through the class index, so finding pupils 201 and 202 in that
            // order shows that the restored index is usable.
            EXPECT_EQ(DbConnection().scalar(QStringLiteral(
                          "SELECT group_concat(vno) FROM school INDEXED BY idx_school_class WHERE "
                          "class = CAST(X'464956450078' AS TEXT)")),
                      QStringLiteral("201,202"));
            // Back to the database as set up.
            CloseDatabase();
            QFile::remove(ProgramFolder::database());
            ASSERT_TRUE(QFile::copy(pristine(), ProgramFolder::database()));
            QFile::setPermissions(ProgramFolder::database(), QFile::ReadOwner | QFile::WriteOwner);
            OpenDatabase();
        } else {
            EXPECT_EQ(test::messages().texts(), QStringList{refusal(test::DamagedBackup())});
            EXPECT_EQ(readFile(ProgramFolder::database()), before);
            // The log names the page of the index that holds entries out of order.
            EXPECT_TRUE(QString::fromUtf8(readFile(Log::path()))
                            .contains(QStringLiteral(" is damaged: its page %1 holds the entries "
                                                     "of an index out of their order.")
                                          .arg(index)));
        }
    }
    // Messages from the last pass are cleared so none is left for later code.
    test::messages().clear();
}

// Each crafted file as a backup: refused having read little more than the
// restore of a sound backup of its size reads, the database in use kept
// byte for byte.
// Each restore runs in a process of its own.
TEST_F(CraftedBackupTest, EveryCraftedFileIsRefusedAndTheDatabaseInUseKept) {
    // Each crafted file runs in a freshly started process, so a crash or an endless read fails
    // only that file.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const test::CraftedFile& crafted : test::CraftedFiles()) {
        SCOPED_TRACE(crafted.name);
        // The child builds a school with MakeSchoolToCraft, keeps a sound copy of it, crafts the
        // file and measures the bytes its restore reads, then restores the sound copy the same
        // way. It exits 0 only if all five checks hold: the crafted file's own reason was shown,
        // the database in use is unchanged, the log names any damage the craft reported, the sound
        // backup is taken with 30,000 rows in "2030", and WithinSoundReading accepts the crafted
        // read against the sound one.
        EXPECT_EXIT(
            {
                const QString school = scratch.filePath(QStringLiteral("school.mdb"));
                QFile::copy(pristine(), school);
                QFile::setPermissions(school, QFile::ReadOwner | QFile::WriteOwner);
                {
                    Connection db;
                    db.open(school, DatabaseKey());
                    test::MakeSchoolToCraft(db);
                }
                const QString sound = scratch.filePath(QStringLiteral("sound.mdb"));
                QFile::copy(school, sound);
                const QString told = crafted.craft(school);
                const QString craftedBackup = backupOf(school);
                const QByteArray before = readFile(ProgramFolder::database());
                test::messages().clear();
                const qint64 read = test::BytesReadBy([&] { restoreThroughWindow(craftedBackup); });
                const QStringList shown = test::messages().texts();
                const bool refused = shown == QStringList{refusal(crafted.restoreReason)};
                const bool kept = readFile(ProgramFolder::database()) == before;
                const QString log = QString::fromUtf8(readFile(Log::path()));
                // The damage named in the log, the path aside.
                const bool named =
                    !told.contains(QLatin1String(" is damaged: ")) ||
                    log.contains(told.mid(told.indexOf(QLatin1String(" is damaged: "))));
                const QString soundBackup = backupOf(sound);
                test::messages().clear();
                const qint64 soundRead =
                    test::BytesReadBy([&] { restoreThroughWindow(soundBackup); });
                const bool soundTaken =
                    test::messages().texts().isEmpty() &&
                    count(QStringLiteral("SELECT COUNT(*) FROM \"2030\"")) == 30000;
                const bool bounded = test::WithinSoundReading(read, soundRead);
                std::fprintf(stderr, "sound %d read %lld bytes, crafted %lld (named %d): %s\n",
                             int(soundTaken), qint64(soundRead), qint64(read), int(named),
                             qPrintable(shown.join(QLatin1Char('|'))));
                leave(refused && kept && named && soundTaken && bounded);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

} // namespace
} // namespace qm
