/*
 * Tests opening the program's database and running transactions on it. Each test makes its own
 * TempProgramFolder and works through OpenDatabase, CloseDatabase, Shared and DbConnection. The
 * OpenDatabase tests damage the file in several ways and expect a DbError with a set code and
 * message. Those tests also expect that a failed open leaves no connection open. The Transaction
 * test checks that nested units either commit together or leave no rows behind.
 */
#include "db/Database.h"

#include "CraftedPages.h"
#include "ScriptedServices.h"
#include "TempProgramFolder.h"
#include "core/DbError.h"
#include "core/ProgramFolder.h"
#include "db/RowSet.h"
#include "schema/ProgramSchema.h"
#include "storage/FileRefusals.h"

#include <QFile>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace qm;

namespace {
// Overwrites the database with 4096 'x' bytes, so the file is not a database at all; a failed
// ASSERT_TRUE here ends only this helper, not the calling test.
void writeGarbage() {
    QFile file(ProgramFolder::database());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QByteArray(4096, 'x'));
}
} // namespace

TEST(OpenDatabase, LoadsTheSharedValuesFromTheSettingsRow) {
    test::TempProgramFolder folder;
    DbConnection().exec(QStringLiteral("UPDATE basic SET SchoolName = ?, SchoolAddress = ?, "
                                       "CurrentSession = ?, RollNoLabel = NULL"),
                        {QStringLiteral("Green Valley School"), QStringLiteral("12 Mall Road"),
                         QStringLiteral("2009")});
    // Closing and reopening makes the shared values come from the settings row as stored, not from
    // the earlier open.
    CloseDatabase();
    OpenDatabase();
    EXPECT_EQ(Shared().SchoolName, QStringLiteral("Green Valley School"));
    EXPECT_EQ(Shared().SchoolAddress, QStringLiteral("12 Mall Road"));
    EXPECT_EQ(Shared().CurrentSession, QStringLiteral("2009"));
    // The NULL stored for RollNoLabel is expected to read back as an empty string.
    EXPECT_TRUE(Shared().RollNoLabel.isEmpty());
}

TEST(OpenDatabase, FailsWithAClearErrorForEachBrokenDatabase) {
    test::TempProgramFolder folder(false);
    struct Case {
        const char* label;
        std::function<void()> breakIt;
        int code;
    };
    // The cases run in order on one file, so each works on what the one before left behind: the
    // first reopens the database to delete its settings row, the second overwrites the file, and
    // the last removes it.
    const std::vector<Case> cases = {
        {"settings row missing",
         [] {
             OpenDatabase();
             DbConnection().exec(QStringLiteral("DELETE FROM basic"));
             CloseDatabase();
         },
         DbError::SettingsMissing},
        {"not a database", [] { writeGarbage(); }, DbError::NotADatabase},
        {"missing file", [] { QFile::remove(ProgramFolder::database()); },
         14 /* SQLITE_CANTOPEN */},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        c.breakIt();
        try {
            OpenDatabase();
            ADD_FAILURE() << "expected a failure";
        } catch (const DbError& error) {
            EXPECT_EQ(error.code(), c.code);
            EXPECT_TRUE(error.message().contains(QStringLiteral("main.mdb"))) << error.what();
        }
        // Closing after each case means the next case starts with no connection.
        CloseDatabase();
    }
}

// What the user reads when the database cannot be opened: plain words, damage
// as damage, never the engine's bare code.
TEST(OpenDatabase, EachRefusalIsToldInPlainWords) {
    test::TempProgramFolder folder(false);
    const QString database = ProgramFolder::database();
    struct Case {
        const char* label;
        std::function<void()> breakIt;
        int code;
        QString message;
    };
    const std::vector<Case> cases = {
        {"a missing file", [&] { QFile::remove(database); }, 14 /* SQLITE_CANTOPEN */,
         QStringLiteral("The database \"%1\" could not be opened: the file does not exist.")
             .arg(database)},
        {"a header counting pages past the end of the file",
         [&] {
             // Rewrites page 1, the page that holds the header.
             test::rewritePage(database, 1, [](QByteArray& plain) {
                 // Header bytes 28 to 31, the count of pages, which bytes 24 and 92 vouch for.
                 const auto pages = qFromBigEndian<quint32>(plain.constData() + 28 - 16);
                 // Adding 3 to the stored count makes the header claim three pages past the file's
                 // end, for example 5 claimed where only 2 exist.
                 qToBigEndian<quint32>(pages + 3, plain.data() + 28 - 16);
             });
         },
         DbError::Damaged,
         QStringLiteral("The database \"%1\" is damaged: the file ends before its last page.")
             .arg(database)},
        {"a vertical tab for a blank in a schema text",
         [&] {
             // A bare Connection opened with the database key edits sqlite_master through
             // writable_schema, so the teacher table's text is changed in the file itself.
             Connection db;
             db.open(database, DatabaseKey());
             db.exec(QStringLiteral("PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = "
                                    "replace(sql, '\"name\" TEXT', '\"name\"' || char(11) || "
                                    "'TEXT') WHERE name = 'teacher'"));
         },
         DbError::NotADatabase, ForeignSchemaMessage(database)},
    };
    // The intact copy is taken once, and each case starts from a fresh copy of it, so no case sees
    // another's damage.
    const QString copy = folder.file(QStringLiteral("sound.mdb"));
    ASSERT_TRUE(QFile::copy(database, copy));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QFile::remove(database);
        ASSERT_TRUE(QFile::copy(copy, database));
        QFile::setPermissions(database, QFile::ReadOwner | QFile::WriteOwner);
        c.breakIt();
        try {
            OpenDatabase();
            ADD_FAILURE() << "expected a failure";
        } catch (const DbError& error) {
            EXPECT_EQ(error.code(), c.code);
            EXPECT_EQ(error.message(), c.message);
        }
        // Whatever the refusal, no connection may stay open after it.
        EXPECT_FALSE(DbConnection().isOpen());
    }
}

