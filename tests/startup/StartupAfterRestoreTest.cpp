// Start-up with a database brought in by a restore.
#include "ScriptedServices.h"
#include "TempProgramFolder.h"
#include "TestFiles.h"
#include "app/Startup.h"
#include "core/Clock.h"
#include "core/ProgramFolder.h"
#include "core/SharedValues.h"
#include "db/Database.h"
#include "setup/BackupRestore.h"
#include "setup/Huffman.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace qm;

namespace {

using test::readFile;
using test::writeFile;

// Empties rpt and inserts one default report of type 1 named Receipt with the given bytes and file
// name, so each case starts from a single template. The name is bound as a parameter, so spaces,
// dots and slashes reach the table as written.
void setDefaultTemplateFile(const QString& fileName, const QByteArray& bytes) {
    DbConnection().exec(QStringLiteral("DELETE FROM rpt"));
    DbConnection().exec(
        QStringLiteral("INSERT INTO rpt (rpttypid, name, report_file, \"default\", file_name) "
                       "VALUES (1, 'Receipt', ?, 1, ?)"),
        {bytes, fileName});
}

// Opens the file at path through its own Connection rather than DbConnection, so a file that is
// not the one in use can be counted; 0 marks the database whose settings row was deleted.
qint64 settingsRows(const QString& path) {
    Connection connection;
    connection.open(path, DatabaseKey());
    return connection.scalar(QStringLiteral("SELECT count(*) FROM basic")).toLongLong();
}

} // namespace

// The restore check and the start must agree case by case: names differing only in letter case are
// taken, while a trailing space, another extension or a parent-folder step are refused by both.
TEST(StartupAfterRestore, ReportFileNamesCompareAtTheStartAsAtTheRestore) {
    const struct {
        const char* fileName;
        bool accepted;
    } cases[] = {
        {"receipt.rpt", true},   {"RECEIPT.RPT", true},  {"Receipt.Rpt", true},
        {"receipt.rpt ", false}, {"receipt.txt", false}, {"../receipt.rpt", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fileName);
        // A fresh folder for each case, so a .rpt file written by an accepted case is not counted
        // in the next.
        test::TempProgramFolder folder;
        setDefaultTemplateFile(QLatin1String(c.fileName), "stored bytes");
        // The database is closed before RestoredDatabaseProblem reads the file; an empty problem
        // text is taken as acceptance.
        CloseDatabase();
        EXPECT_EQ(RestoredDatabaseProblem(ProgramFolder::database(), DatabaseKey()).isEmpty(),
                  c.accepted);

        // Kept to show that a refused start leaves the database file byte for byte as it was.
        const QByteArray before = readFile(ProgramFolder::database());

        // The start takes and refuses what the restore does, in its words.
        test::messages().clear();
        // The start's callback ignores its argument; only the start's result is compared with the
        // restore's verdict.
        EXPECT_EQ(RunStartupSteps([](const QString&) {}), c.accepted);
        EXPECT_EQ(test::messages().texts().isEmpty(), c.accepted);
        if (!c.accepted) {
            // A refusal is told in exactly one message, which begins with the database path and
            // the unknown report file.
            ASSERT_EQ(test::messages().texts().size(), 1);
            EXPECT_TRUE(test::messages().texts().first().startsWith(
                QStringLiteral("The database \"%1\" names an unknown report file.")
                    .arg(ProgramFolder::database())));
            EXPECT_EQ(readFile(ProgramFolder::database()), before);
        }
        // Written under the name the printing code reads.
        EXPECT_EQ(readFile(ProgramFolder::file(QStringLiteral("receipt.rpt"))),
                  c.accepted ? QByteArray("stored bytes") : QByteArray());
        // One .rpt file for an accepted name, whatever its case: "RECEIPT.RPT" is written as
        // receipt.rpt. None for a refused name.
        EXPECT_EQ(QDir(folder.path()).entryList({QStringLiteral("*.rpt")}, QDir::Files).size(),
                  c.accepted ? 1 : 0);
    }
    // Clears the messages left by the last case so that later tests start with none.
    test::messages().clear();
}

