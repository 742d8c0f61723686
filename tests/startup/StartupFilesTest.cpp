// What start-up does with the files it finds before it opens main.mdb.
#include "ScriptedServices.h"
#include "TempProgramFolder.h"
#include "TestFiles.h"
#include "app/Startup.h"
#include "core/DbError.h"
#include "core/ProgramFolder.h"
#include "db/Connection.h"
#include "db/LeftoverFiles.h"
#include "setup/Huffman.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

using namespace qm;

namespace {

using test::readFile;
using test::writeFile;

enum class State { Missing, Complete, Damaged, OtherKey };

// Gives each State a word for SCOPED_TRACE, so a failing table row names its combination; the
// empty return after the switch is reached only by a value outside the four enumerators.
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

// Opens path with the program's key and counts lClass rows; the tests tell files apart by this
// count, because each role gets a different number of added rows (1 for main.mdb, 3 for
// ComTemp.mdb, 5 for main.mdb as it was).
qint64 classRows(const QString& path) {
    Connection connection;
    connection.open(path, DatabaseKey());
    return connection.scalar(QStringLiteral("SELECT count(*) FROM lClass")).toLongLong();
}

// A copy of the fresh main.mdb (rows rows in lClass), damaged bytes, or a
// database that does not open with the program's key.
void makeFile(const QString& path, State state, const QByteArray& fresh, int rows) {
    // Removing first makes each call start from nothing, so Missing is just the removal and no
    // file from an earlier case carries into the next.
    QFile::remove(path);
    switch (state) {
    case State::Missing:
        return;
    case State::Complete: {
        // Starting from the fresh bytes keeps the program's schema, and the added rows make the
        // file recognisable later through classRows.
        writeFile(path, fresh);
        Connection connection;
        connection.open(path, DatabaseKey());
        for (int i = 0; i < rows; ++i)
            connection.exec(QStringLiteral("INSERT INTO lClass (lLevel) VALUES (?)"),
                            {QStringLiteral("Class %1").arg(i)});
        return;
    }
    case State::Damaged:
        // Filler bytes stand for a damaged file: something exists at the path, but no database is
        // in it.
        writeFile(path, QByteArray(8192, 'z'));
        return;
    case State::OtherKey: {
        Connection connection;
        // The path was just removed, so opening it with a different key and creating a table
        // leaves a database that the program's key does not open.
        connection.open(path, QStringLiteral("not the school's key"), true);
        connection.exec(QStringLiteral("CREATE TABLE basic (SchoolName TEXT)"));
        return;
    }
    }
}

// The copies kept aside: beside main.mdb, or while it was missing.
QStringList keptCopies(const QString& folder) {
    // Both name forms of a kept copy are matched, so one count covers a copy kept beside main.mdb
    // and one kept while it was missing.
    return QDir(folder).entryList(
        {QStringLiteral("ComTemp-kept-*"), QStringLiteral("ComTemp-main-missing-*")}, QDir::Files);
}

} // namespace