// A file is read whole once and remembered as checked while it stays as it
// is; one found damaged is read whole at every open after, even when its
// size and time of last change come back to those it was checked at.
TEST(OpenDatabase, AFileFoundDamagedIsNeverAgainTakenAsChecked) {
    test::TempProgramFolder folder;
    const QString database = ProgramFolder::database();
    const QByteArray path = QFile::encodeName(database);
    CloseDatabase();
    OpenDatabase(); // checked whole, and remembered so
    CloseDatabase();
    // Records the size and times the file had when it was checked whole.
    struct stat checked {};
    ASSERT_EQ(::stat(path.constData(), &checked), 0);
    // Damages page 2, which is expected to be named in the refusal message.
    test::damagePage(database, 2);
    const QString damaged = DamagedPageMessage(database, 2);
    // The first pass leaves the damaged file as the write left it. The second sets its access and
    // change times back to those recorded, so by size and time it looks as it did when checked.
    for (const bool timeKept : {false, true}) {
        SCOPED_TRACE(timeKept ? "its time of last change set back" : "as the write left it");
        if (timeKept) {
            const timespec times[2] = {checked.st_atim, checked.st_mtim};
            ASSERT_EQ(::utimensat(AT_FDCWD, path.constData(), times, 0), 0);
        }
        try {
            OpenDatabase();
            ADD_FAILURE() << "the damaged file was taken";
        } catch (const DbError& error) {
            // Comparing std::string values makes gtest print both messages in full on a mismatch.
            EXPECT_EQ(error.message().toStdString(), damaged.toStdString());
        }
        EXPECT_FALSE(DbConnection().isOpen());
    }
}

TEST(OpenDatabase, AWrongKeyIsRefusedAtOnce) {
    test::TempProgramFolder folder(false);
    Connection other;
    try {
        // Opening with a wrong key must throw NotADatabase at once, and the connection must not be
        // left open.
        other.open(ProgramFolder::database(), QStringLiteral("not the key"));
        ADD_FAILURE() << "a wrong key opened the database";
    } catch (const DbError& error) {
        EXPECT_EQ(error.code(), DbError::NotADatabase);
    }
    EXPECT_FALSE(other.isOpen());
    // The raw bytes must not hold SQLite's plain header text, so the file on disk is not stored as
    // a plain SQLite database.
    EXPECT_FALSE(QFile(ProgramFolder::database()).readAll().contains("SQLite format"));
}

TEST(Transaction, FailureInsideRollsEverythingBack) {
    test::TempProgramFolder folder;
    Connection& db = DbConnection();
    try {
        Transaction unit(db);
        db.exec(QStringLiteral("INSERT INTO lClass (lLevel) VALUES ('One')"));
        {
            Transaction inner(db);
            db.exec(QStringLiteral("INSERT INTO lClass (lLevel) VALUES ('Two')"));
            inner.commit();
        }
        // This statement fails and throws. The outer unit is then destroyed without a commit, so
        // both rows are undone, even the one whose inner unit did commit.
        db.exec(QStringLiteral("INSERT INTO no_such_table VALUES (1)"));
        unit.commit();
    } catch (const DbError&) {
    }
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM lClass")).toInt(), 0);

    {
        Transaction unit(db);
        db.exec(QStringLiteral("INSERT INTO lClass (lLevel) VALUES ('Three')"));
        {
            Transaction inner(db); // abandoned: the outer unit may no longer commit
            db.exec(QStringLiteral("INSERT INTO lClass (lLevel) VALUES ('Four')"));
        }
        // Because the inner unit was left without a commit, the outer commit throws and both rows
        // are rolled back.
        EXPECT_THROW(unit.commit(), DbError);
    }
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM lClass")).toInt(), 0);

    {
        // With no failure and no abandoned inner unit, the commit keeps exactly one row.
        Transaction unit(db);
        db.exec(QStringLiteral("INSERT INTO lClass (lLevel) VALUES ('Five')"));
        unit.commit();
    }
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM lClass")).toInt(), 1);
}
