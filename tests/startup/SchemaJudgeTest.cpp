// A schema text as another tool could have left it, judged by the restore's
// check and by a start of the program: both take it or both refuse it, and a
// file taken starts, compacts by either way and works.
#include "ScriptedServices.h"
#include "TempProgramFolder.h"
#include "TestFiles.h"
#include "app/Startup.h"
#include "app/UserAccounts.h"
#include "core/ProgramFolder.h"
#include "db/Compaction.h"
#include "db/Database.h"
#include "schema/ProgramSchema.h"
#include "setup/BackupRestore.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace qm;

namespace {

using test::readFile;

const QString kForeign =
    QStringLiteral("The backup file does not hold a database of this program.");

// main.mdb with the stored text of `object` changed from `from` to `to`, as
// a file written by another tool could hold it.
void craft(const char* object, const QString& from, const QString& to) {
    Connection db;
    db.open(ProgramFolder::database(), DatabaseKey());
    const QString name = QLatin1String(object);
    const QString sql =
        db.scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = ?"), {name})
            .toString();
    ASSERT_TRUE(sql.contains(from)) << sql.toStdString();
    db.exec(QStringLiteral("PRAGMA writable_schema = ON"));
    db.exec(QStringLiteral("UPDATE sqlite_master SET sql = ? WHERE name = ?"),
            {QString(sql).replace(from, to), name});
}

// One start, as the program starts, its compaction by the second engine's
// copy or by the encrypted engine's export; the messages it showed.
QStringList start(bool fast, bool* started) {
    test::messages().clear();
    struct Way {
        explicit Way(bool fast) : before(SetFastCompaction(fast)) {}
        ~Way() { SetFastCompaction(before); }
        bool before;
    } way(fast);
    *started = RunStartupSteps([](const QString&) {});
    return test::messages().texts();
}

} // namespace