// Runs twice, answering Yes and then No to the offer to put back the database from before the
// restore; the start succeeds only when the answer is Yes.
TEST(StartupAfterRestore, AFailedStartOffersTheDatabaseFromBeforeTheRestore) {
    for (const bool putBack : {true, false}) {
        SCOPED_TRACE(putBack ? "put back" : "declined");
        test::TempProgramFolder folder;
        QTemporaryDir backups;
        ASSERT_TRUE(backups.isValid());
        // A fixed date lets BackupFileName find the backup that MakeBackup just wrote; the date is
        // reset to empty once the restore is done.
        Clock::setToday(QDate(2010, 1, 5));
        clsHuffman coder;
        // The backup holds 'Restored School' and the file in use 'School Before', so the school
        // name afterwards shows which of the two is in place.
        DbConnection().exec(QStringLiteral("UPDATE basic SET SchoolName = 'Restored School'"));
        MakeBackup(coder, backups.path());
        DbConnection().exec(QStringLiteral("UPDATE basic SET SchoolName = 'School Before'"));
        test::messages().clear();
        ASSERT_TRUE(RestoreDatabase(coder, BackupFileName(backups.path(), Clock::today())));
        Clock::setToday({});
        // The restored database loses its settings row before the next start.
        DbConnection().exec(QStringLiteral("DELETE FROM basic"));
        CloseDatabase();

        test::messages().clear();
        // One queued answer serves the Yes/No question; a Yes is followed by a second message
        // naming the kept file, hence two messages shown against one.
        test::messages().queueAnswer(putBack ? MessageAnswer::Yes : MessageAnswer::No);
        EXPECT_EQ(RunStartupSteps([](const QString&) {}), putBack);

        const QList<MessageRequest> shown = test::messages().shown();
        ASSERT_EQ(shown.size(), putBack ? 2 : 1);
        EXPECT_EQ(shown[0].buttons, MessageButtons::YesNo);
        EXPECT_TRUE(shown[0].text.contains(QStringLiteral("holds no settings row")))
            << "the failure is named";
        EXPECT_TRUE(shown[0].text.endsWith(
            QStringLiteral("\r\n\r\nThe database was restored from a backup before this start. "
                           "Put back the database as it was before the restore?")));
        // Files named main-restored-* hold the restored database, set aside when the earlier one
        // is put back.
        const QStringList kept = QDir(folder.path()).entryList({QStringLiteral("main-restored-*")});
        if (putBack) {
            EXPECT_EQ(Shared().SchoolName, QStringLiteral("School Before"));
            EXPECT_TRUE(DbConnection().isOpen());
            ASSERT_EQ(kept.size(), 1);
            // The kept file is recognised as the restored one by its empty basic table.
            EXPECT_EQ(settingsRows(folder.file(kept.first())), 0) << "the restored one";
            EXPECT_EQ(shown[1].text,
                      QStringLiteral("The database as it was before the restore is back in "
                                     "place; the restored one was kept as \"%1\".")
                          .arg(QDir::toNativeSeparators(folder.file(kept.first()))));
            // The pre-restore copy is removed once the earlier database is back; when the offer is
            // declined it stays, so the question returns at the next start.
            EXPECT_FALSE(QFile::exists(DatabaseBeforeRestore())) << "forgotten after the start";
        } else {
            EXPECT_FALSE(DbConnection().isOpen());
            EXPECT_TRUE(kept.isEmpty());
            EXPECT_EQ(settingsRows(ProgramFolder::database()), 0) << "the restored one";
            EXPECT_TRUE(QFile::exists(DatabaseBeforeRestore())) << "offered again next time";
        }
    }
    test::messages().clear();
}

