// What start-up does with the files it finds before it opens main.mdb.
#include "ScriptedServices.h"
#include "TempProgramFolder.h"
#include "TestFiles.h"
#include "app/Startup.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/LeftoverFiles.h"
#include "db/ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace qm;

namespace {

using test::readFile;
using test::writeFile;

enum class State { Missing, Complete, Damaged, OtherKey };

const char* stateName(State state) {
    switch (state) {
    case State::Missing:
        return "missing";
    case State::Complete:
        return "complete";
    case State::Damaged:
        return "damaged";
    case State::OtherKey:
        return "another key";
    }
    return "";
}

qint64 classRows(const QString& path) {
    Connection connection;
    connection.open(path, DatabaseKey());
    return connection.scalar(QStringLiteral("SELECT count(*) FROM lClass")).toLongLong();
}

// A copy of the fresh main.mdb (rows rows in lClass), damaged bytes, or a
// database that does not open with the program's key.
void makeFile(const QString& path, State state, const QByteArray& fresh, int rows) {
    QFile::remove(path);
    switch (state) {
    case State::Missing:
        return;
    case State::Complete: {
        writeFile(path, fresh);
        Connection connection;
        connection.open(path, DatabaseKey());
        for (int i = 0; i < rows; ++i)
            connection.exec(QStringLiteral("INSERT INTO lClass (lLevel) VALUES (?)"),
                            {QStringLiteral("Class %1").arg(i)});
        return;
    }
    case State::Damaged:
        writeFile(path, QByteArray(8192, 'z'));
        return;
    case State::OtherKey: {
        Connection connection;
        connection.open(path, QStringLiteral("not the school's key"), true);
        connection.exec(QStringLiteral("CREATE TABLE basic (SchoolName TEXT)"));
        return;
    }
    }
}

QStringList keptCopies(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral("ComTemp-kept-*")}, QDir::Files);
}

} // namespace

TEST(StartupFiles, EveryCaseOfACompactionCopyBesideTheDatabase) {
    using Kind = CompactionCopyOutcome::Kind;
    struct Case {
        State database;
        State copy;
        Kind outcome;
    };
    const Case cases[] = {
        {State::Missing, State::Missing, Kind::None},
        {State::Missing, State::Complete, Kind::Recovered},
        {State::Missing, State::Damaged, Kind::KeptAside},
        {State::Missing, State::OtherKey, Kind::KeptAside},
        {State::Complete, State::Missing, Kind::None},
        {State::Complete, State::Complete, Kind::KeptAside},
        {State::Complete, State::Damaged, Kind::Removed},
        {State::Complete, State::OtherKey, Kind::Removed},
        {State::Damaged, State::Complete, Kind::KeptAside},
        {State::Damaged, State::Damaged, Kind::KeptAside},
        {State::OtherKey, State::OtherKey, Kind::KeptAside},
    };
    test::TempProgramFolder folder(false);
    const QByteArray fresh = readFile(ProgramFolder::database());
    const QString database = ProgramFolder::database();
    const QString copy = ProgramFolder::compactionTarget();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("main.mdb ") + stateName(c.database) + ", ComTemp.mdb " +
                     stateName(c.copy));
        for (const QString& kept : keptCopies(folder.path()))
            QFile::remove(folder.file(kept));
        makeFile(database, c.database, fresh, 1);
        makeFile(copy, c.copy, fresh, 3);
        const QByteArray databaseBytes = readFile(database);
        const QByteArray copyBytes = readFile(copy);

        const CompactionCopyOutcome outcome = SettleCompactionCopy(database, copy, DatabaseKey());
        EXPECT_EQ(outcome.kind, c.outcome);
        EXPECT_EQ(outcome.databaseMissing, c.database == State::Missing);
        EXPECT_FALSE(QFile::exists(copy)) << "the copy is settled either way";
        switch (c.outcome) {
        case Kind::None:
        case Kind::Removed:
            EXPECT_EQ(readFile(database), databaseBytes);
            EXPECT_TRUE(keptCopies(folder.path()).isEmpty());
            break;
        case Kind::Recovered:
            EXPECT_EQ(classRows(database), 3) << "the copy's rows are the database's";
            EXPECT_TRUE(keptCopies(folder.path()).isEmpty());
            break;
        case Kind::KeptAside:
            EXPECT_EQ(readFile(database), databaseBytes) << "main.mdb is left as it was";
            ASSERT_EQ(keptCopies(folder.path()).size(), 1);
            EXPECT_EQ(QFileInfo(outcome.keptAs).fileName(), keptCopies(folder.path()).first());
            EXPECT_EQ(readFile(outcome.keptAs), copyBytes) << "kept byte for byte";
            break;
        }
    }
}