// Table test over main.mdb, ComTemp.mdb and a set-aside main.mdb, each put in one State;
// SettleCompactionCopy runs on each row, then the outcome kind, the files left and their bytes are
// checked.
TEST(StartupFiles, EveryCaseOfACompactionCopyBesideTheDatabase) {
    using Kind = CompactionCopyOutcome::Kind;
    struct Case {
        State database;
        State copy;
        Kind outcome;
        // main.mdb as it was, set aside while a copy was to take its place.
        State asItWas = State::Missing;
        // When true, main.mdb as it was must end up back at main.mdb and outcome.putBack must be
        // non-empty.
        bool putBack = false;
    };
    // Reading a row: {Complete, Damaged, Removed} means a good main.mdb with a damaged copy beside
    // it ends with the copy deleted and main.mdb unchanged; {Missing, Complete, Recovered} means
    // the copy becomes main.mdb, so classRows then gives 3.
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
        // The checked copy takes a missing main.mdb's place first; else main.mdb
        // as it was goes back, and the copy is settled beside it.
        {State::Missing, State::Missing, Kind::None, State::Complete, true},
        {State::Missing, State::Damaged, Kind::Removed, State::Complete, true},
        {State::Missing, State::Complete, Kind::Recovered, State::Complete, false},
        {State::Complete, State::Missing, Kind::None, State::Complete, false},
    };
    test::TempProgramFolder folder(false);
    // The folder's fresh main.mdb is read once, before any case changes it, so every Complete file
    // in every row starts from the same bytes.
    const QByteArray fresh = readFile(ProgramFolder::database());
    const QString database = ProgramFolder::database();
    const QString copy = ProgramFolder::compactionTarget();
    // A fixed name built on DatabaseAsItWasStem(), so each case reuses and clears the same path.
    const QString asItWas =
        folder.file(DatabaseAsItWasStem() + QStringLiteral("-20240101-120000.mdb"));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("main.mdb ") + stateName(c.database) + ", ComTemp.mdb " +
                     stateName(c.copy) + ", as it was " + stateName(c.asItWas));
        // Kept copies left by the previous row are removed first, because the KeptAside branch
        // needs keptCopies to hold exactly what this row produced.
        for (const QString& kept : keptCopies(folder.path()))
            QFile::remove(folder.file(kept));
        QFile::remove(asItWas);
        makeFile(database, c.database, fresh, 1);
        makeFile(copy, c.copy, fresh, 3);
        makeFile(asItWas, c.asItWas, fresh, 5);
        // Bytes are read before settling, so later checks can compare each file with how it
        // started.
        const QByteArray databaseBytes = readFile(database);
        const QByteArray copyBytes = readFile(copy);
        const QByteArray asItWasBytes = readFile(asItWas);

        const CompactionCopyOutcome outcome = SettleCompactionCopy(database, copy, DatabaseKey());
        EXPECT_EQ(outcome.kind, c.outcome);
        // databaseMissing must match the folder after the call, not before it: in {Missing,
        // Complete} it is false, because the copy has taken main.mdb's place.
        EXPECT_EQ(outcome.databaseMissing, !QFile::exists(database));
        EXPECT_EQ(outcome.putBack.isEmpty(), !c.putBack);
        EXPECT_FALSE(QFile::exists(copy)) << "the copy is settled either way";
        if (c.putBack) {
            EXPECT_EQ(readFile(database), asItWasBytes) << "main.mdb as it was is back";
            EXPECT_FALSE(QFile::exists(asItWas));
        } else if (c.asItWas != State::Missing) {
            EXPECT_EQ(readFile(asItWas), asItWasBytes) << "left until main.mdb is judged";
        }
        switch (c.outcome) {
        case Kind::None:
        case Kind::Removed:
            // In None and Removed rows, main.mdb holds the put-back bytes or its own starting
            // bytes; for {Missing, Damaged, Removed, Complete, true} that means the 5-row file
            // that was set aside.
            EXPECT_EQ(readFile(database), c.putBack ? asItWasBytes : databaseBytes);
            EXPECT_TRUE(keptCopies(folder.path()).isEmpty());
            break;
        case Kind::Recovered:
            EXPECT_EQ(classRows(database), 3) << "the copy's rows are the database's";
            EXPECT_TRUE(keptCopies(folder.path()).isEmpty());
            break;
        case Kind::KeptAside:
            EXPECT_EQ(readFile(database), databaseBytes) << "main.mdb is left as it was";
            // ASSERT rather than EXPECT, because first() below needs exactly one kept file to be
            // present.
            ASSERT_EQ(keptCopies(folder.path()).size(), 1);
            EXPECT_EQ(QFileInfo(outcome.keptAs).fileName(), keptCopies(folder.path()).first());
            // One kept while main.mdb is missing is never removed by a start.
            EXPECT_TRUE(QFileInfo(outcome.keptAs)
                            .fileName()
                            .startsWith(c.database == State::Missing
                                            ? QStringLiteral("ComTemp-main-missing-")
                                            : QStringLiteral("ComTemp-kept-")))
                << outcome.keptAs.toStdString();
            // The kept file must equal the copy's starting bytes, so keeping it aside moved it and
            // did not rewrite it.
            EXPECT_EQ(readFile(outcome.keptAs), copyBytes) << "kept byte for byte";
            break;
        }
    }
}

// Two checks: a recovery deletes a journal left by the vanished main.mdb, and SetDatabaseAside
// moves a journal together with its database.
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
    // Two rows is the copy's own count, so the recovered main.mdb holds the copy's contents and
    // nothing from the journal.
    EXPECT_EQ(classRows(database), 2);

    // A file set aside keeps its journal beside it under its new name.
    writeFile(folder.file(QStringLiteral("a.mdb")), "a");
    writeFile(folder.file(QStringLiteral("a.mdb-journal")), "journal");
    writeFile(folder.file(QStringLiteral("b.mdb")), "b");
    // Both files are set aside with the same tag "x"; the returned paths must differ, so the
    // second does not land on the first's name.
    const QString a = SetDatabaseAside(folder.file(QStringLiteral("a.mdb")), QStringLiteral("x"));
    const QString b = SetDatabaseAside(folder.file(QStringLiteral("b.mdb")), QStringLiteral("x"));
    EXPECT_NE(a, b);
    EXPECT_EQ(readFile(a), "a");
    EXPECT_EQ(readFile(a + QStringLiteral("-journal")), "journal");
    EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("a.mdb-journal"))));
    // b had no journal, so only its contents are checked.
    EXPECT_EQ(readFile(b), "b");
}