TEST(SchemaJudge, TheRestoreAndTheStartTakeExactlyTheSameTexts) {
    const QString kelvin = QString(QChar(0x212A));
    const QString longS = QString(QChar(0x017F));
    const QString dottedI = QString(QChar(0x0130));
    struct Case {
        const char* name;
        const char* object;
        QString from;
        QString to;
        bool taken;
    };
    const QString create = QStringLiteral("CREATE TABLE ");
    const QString user = QStringLiteral("\"user\" TEXT");
    const QString end = QStringLiteral("COLLATE NOCASE)");
    const Case cases[] = {
        // Names as the engine compares them: A-Z folded, nothing else.
        {"the table's name in brackets and capitals", "login", "\"login\"", "[LOGIN]", true},
        {"the table's name unquoted in capitals", "login", "\"login\"", "LoGiN", true},
        {"a column's name in other capitals", "marks", "\"Marks\"", "[MARKS]", true},
        {"a column named with the Kelvin sign", "marks", "\"Marks\"", "\"Mar" + kelvin + "s\"",
         false},
        {"a table named with the Kelvin sign", "marks", "\"marks\"", "\"mar" + kelvin + "s\"",
         false},
        {"a column named with a long s", "marks", "\"Subject\"", "\"" + longS + "ubject\"", false},
        {"a table named with a dotted capital I", "login", "\"login\"", "\"LOG" + dottedI + "N\"",
         false},
        // The text as the engine writes it: "CREATE TABLE " letter for letter.
        {"the head in small letters", "login", create, "create table ", false},
        {"two blanks after CREATE", "login", create, "CREATE  TABLE ", false},
        {"a line break after CREATE", "login", create, "CREATE\nTABLE ", false},
        {"a comment after CREATE", "login", create, "CREATE /* made by hand */ TABLE ", false},
        {"IF NOT EXISTS", "login", create, "CREATE TABLE IF NOT EXISTS ", false},
        {"blanks and a comment after the head", "login", create, "CREATE TABLE \t/* x */ ", true},
        // Blanks and comments as the engine's reader reads them.
        {"a comment never closed at the end", "login", end, end + " /* by hand", true},
        {"a comment opened by the last two characters", "login", end, end + "/*", false},
        {"a vertical tab for a blank", "login", user, "\"user\"\vTEXT", false},
        {"a vertical tab going on a blank", "login", user, "\"user\" \vTEXT", true},
        {"a no-break space for a blank", "login", user, QStringLiteral("\"user\"\u00a0TEXT"),
         false},
        {"a control character", "login", user, "\"user\" \x01TEXT", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first start after the restore compacts the file as crafted, by one way or the other.
        for (const bool fast : {true, false}) {
            SCOPED_TRACE(fast ? "the second engine's copy" : "the encrypted engine's export");
            test::TempProgramFolder folder(false);
            craft(c.object, c.from, c.to);
            const QByteArray crafted = readFile(ProgramFolder::database());
            const QString copy = folder.file(QStringLiteral("restored.mdb"));
            ASSERT_TRUE(QFile::copy(ProgramFolder::database(), copy));

            if (fast) {
                EXPECT_EQ(RestoredDatabaseProblem(copy, DatabaseKey()),
                          c.taken ? QString() : kForeign);
            }
            bool started = false;
            const QStringList shown = start(fast, &started);
            EXPECT_EQ(started, c.taken);
            if (!c.taken) {
                EXPECT_EQ(shown, QStringList{ForeignSchemaMessage(ProgramFolder::database())});
                EXPECT_EQ(readFile(ProgramFolder::database()), crafted);
                break; // refused before any compaction
            }
            // Compacted without a word, and the program's own queries answer.
            EXPECT_TRUE(shown.isEmpty()) << shown.join('|').toStdString();
            EXPECT_NE(readFile(ProgramFolder::database()), crafted);
            EXPECT_TRUE(QDir(folder.path()).entryList({QStringLiteral("ComTemp*")}).isEmpty());
            DbConnection().exec(
                QStringLiteral("INSERT INTO login (\"user\", pass) VALUES ('Clerk', 'x')"));
            const std::optional<Account> clerk =
                FindAccount(DbConnection(), QStringLiteral("clerk"));
            ASSERT_TRUE(clerk.has_value());
            EXPECT_EQ(clerk->pass, QStringLiteral("x"));
            DbConnection().exec(QStringLiteral("INSERT INTO marks (vno, Marks) VALUES (1, 40)"));
            CloseDatabase();
            if (!fast)
                continue;
            // And the next start on what the compaction wrote.
            const QStringList again = start(true, &started);
            EXPECT_TRUE(started);
            EXPECT_TRUE(again.isEmpty()) << again.join('|').toStdString();
            EXPECT_EQ(DbConnection().scalar(QStringLiteral("SELECT Marks FROM marks")).toLongLong(),
                      40);
            CloseDatabase();
        }
    }
    test::messages().clear();
}

// The reader of schema texts, on texts alone: the tokens compared.
TEST(SchemaJudge, TextsReadAsTheEngineReadsThem) {
    struct Case {
        const char* name;
        QString a;
        QString b;
        bool same;
    };
    const Case cases[] = {
        {"quotes of every kind", "CREATE TABLE \"t\"(`a` TEXT)", "CREATE TABLE [T]( A TEXT)", true},
        {"a name that is an SQL word keeps its quotes", "CREATE TABLE t(\"from\" TEXT)",
         "CREATE TABLE t(from TEXT)", false},
        {"string literals keep their letters", "CREATE VIEW v AS SELECT 'A'",
         "CREATE VIEW v AS SELECT 'a'", false},
        {"Unicode letters keep their case", QStringLiteral("CREATE TABLE \u00c9t(a)"),
         QStringLiteral("CREATE TABLE \u00e9t(a)"), false},
        {"the Kelvin sign is no K", QStringLiteral("CREATE TABLE t(\u212a)"), "CREATE TABLE t(k)",
         false},
        {"IF NOT EXISTS left out", "CREATE INDEX IF NOT EXISTS i ON t(a)", "CREATE INDEX i ON t(a)",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NormalisedSql(c.a) == NormalisedSql(c.b), c.same);
    }
}