TEST(StartupFiles, ARecoveredCopyGetsNoStaleJournalAndOneSetAsideKeepsItsOwn) {
    test::TempProgramFolder folder(false);
    const QByteArray fresh = readFile(ProgramFolder::database());
    const QString database = ProgramFolder::database();
    const QString copy = ProgramFolder::compactionTarget();

    // A journal of the vanished main.mdb must not be played back into the copy.
    QFile::remove(database);
    makeFile(copy, State::Complete, fresh, 2);
    writeFile(database + QStringLiteral("-journal"), QByteArray(4096, 'j'));
    EXPECT_EQ(SettleCompactionCopy(database, copy, DatabaseKey()).kind,
              CompactionCopyOutcome::Kind::Recovered);
    EXPECT_FALSE(QFile::exists(database + QStringLiteral("-journal")));
    EXPECT_EQ(classRows(database), 2);

    // A file set aside keeps its journal beside it under its new name.
    writeFile(folder.file(QStringLiteral("a.mdb")), "a");
    writeFile(folder.file(QStringLiteral("a.mdb-journal")), "journal");
    writeFile(folder.file(QStringLiteral("b.mdb")), "b");
    const QString a = SetDatabaseAside(folder.file(QStringLiteral("a.mdb")), QStringLiteral("x"));
    const QString b = SetDatabaseAside(folder.file(QStringLiteral("b.mdb")), QStringLiteral("x"));
    EXPECT_NE(a, b);
    EXPECT_EQ(readFile(a), "a");
    EXPECT_EQ(readFile(a + QStringLiteral("-journal")), "journal");
    EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("a.mdb-journal"))));
    EXPECT_EQ(readFile(b), "b");
}

TEST(StartupFiles, TheStartRecoversKeepsOrInstallsAndSaysWhatItKept) {
    struct Case {
        const char* name;
        State database;
        State copy;
        qint64 rows; // lClass rows of main.mdb afterwards; -1: the fresh database
        bool keptMessage;
    };
    const Case cases[] = {
        {"only a complete copy: it becomes main.mdb", State::Missing, State::Complete, 3, false},
        {"neither: a fresh database", State::Missing, State::Missing, -1, false},
        {"a damaged copy alone: kept, and a fresh database", State::Missing, State::Damaged, -1,
         true},
        {"a complete copy beside main.mdb: kept", State::Complete, State::Complete, 1, true},
        {"a damaged copy beside main.mdb: removed", State::Complete, State::Damaged, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempProgramFolder folder(false);
        const QByteArray fresh = readFile(ProgramFolder::database());
        const qint64 freshRows = classRows(ProgramFolder::database());
        makeFile(ProgramFolder::database(), c.database, fresh, 1);
        makeFile(ProgramFolder::compactionTarget(), c.copy, fresh, 3);
        test::messages().clear();

        PrepareDatabaseFiles();
        EXPECT_EQ(classRows(ProgramFolder::database()), c.rows < 0 ? freshRows : c.rows);
        EXPECT_FALSE(QFile::exists(ProgramFolder::compactionTarget()));
        if (c.keptMessage) {
            ASSERT_EQ(test::messages().texts().size(), 1);
            ASSERT_EQ(keptCopies(folder.path()).size(), 1);
            EXPECT_TRUE(test::messages().texts().first().contains(
                QDir::toNativeSeparators(folder.file(keptCopies(folder.path()).first()))))
                << test::messages().texts().first().toStdString();
        } else {
            EXPECT_TRUE(test::messages().texts().isEmpty());
            EXPECT_TRUE(keptCopies(folder.path()).isEmpty());
        }
    }
    test::messages().clear();
}
