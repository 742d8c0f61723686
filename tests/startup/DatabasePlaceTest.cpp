// Where main.mdb is and what lies beside it: a main.mdb that is a link to the
// school's file elsewhere stays a link, and one that leads nowhere is told,
// never replaced by a new database; a second name of main.mdb is no kept
// copy; copies that interrupted compactions kept outlive a restore, which
// may leave them the only place of the school's newer work.  Each start
// runs in a process of its own.
#include "CraftedPages.h"
#include "EveryRow.h"
#include "ScriptedServices.h"
#include "TempProgramFolder.h"
#include "TestFiles.h"
#include "app/Startup.h"
#include "core/ProgramFolder.h"
#include "db/Compaction.h"
#include "db/Database.h"
#include "db/LeftoverFiles.h"
#include "setup/BackupRestore.h"
#include "setup/Huffman.h"
#include "storage/FileRefusals.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace qm;

namespace {

// A child that hangs is ended by this alarm, which fails its case.
constexpr unsigned kChildSeconds = 120;

bool startsSilently() {
    test::messages().clear();
    const bool started = RunStartupSteps([](const QString&) {});
    CloseDatabase();
    return started && test::messages().texts().isEmpty();
}

void addBanks(int count) {
    DbConnection().exec(QStringLiteral("INSERT INTO Bank (bank_name, address) SELECT 'Bank ' || "
                                       "n, hex(randomblob(500)) FROM (WITH RECURSIVE c(n) AS "
                                       "(SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < %1) "
                                       "SELECT n FROM c)")
                            .arg(count));
    DbConnection().exec(QStringLiteral("DELETE FROM Bank WHERE id % 3 = 0"));
}

// The text of the link at `path`, empty when it is no link.
QString linkText(const QString& path) {
    QByteArray text(4096, '\0');
    const ssize_t size =
        ::readlink(QFile::encodeName(path).constData(), text.data(), size_t(text.size()));
    return size < 0 ? QString() : QFile::decodeName(text.left(size));
}

QStringList namesIn(const QString& folder, const QString& pattern) {
    return QDir(folder).entryList({pattern}, QDir::Files | QDir::System | QDir::Hidden);
}

} // namespace