// Runs the whole PrepareDatabaseFiles in a new program folder for each row, then checks which
// database ended up as main.mdb, that ComTemp.mdb is gone, and that a message appears exactly when
// a copy was kept.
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
        // The fresh database's row count is taken before the case changes anything; rows of -1
        // compare against it.
        const qint64 freshRows = classRows(ProgramFolder::database());
        makeFile(ProgramFolder::database(), c.database, fresh, 1);
        makeFile(ProgramFolder::compactionTarget(), c.copy, fresh, 3);
        // Cleared so that only messages from this start are counted.
        test::messages().clear();

        PrepareDatabaseFiles();
        EXPECT_EQ(classRows(ProgramFolder::database()), c.rows < 0 ? freshRows : c.rows);
        EXPECT_FALSE(QFile::exists(ProgramFolder::compactionTarget()));
        if (c.keptMessage) {
            ASSERT_EQ(test::messages().texts().size(), 1);
            ASSERT_EQ(keptCopies(folder.path()).size(), 1);
            // The message must name the kept file by its path with native separators, which is
            // what the user is shown.
            EXPECT_TRUE(test::messages().texts().first().contains(
                QDir::toNativeSeparators(folder.file(keptCopies(folder.path()).first()))))
                << test::messages().texts().first().toStdString();
        } else {
            EXPECT_TRUE(test::messages().texts().isEmpty());
            EXPECT_TRUE(keptCopies(folder.path()).isEmpty());
        }
    }
    // Cleared after the loop so the last row's messages do not reach a later test.
    test::messages().clear();
}