// Two indexes of one table with their pages swapped: each page is sound,
// the entries belong to the other index.  The restore refuses it and the
// school in use stays; the same file as main.mdb is refused at a start.
TEST(StartupAfterRestore, AnIndexNotMatchingItsTableIsRefusedByTheRestoreAndTheStart) {
    test::TempProgramFolder folder;
    QTemporaryDir backups;
    ASSERT_TRUE(backups.isValid());
    Clock::setToday(QDate(2010, 1, 5));
    clsHuffman coder;
    DbConnection().exec(QStringLiteral(
        "INSERT INTO school (vno, name, class, inschool) VALUES (1, 'Ali', 'One', 1), "
        "(2, 'Bina', 'Two', 1)"));
    // Reads the root page of the named index from sqlite_master of the database in use.
    const auto root = [](const char* index) {
        return DbConnection()
            .scalar(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = ?"),
                    {QLatin1String(index)})
            .toLongLong();
    };
    const qint64 vnoRoot = root("idx_school_vno");
    const qint64 classRoot = root("idx_school_class");
    // Closed before sound.mdb is copied from it; that copy is later put back as main.mdb for the
    // restore to replace.
    CloseDatabase();
    const QString sound = folder.file(QStringLiteral("sound.mdb"));
    ASSERT_TRUE(QFile::copy(ProgramFolder::database(), sound));
    {
        Connection db;
        db.open(ProgramFolder::database(), DatabaseKey());
        // With writable_schema on, the two index entries trade root pages, e.g. idx_school_vno
        // gets classRoot. Each tree stays intact but holds the other index's keys.
        db.exec(QStringLiteral("PRAGMA writable_schema = ON; UPDATE sqlite_master SET rootpage = "
                               "CASE name WHEN 'idx_school_vno' THEN %1 ELSE %2 END WHERE name IN "
                               "('idx_school_vno', 'idx_school_class')")
                    .arg(classRoot)
                    .arg(vnoRoot));
    }
    // The backup is made from the altered file, so restoring it brings back the same mismatch.
    MakeBackup(coder, backups.path());
    const QByteArray crafted = readFile(ProgramFolder::database());

    // At a start.
    test::messages().clear();
    // The start refuses with a single message naming the path and a damaged index, and the crafted
    // bytes stay on disk unchanged.
    EXPECT_FALSE(RunStartupSteps([](const QString&) {}));
    ASSERT_EQ(test::messages().texts().size(), 1);
    EXPECT_TRUE(test::messages().texts()[0].startsWith(
        QStringLiteral("The database \"%1\" is damaged: its index \"")
            .arg(ProgramFolder::database())))
        << test::messages().texts()[0].toStdString();
    EXPECT_EQ(readFile(ProgramFolder::database()), crafted);

    // As a backup, restored over the sound school.
    QFile::remove(ProgramFolder::database());
    ASSERT_TRUE(QFile::copy(sound, ProgramFolder::database()));
    // The sound file is reopened and renamed 'School Before', so the refused restore can be shown
    // to leave it in use.
    OpenDatabase();
    DbConnection().exec(QStringLiteral("UPDATE basic SET SchoolName = 'School Before'"));
    const QByteArray before = readFile(ProgramFolder::database());
    test::messages().clear();
    // The refused restore leaves the database in use byte for byte, with no pre-restore copy left
    // behind.
    EXPECT_FALSE(RestoreDatabase(coder, BackupFileName(backups.path(), Clock::today())));
    Clock::setToday({});
    EXPECT_EQ(test::messages().texts(),
              QStringList{QStringLiteral("The database was not restored.\r\nThe database in the "
                                         "backup file is damaged.\r\nThe database in use is "
                                         "unchanged.")});
    EXPECT_EQ(readFile(ProgramFolder::database()), before);
    EXPECT_FALSE(QFile::exists(DatabaseBeforeRestore()));
    EXPECT_EQ(Shared().SchoolName, QStringLiteral("School Before"));
    test::messages().clear();
}

// What the restore takes, the start after it takes and compacts, checked as
// every start checks: no later verdict overturns the restore's.
TEST(StartupAfterRestore, ABackupTheRestoreTakesStartsAndCompacts) {
    test::TempProgramFolder folder;
    QTemporaryDir backups;
    ASSERT_TRUE(backups.isValid());
    Clock::setToday(QDate(2010, 1, 5));
    clsHuffman coder;
    // The backup gets the name 'Restored School' and two pupils, one with a 40000-byte picture and
    // one with a NULL picture.
    DbConnection().exec(QStringLiteral(
        "UPDATE basic SET SchoolName = 'Restored School'; INSERT INTO school (vno, name, class, "
        "inschool, picture) VALUES (1, 'Ali', 'One', 1, zeroblob(40000)), (2, 'Bina', 'Two', 1, "
        "NULL)"));
    MakeBackup(coder, backups.path());
    // Renamed after the backup, so 'Restored School' at each start proves the restored file is the
    // one that runs.
    DbConnection().exec(QStringLiteral("UPDATE basic SET SchoolName = 'School Before'"));
    test::messages().clear();
    ASSERT_TRUE(RestoreDatabase(coder, BackupFileName(backups.path(), Clock::today())));
    Clock::setToday({});
    // A day's work in the restored file, then two starts.
    DbConnection().exec(QStringLiteral(
        "INSERT INTO school (vno, name, class, inschool) VALUES (3, 'Chand', 'One', 1)"));
    CloseDatabase();
    // The first start follows the restore and the second repeats the checks; after it, the
    // pre-restore copy must be gone.
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start);
        test::messages().clear();
        ASSERT_TRUE(RunStartupSteps([](const QString&) {}));
        EXPECT_TRUE(test::messages().texts().isEmpty())
            << test::messages().texts().join(u'|').toStdString();
        EXPECT_EQ(Shared().SchoolName, QStringLiteral("Restored School"));
        // Chand, added after the restore, must survive both starts together with the restored
        // rows, listed in vno order.
        EXPECT_EQ(DbConnection().scalar(QStringLiteral("SELECT group_concat(name) FROM school "
                                                       "ORDER BY vno")),
                  QStringLiteral("Ali,Bina,Chand"));
        CloseDatabase();
    }
    // Checked after the second start, which must have removed the copy kept from before the
    // restore.
    EXPECT_FALSE(QFile::exists(DatabaseBeforeRestore())) << "forgotten at the second start";
}