// main.mdb a link to the school's file, in another folder or beside it by
// another name: the start compacts that file where it is (a new file in its
// place, every row kept), the link stays as it was, and nothing of the
// compaction is left in either folder.  The next start does the same.
TEST(DatabaseLink, ALinkedMainIsCompactedWhereItsFileIsAndStaysALink) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* name;
        bool elsewhere; // in a folder of its own, by an absolute link
    };
    const Case cases[] = {{"a file in another folder", true},
                          {"a file beside it, by a relative link", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(
            {
                alarm(kChildSeconds);
                test::TempProgramFolder folder;
                addBanks(800);
                CloseDatabase();
                // Another folder: inside the program's, which the test removes as it ends.
                QDir(folder.path()).mkdir(QStringLiteral("elsewhere"));
                const QString file = c.elsewhere
                                         ? folder.file(QStringLiteral("elsewhere/school.mdb"))
                                         : folder.file(QStringLiteral("school-2026.mdb"));
                const QString text = c.elsewhere ? file : QStringLiteral("school-2026.mdb");
                const QString database = ProgramFolder::database();
                const QStringList rows = test::EveryRow(database);
                if (!QFile::copy(database, file) || !QFile::remove(database) ||
                    ::symlink(QFile::encodeName(text).constData(),
                              QFile::encodeName(database).constData()) != 0)
                    folder.exitProcess(10);
                // What a run stopped on its way left beside the file: the
                // file's own temporary copy and those of the files written there.
                const QString place = QFileInfo(file).absolutePath();
                for (const QString& left : {QFileInfo(file).fileName() + QStringLiteral(".Ab12Cd"),
                                            QStringLiteral("main_before_restore.mdb.Xy34Ef"),
                                            QStringLiteral("ComTemp.mdb.Qw56Er")})
                    test::writeFile(QDir(place).filePath(left), "left by a stopped run");
                for (int start = 1; start <= 2; ++start) {
                    const ino_t inode = test::statOf(file).st_ino;
                    const off_t size = test::statOf(file).st_size;
                    if (!startsSilently())
                        folder.exitProcess(start);
                    if (linkText(database) != text)
                        folder.exitProcess(3); // still the same link
                    if (test::statOf(file).st_ino == inode ||
                        (start == 1 && test::statOf(file).st_size >= size))
                        folder.exitProcess(4); // the file compacted where it is
                    if (test::EveryRow(file) != rows)
                        folder.exitProcess(5);
                    for (const QString& place : {folder.path(), QFileInfo(file).absolutePath()}) {
                        if (!namesIn(place, QStringLiteral("ComTemp*")).isEmpty() ||
                            !namesIn(place, QStringLiteral("*.mdb.*")).isEmpty())
                            folder.exitProcess(6);
                    }
                }
                folder.exitProcess(0);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

// A main.mdb that links to no file (a disk not connected, a file moved), or
// round in a circle: the start says where it leads and ends; the link stays,
// and no new database is made at either end of it.
TEST(DatabaseLink, ALinkThatLeadsNowhereIsToldAndNoDatabaseIsMadeInItsPlace) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* name;
        const char* text;  // the link's text, %1 the program folder
        const char* where; // where the message says it leads, %1 the program folder
        bool loop;
    };
    const Case cases[] = {
        {"a file not there", "%1/moved/school.mdb", "%1/moved/school.mdb", false},
        {"a disk not connected", "/media/quillmere-absent-disk/school.mdb",
         "/media/quillmere-absent-disk/school.mdb", false},
        {"a circle of links", "other.mdb", "%1/other.mdb", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(
            {
                alarm(kChildSeconds);
                test::TempProgramFolder folder;
                CloseDatabase();
                const QString database = ProgramFolder::database();
                QDir(folder.path()).mkdir(QStringLiteral("moved"));
                const QString text = QString::fromUtf8(c.text).arg(folder.path());
                QFile::remove(database);
                if (::symlink(QFile::encodeName(text).constData(),
                              QFile::encodeName(database).constData()) != 0)
                    folder.exitProcess(10);
                if (c.loop &&
                    ::symlink(
                        "main.mdb",
                        QFile::encodeName(folder.file(QStringLiteral("other.mdb"))).constData()) !=
                        0)
                    folder.exitProcess(11);
                const QString where = QString::fromUtf8(c.where).arg(folder.path());
                const QString expected =
                    (c.loop ? QStringLiteral("The database main.mdb is a link that leads round "
                                             "in a circle of links, through \"%1\".\r\nMake the "
                                             "links lead to the school's database file, then "
                                             "start the program again.")
                            : QStringLiteral("The database main.mdb is a link to \"%1\", which "
                                             "does not exist.\r\nIf the school's database is on "
                                             "a disk or a shared folder that is not connected "
                                             "now, connect it and start the program again."))
                        .arg(QDir::toNativeSeparators(where)) +
                    QStringLiteral(" The program makes no new database in the place of a link.");
                test::messages().clear();
                const bool started = RunStartupSteps([](const QString&) {});
                CloseDatabase();
                const QStringList shown = test::messages().texts();
                std::fprintf(stderr, "%s\n", qPrintable(shown.join(u'|')));
                if (started || shown != QStringList{expected})
                    folder.exitProcess(1);
                if (linkText(database) != text)
                    folder.exitProcess(2);
                if (!c.loop && QFileInfo::exists(text))
                    folder.exitProcess(3);
                if (!namesIn(folder.path(), QStringLiteral("*-*.mdb*")).isEmpty())
                    folder.exitProcess(4); // nothing set aside for a missing main.mdb
                folder.exitProcess(0);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

// A start stopped while it put a compacted copy in place of the file main.mdb
// links to, where the disk links no file: the file's name is free, and beside
// it lie the checked copy or the file as it was set aside.  The next start
// finds the school there by itself; the link stays as it was.
TEST(DatabaseLink, ALinkedFileAStoppedStartSetAsideIsFoundAgain) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* name;
        const char* leftAs; // the name the school's file was left under, beside its own
    };
    const Case cases[] = {
        {"the checked copy, not yet renamed", "ComTemp.mdb"},
        {"the file as it was, set aside", "ComTemp-main-as-it-was-20260301-101500.mdb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(
            {
                alarm(kChildSeconds);
                test::TempProgramFolder folder;
                addBanks(100);
                CloseDatabase();
                QDir(folder.path()).mkdir(QStringLiteral("store"));
                const QString database = ProgramFolder::database();
                const QString file = folder.file(QStringLiteral("store/school.mdb"));
                const QStringList rows = test::EveryRow(database);
                const QString left =
                    folder.file(QStringLiteral("store/") + QString::fromUtf8(c.leftAs));
                if (!QFile::rename(database, left) ||
                    ::symlink("store/school.mdb", QFile::encodeName(database).constData()) != 0)
                    folder.exitProcess(10);
                if (!startsSilently())
                    folder.exitProcess(1);
                if (linkText(database) != QStringLiteral("store/school.mdb"))
                    folder.exitProcess(2);
                if (test::EveryRow(file) != rows)
                    folder.exitProcess(3);
                if (!namesIn(folder.file(QStringLiteral("store")), QStringLiteral("ComTemp*"))
                         .isEmpty())
                    folder.exitProcess(4);
                folder.exitProcess(0);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

// A folder that refuses the compaction's copy is named in what the start says:
// the program's, or where main.mdb links to a file in another folder, that one.
TEST(DatabaseLink, AFolderThatRefusesTheCopyIsNamed) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "linked" : "main.mdb itself");
        EXPECT_EXIT(
            {
                alarm(kChildSeconds);
                test::TempProgramFolder folder;
                CloseDatabase();
                QDir(folder.path()).mkdir(QStringLiteral("store"));
                const QString database = ProgramFolder::database();
                if (linked &&
                    (!QFile::rename(database, folder.file(QStringLiteral("store/a.mdb"))) ||
                     ::symlink("store/a.mdb", QFile::encodeName(database).constData()) != 0))
                    folder.exitProcess(10);
                // Both ways of making the copy refused, as a folder refuses a new file.
                SetCompactionFault([](CompactionStep step, const QString&) {
                    if (step == CompactionStep::LoadEngine || step == CompactionStep::Export)
                        throw DbError(DbError::FileError, QStringLiteral("Permission denied"));
                });
                test::messages().clear();
                const bool started = RunStartupSteps([](const QString&) {});
                CloseDatabase();
                const QString advice =
                    linked
                        ? QStringLiteral(" The folder \"%1\", which holds the file main.mdb "
                                         "links to, or the program's folder is gone or cannot "
                                         "be written to: check that both are there and that "
                                         "you may write in them, then try again.")
                              .arg(QDir::toNativeSeparators(folder.file(QStringLiteral("store"))))
                        : QStringLiteral(" The program's folder is gone or cannot be written "
                                         "to: check that it is there and that you may write "
                                         "in it, then try again.");
                const QStringList shown = test::messages().texts();
                std::fprintf(stderr, "%s\n", qPrintable(shown.join(u'|')));
                if (!started || shown.size() != 1 ||
                    !shown[0].endsWith(advice +
                                       QStringLiteral("\r\nThe program starts with the database "
                                                      "as it was.")))
                    folder.exitProcess(1);
                folder.exitProcess(0);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

// A start stopped right after it linked main.mdb aside leaves a second name
// of main.mdb under a kept copy's: it keeps nothing main.mdb lacks and
// follows its every write.  It is never offered as a copy that may hold newer
// work, and the next start removes it.
TEST(KeptCopies, ASecondNameOfMainIsNoCopy) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            alarm(kChildSeconds);
            test::TempProgramFolder folder;
            addBanks(100);
            CloseDatabase();
            const QString database = ProgramFolder::database();
            const QString secondName =
                folder.file(QStringLiteral("ComTemp-kept-20260101-0900.mdb"));
            const QString realCopy = folder.file(QStringLiteral("ComTemp-kept-20251231-1700.mdb"));
            if (::link(QFile::encodeName(database).constData(),
                       QFile::encodeName(secondName).constData()) != 0 ||
                !QFile::copy(database, realCopy))
                folder.exitProcess(10);
            const QString how = QStringLiteral("Restore Database in the Tools menu.");
            const QString advice = RestoreAdvice(database, QStringLiteral(" "), how);
            if (advice.contains(QStringLiteral("ComTemp-kept-20260101")) ||
                !advice.contains(QStringLiteral("as \"%1\": it may hold work newer")
                                     .arg(QDir::toNativeSeparators(realCopy))))
                folder.exitProcess(1);
            QFile::remove(realCopy);
            if (RestoreAdvice(database, QStringLiteral(" "), how) !=
                QStringLiteral(" Restore the latest backup: ") + how)
                folder.exitProcess(2);
            // Damaged, main.mdb is refused with no copy to offer.
            test::damagePage(database, 2);
            test::messages().clear();
            const bool started = RunStartupSteps([](const QString&) {});
            CloseDatabase();
            const QStringList shown = test::messages().texts();
            if (started || shown.size() != 1 ||
                !shown[0].startsWith(DamagedPageMessage(database, 2) +
                                     QStringLiteral("\r\nRestore the latest backup: ")) ||
                QFile::exists(secondName))
                folder.exitProcess(3);
            folder.exitProcess(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// A kept copy beside main.mdb, then a restore from the menu: the restored
// file holds none of the copy's work, so the copy is set aside for good and
// the restore names it; no start after it removes it.
TEST(KeptCopies, ACopyKeptBeforeARestoreOutlivesTheStartsAfterIt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            alarm(kChildSeconds);
            test::TempProgramFolder folder;
            QTemporaryDir backups;
            clsHuffman coder;
            MakeBackup(coder, backups.path());
            const QString backup = BackupFileName(backups.path(), QDate::currentDate());
            addBanks(50); // work since the backup
            CloseDatabase();
            const QString kept = folder.file(QStringLiteral("ComTemp-kept-20260301-101500.mdb"));
            if (!QFile::copy(ProgramFolder::database(), kept))
                folder.exitProcess(10);
            const QByteArray newer = test::readFile(kept);
            OpenDatabase();
            test::messages().clear();
            if (!RestoreDatabase(coder, backup))
                folder.exitProcess(1);
            CloseDatabase();
            const QStringList forGood =
                namesIn(folder.path(), KeptBeforeRestoreStem() + QStringLiteral("-*.mdb"));
            if (forGood.size() != 1 || QFile::exists(kept))
                folder.exitProcess(2);
            const QString now = folder.file(forGood.first());
            const QStringList expected{
                QStringLiteral("A copy of the database that an interrupted compaction kept lies "
                               "beside it, now as \"%1\": it may hold work newer than the backup "
                               "just restored. The program never removes it. To start with it, "
                               "move main.mdb out of the program's folder and name the copy "
                               "main.mdb; the program checks it as it checks main.mdb.")
                    .arg(QDir::toNativeSeparators(now))};
            std::fprintf(stderr, "%s\n", qPrintable(test::messages().texts().join(u'|')));
            if (test::messages().texts() != expected)
                folder.exitProcess(3);
            for (int start = 1; start <= 2; ++start) {
                if (!startsSilently())
                    folder.exitProcess(4);
                if (test::readFile(now) != newer)
                    folder.exitProcess(5);
            }
            folder.exitProcess(0);
        },
        ::testing::ExitedWithCode(0), "");
}