// Checks the temporary-name rule: an own name, or a Backup name of the shown form ending .qbk,
// followed by a dot and exactly six letters or digits, with the own name matched case-sensitively.
// "main.mdb.abc1234" has seven characters, "main.mdb.abc-12" has a hyphen, "Main.mdb.abcdef"
// differs in case, "MyBackup…" has a prefix and ".abcdef" has no name, so all five are false.
TEST(StartupFiles, TemporaryFilesAreOnlyTheProgramsOwnNamesWithSixLettersOrDigits) {
    const QStringList own = {QStringLiteral("main.mdb"), QStringLiteral("receipt.rpt"),
                             QStringLiteral("np")};
    const struct {
        const char* name;
        bool temporary;
    } cases[] = {
        {"main.mdb.Xy12Ab", true},
        {"receipt.rpt.QWERTY", true},
        {"np.abcdef", true},
        {"Backup5-1-2010.qbk.a1B2c3", true},
        {"Backup31-12-2009.qbk.zzzzzz", true},
        {"main.mdb", false},
        {"main.mdb.old", false},
        {"main.mdb.abc1234", false},
        {"main.mdb.abc-12", false},
        {"Main.mdb.abcdef", false},
        {"notes.txt.abcdef", false},
        {"Backup5-1-2010.qbk", false},
        {"MyBackup5-1-2010.qbk.abcdef", false},
        {".abcdef", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsTemporaryFileOf(QLatin1String(c.name), own), c.temporary) << c.name;
}

TEST(StartupFiles, TheStartRemovesWhatAStoppedRestoreOrWriteLeftAndNothingElse) {
    test::TempProgramFolder folder(false);
    const QByteArray database = readFile(ProgramFolder::database());
    // Files a stopped restore or write leaves: _bk.mdb copies and their -journal or -wal files,
    // own names with a six-character suffix (one of them with a -wal), and an export's ComTemp
    // copy with its journal.
    const QStringList leftovers = {
        QStringLiteral("Main_bk.mdb"),
        QStringLiteral("Main_bk.mdb-journal"),
        QStringLiteral("Master_Database_bk.mdb"),
        QStringLiteral("Master_Database_bk.mdb-wal"),
        QStringLiteral("Main_bk.mdb.k3JxQ9"),
        QStringLiteral("main.mdb.Xy12Ab"),
        QStringLiteral("main_before_restore.mdb.AAAAAA"),
        QStringLiteral("receipt.rpt.QwErTy"),
        QStringLiteral("np.ABCDEF"),
        QStringLiteral("Backup5-1-2010.qbk.a1B2c3"),
        // An export stopped part-way, with a journal of its copy.
        QStringLiteral("ComTemp.mdb.a1b2C3"),
        QStringLiteral("ComTemp.mdb.a1b2C3-journal"),
        QStringLiteral("main.mdb.Xy12Ab-wal"),
    };
    // Look-alikes that must survive: no suffix or one not six characters long, kept compaction
    // copies, and journals whose base file is not itself a leftover.
    const QStringList kept = {
        QStringLiteral("notes.txt"),
        QStringLiteral("main.mdb.old"),
        QStringLiteral("main.mdb.backup1"),
        QStringLiteral("Backup5-1-2010.qbk"),
        QStringLiteral("ComTemp-kept-20240101-120000.mdb"),
        QStringLiteral("ComTemp-main-missing-20240101-120000.mdb"),
        QStringLiteral("main_before_restore.mdb"),
        QStringLiteral("notes.txt.abcdef-journal"),
        QStringLiteral("main.mdb.old-journal"),
    };
    // Each file holds its own name, so a later read shows whether it was left untouched.
    for (const QString& name : leftovers + kept)
        writeFile(folder.file(name), name.toUtf8());
    test::messages().clear();

    PrepareDatabaseFiles();
    for (const QString& name : leftovers)
        EXPECT_FALSE(QFile::exists(folder.file(name))) << name.toStdString();
    for (const QString& name : kept)
        EXPECT_EQ(readFile(folder.file(name)), name.toUtf8()) << name.toStdString();
    EXPECT_EQ(readFile(ProgramFolder::database()), database);
    // The clearing is silent: no message is shown for the removed files.
    EXPECT_TRUE(test::messages().texts().isEmpty());

    // With no main.mdb nothing is cleared: a restore's copy may be all there is.
    QFile::remove(ProgramFolder::database());
    // "decoded" plays a restore's copy; with main.mdb missing, the start installs the fresh
    // database and must leave this file alone.
    writeFile(folder.file(QStringLiteral("Main_bk.mdb")), "decoded");
    PrepareDatabaseFiles();
    EXPECT_EQ(readFile(folder.file(QStringLiteral("Main_bk.mdb"))), "decoded");
    EXPECT_EQ(readFile(ProgramFolder::database()), database) << "the fresh database";
}

// A backup is encoded over an existing one while the process may write only a kilobyte per file;
// the write must fail, remove its partial file and leave the earlier backup intact.
TEST(StartupFiles, ABackupThatFailsWhileWritingRemovesItsPartialFile) {
    test::TempProgramFolder folder(false);
    QTemporaryDir target;
    ASSERT_TRUE(target.isValid());
    const QString earlier = target.filePath(QStringLiteral("Backup5-1-2010.qbk"));
    writeFile(earlier, "earlier backup");

    // The disk fills up after the first kilobyte.
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going past RLIMIT_FSIZE raises SIGXFSZ, which by default ends the process; ignoring it turns
    // the overrun into a failed write.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    test::messages().clear();
    // The target already holds a backup of that name, so the check below shows the failed encode
    // did not replace it.
    clsHuffman().EncodeFile(ProgramFolder::database(), earlier);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    // Limit and handler are restored before any ASSERT, because a failing ASSERT returns early and
    // would leave the process limited.
    std::signal(SIGXFSZ, previousHandler);

    ASSERT_EQ(test::messages().texts().size(), 1);
    // Exactly one message, and it is not the success message.
    EXPECT_FALSE(test::messages().texts().first().contains(QStringLiteral("Backed up")));
    // Hidden is included so a dot-named partial file would also be listed.
    EXPECT_EQ(QDir(target.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("Backup5-1-2010.qbk")})
        << "no partial file beside the backup";
    EXPECT_EQ(readFile(earlier), "earlier backup");
    test::messages().clear();
}

// A folder where main.mdb should be: the start says what it found, with what
// to do about it, and nothing of a damaged database or of a backup.
TEST(StartupFiles, AFolderInPlaceOfTheDatabaseIsToldAsSuch) {
    test::TempProgramFolder folder(false);
    const QString database = ProgramFolder::database();
    ASSERT_TRUE(QFile::remove(database));
    // A directory takes main.mdb's name, so the path exists but cannot be read as a file.
    ASSERT_TRUE(QDir().mkdir(database));
    test::messages().clear();

    // false means the start stops and the program does not go on.
    EXPECT_FALSE(RunStartupSteps([](const QString&) {}));

    EXPECT_EQ(test::messages().texts(),
              QStringList{QStringLiteral("\"%1\" could not be read: it is a folder, not a file. "
                                         "Check that it is a file and that your user account may "
                                         "read it, then try again.")
                              .arg(database)});
    // The start leaves the folder where it is.
    EXPECT_TRUE(QFileInfo(database).isDir());
    test::messages().clear();
}
