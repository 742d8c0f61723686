/*
 * Tests the compaction of the encrypted database into a fresh copy, both CompactAndRepair on the
 * program's open database and CompactDatabase from a closed file to a named target. Two ways are
 * exercised, chosen through SetFastCompaction: the second engine (the system's SQLite) and the
 * encrypted engine's export, with the first expected to fall back to the second once on failure.
 * SetCompactionFault and SetCopyPageFault install process-wide hooks, called at named steps and
 * for each page written, which let tests watch the steps, spoil the copy or raise errors. The
 * scope classes below give the previous hook or setting back on destruction, so each case leaves
 * that global state as it found it. The checks throughout are that the source's bytes stay the
 * same, no file named like the copy is left over, every row survives and every page proves under
 * the key.
 */
#include "db/Compaction.h"

#include "EveryRow.h"
#include "FileSizeLimit.h"
#include "PinnedCores.h"
#include "ProvedPages.h"
#include "TempProgramFolder.h"
#include "TestFiles.h"
#include "core/DbError.h"
#include "core/Failures.h"
#include "core/FileReplace.h"
#include "core/Log.h"
#include "core/ProgramFolder.h"
#include "db/Database.h"
#include "db/LeftoverFiles.h"
#include "db/RowSet.h"
#include "storage/BTreePage.h"
#include "storage/DecryptedPages.h"
#include "storage/FileCipher.h"
#include "storage/FirstPage.h"
#include "storage/SecondEngine.h"
#include "storage/StoredFile.h"
#include "storage/TableTree.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <algorithm>
#include <cstdio>
#include <dlfcn.h>
#include <functional>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sqlite3.h>
#include <stdexcept>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

using namespace qm;

namespace {

// Records each refresh switch in order. Tests expect false then true around a compaction that
// reopens, and only false when reopening fails.
class RecordingDashboard final : public DashboardControl {
public:
    void setRefreshEnabled(bool enabled) override { calls.append(enabled); }
    QList<bool> calls;
};

// SHA-256 of the whole file. A file that cannot be opened gives an empty digest, so two missing
// files would compare equal.
QByteArray digest(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// ASSERT_TRUE in a void helper only returns from the helper; the calling test goes on with the
// file unwritten.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Every file name in the folder that contains "copy", which takes in the target copy.mdb and any
// name built from it, so an empty list means neither the copy nor its temporary files remain.
QStringList leftovers(const QString& folder) {
    return QDir(folder).entryList(QDir::Files).filter(QStringLiteral("copy"));
}

class CompactionTest : public ::testing::Test {
protected:
    // Fills Bank with 50 rows carrying 500 characters each in field 7, then deletes all but ids 1
    // to 3. This leaves freed pages for compaction to reclaim, and 3 rows as the count every test
    // checks afterwards.
    void SetUp() override {
        SetDashboard(&dashboard);
        Connection& db = DbConnection();
        db.exec(
            QStringLiteral("UPDATE basic SET SchoolName = 'Hill School', CurrentSession = '2009'"));
        RowSet banks = RowSet::openTable(db, QStringLiteral("Bank"));
        for (int i = 0; i < 50; ++i) {
            banks.addNew();
            banks.setField(1, QStringLiteral("Bank %1").arg(i));
            banks.setField(7, QString(500, QLatin1Char('x'))); // room for compaction to reclaim
            banks.update();
        }
        db.exec(QStringLiteral("DELETE FROM Bank WHERE id > 3"));
    }
    // Clears the global dashboard so it does not keep pointing at this fixture's member once the
    // fixture is destroyed.
    void TearDown() override { SetDashboard(nullptr); }

    qint64 banks() {
        return DbConnection().scalar(QStringLiteral("SELECT count(*) FROM Bank")).toLongLong();
    }

    test::TempProgramFolder folder;
    RecordingDashboard dashboard;
};

} // namespace

// SchoolName is cleared first, so finding it again after compaction proves the shared values were
// reloaded from the database.
TEST_F(CompactionTest, ReplacesTheDatabaseWithACompactedCopyAndReopens) {
    const qint64 before = QFile(ProgramFolder::database()).size();
    Shared().SchoolName.clear();
    CompactAndRepair();

    EXPECT_TRUE(DbConnection().isOpen());
    // The file shrinks because the pages freed in SetUp are not carried into the copy.
    EXPECT_LT(QFile(ProgramFolder::database()).size(), before);
    EXPECT_FALSE(QFile::exists(ProgramFolder::compactionTarget()));
    EXPECT_EQ(banks(), 3);
    EXPECT_EQ(Shared().SchoolName, QStringLiteral("Hill School")) << "shared values reloaded";
    EXPECT_EQ(dashboard.calls, (QList<bool>{false, true}));

    RowSet view = RowSet::openQuery(DbConnection(), QStringLiteral("Select * from totals"));
    EXPECT_EQ(view.fieldCount(), 5) << "the view survives";
    RowSet bank = RowSet::openTable(DbConnection(), QStringLiteral("Bank"));
    bank.addNew();
    bank.setField(1, QStringLiteral("New"));
    bank.update();
    // The 50 rows added in SetUp took ids 1 to 50, so the next id is 51, not 4: the autonumber
    // counter survives compaction even though only ids up to 3 remain.
    EXPECT_EQ(bank.whole(0), 51) << "automatic numbers go on from the highest ever assigned";
}

// A target left over from an earlier run makes this compaction fail without a throw. The database
// must keep its digest, the leftover is removed and the connection reopens, so the next call can
// succeed.
TEST_F(CompactionTest, ALeftoverTargetFailsOnceAndIsCleared) {
    CloseDatabase();
    const QByteArray original = digest(ProgramFolder::database());
    writeFile(ProgramFolder::compactionTarget(), "half-written copy");

    CompactAndRepair();
    EXPECT_EQ(digest(ProgramFolder::database()), original) << "the database stays untouched";
    EXPECT_FALSE(QFile::exists(ProgramFolder::compactionTarget()));
    EXPECT_TRUE(DbConnection().isOpen());
    EXPECT_EQ(banks(), 3);

    CompactAndRepair();
    EXPECT_NE(digest(ProgramFolder::database()), original) << "the next compaction succeeds";
    EXPECT_EQ(banks(), 3);
}

// A source with no write permission is still compacted. The file put in its place is writable by
// its owner, as the insert at the end proves.
TEST_F(CompactionTest, SucceedsOnAReadOnlyDatabase) {
    CloseDatabase();
    QFile::setPermissions(ProgramFolder::database(), QFile::ReadOwner | QFile::ReadGroup);
    CompactAndRepair();
    EXPECT_TRUE(QFile::permissions(ProgramFolder::database()) & QFile::WriteOwner);
    EXPECT_EQ(banks(), 3);
    DbConnection().exec(QStringLiteral("INSERT INTO lClass (lLevel) VALUES ('One')"));
}

// With the database gone and a target present, the target is treated as a finished copy and moved
// into place.
TEST_F(CompactionTest, RecoversWhenStoppedAfterTheCopyWasComplete) {
    CloseDatabase();
    ASSERT_TRUE(QFile::rename(ProgramFolder::database(), ProgramFolder::compactionTarget()));
    CompactAndRepair();
    EXPECT_TRUE(QFile::exists(ProgramFolder::database()));
    EXPECT_FALSE(QFile::exists(ProgramFolder::compactionTarget()));
    EXPECT_EQ(banks(), 3);
}

// A target that is not a valid database is not moved into place. Reopening then throws for the
// missing database, the connection stays closed, and refresh is never switched back on.
TEST_F(CompactionTest, NothingIsRecoveredFromADamagedCopy) {
    CloseDatabase();
    QFile::remove(ProgramFolder::database());
    writeFile(ProgramFolder::compactionTarget(), QByteArray(8192, 'z'));
    EXPECT_THROW(CompactAndRepair(), DbError) << "reopening reports the missing database";
    EXPECT_FALSE(QFile::exists(ProgramFolder::database()));
    EXPECT_FALSE(DbConnection().isOpen());
    EXPECT_EQ(dashboard.calls, (QList<bool>{false})) << "no refresh on a closed connection";
}

// CompactDatabase refuses while the fixture's connection holds the source open, and refuses a
// target that already exists. In the first case no target is created. A finished copy does not
// count as complete under another key.
TEST_F(CompactionTest, RefusesAnOpenSourceOrAnExistingTarget) {
    const QString target = folder.file(QStringLiteral("copy.mdb"));
    EXPECT_THROW(CompactDatabase(ProgramFolder::database(), target, DatabaseKey()), DbError);
    EXPECT_FALSE(QFile::exists(target));

    CloseDatabase();
    writeFile(target, "already here");
    EXPECT_THROW(CompactDatabase(ProgramFolder::database(), target, DatabaseKey()), DbError);
    QFile::remove(target);

    CompactDatabase(ProgramFolder::database(), target, DatabaseKey());
    EXPECT_TRUE(IsCompleteDatabase(target, DatabaseKey()));
    EXPECT_FALSE(IsCompleteDatabase(target, QStringLiteral("another key")));
}

// 2000 rows of 8000 hex characters each (4000 random bytes in hex) make a copy long enough to
// report between its ends. Reports start at 0, end at 100, never go down and include a value
// strictly between.
TEST_F(CompactionTest, ReportsItsProgressAndStopsWhenTheDisplayFails) {
    // Enough pages that the copy takes a while and reports on its way.
    DbConnection().exec(QStringLiteral(
        "INSERT INTO Bank (bank_name, address) SELECT 'Filler', hex(randomblob(4000)) FROM "
        "(WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < 2000) "
        "SELECT n FROM c)"));
    CloseDatabase();
    const QString target = folder.file(QStringLiteral("copy.mdb"));
    const QByteArray before = digest(ProgramFolder::database());
    QList<int> seen;
    CompactDatabase(ProgramFolder::database(), target, DatabaseKey(),
                    [&](int percent) { seen.append(percent); });
    ASSERT_GE(seen.size(), 2);
    EXPECT_EQ(seen.first(), 0);
    EXPECT_EQ(seen.last(), 100);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](int p) { return p > 0 && p < 100; }))
        << "the copy reports on its way, not only at its ends";
    EXPECT_TRUE(IsCompleteDatabase(target, DatabaseKey()));
    QFile::remove(target);

    // A display that fails stops the copy, not the program: no copy is left.
    try {
        // Throwing only above 0 lets the first report pass, so the copy is stopped part-way. The
        // throw must come back as a DbError with a fixed message, with no target left and the
        // source unchanged.
        CompactDatabase(ProgramFolder::database(), target, DatabaseKey(), [&](int percent) {
            if (percent > 0)
                throw std::runtime_error("display gone");
        });
        ADD_FAILURE() << "the failed display must stop the compaction";
    } catch (const DbError& error) {
        EXPECT_EQ(error.message(),
                  QStringLiteral("The compaction was stopped by its progress display."));
    }
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_EQ(digest(ProgramFolder::database()), before);
}

namespace {

// Both ways of compacting; the second engine's needs the system's SQLite,
// which the build's dependencies install.
struct Way {
    const char* name;
    // True selects the second engine's way, false the export.
    bool fast;
};
const Way kWays[] = {{"by the second engine", true}, {"by the encrypted engine's export", false}};

// Installs a step hook for its lifetime and gives back the one SetCompactionFault returned, so
// nested scopes unwind in order.
class FaultScope {
public:
    explicit FaultScope(CompactionFault fault) : m_before(SetCompactionFault(std::move(fault))) {}
    ~FaultScope() { SetCompactionFault(std::move(m_before)); }

private:
    CompactionFault m_before;
};

// Sets the way for its lifetime and restores the previous choice that SetFastCompaction returned.
class WaySetting {
public:
    explicit WaySetting(bool fast) : m_before(SetFastCompaction(fast)) {}
    ~WaySetting() { SetFastCompaction(m_before); }

private:
    bool m_before;
};

// Rows spread over pages, some freed, some values null or binary.
void fillAndThin() {
    // Adds 400 rows. Every seventh address is NULL (57 of them) and the rest hold 3000 hex
    // characters of random bytes.
    DbConnection().exec(QStringLiteral(
        "INSERT INTO Bank (bank_name, address) SELECT 'Filler ' || n, CASE WHEN n % 7 = 0 "
        "THEN NULL ELSE hex(randomblob(1500)) END FROM (WITH RECURSIVE c(n) AS (SELECT 1 "
        "UNION ALL SELECT n + 1 FROM c WHERE n < 400) SELECT n FROM c)"));
    // Deleting about a third of the rows frees pages scattered through the file.
    DbConnection().exec(QStringLiteral("DELETE FROM Bank WHERE id % 3 = 0"));
}

} // namespace

// Runs both ways on both page sizes and checks the copy as a whole: page size, integrity, an empty
// free list, every page proved by the key, the same rows, the same salt and no plaintext.
TEST_F(CompactionTest, EitherWayCopiesEveryRowIntoWholeProvedPages) {
    ASSERT_NE(SecondEngine::get(), nullptr) << "the system's SQLite library is missing";
    fillAndThin();
    CloseDatabase();
    const QString source = ProgramFolder::database();
    {
        Connection db;
        db.open(source, DatabaseKey());
        // The source must have free pages, or a free list of 0 in the copy would prove nothing.
        ASSERT_GT(db.scalar(QStringLiteral("PRAGMA freelist_count")).toInt(), 0);
    }
    // The second pass rewrites the source with the legacy page size. Its copy must still come out
    // at kPageSize.
    for (const int pageSize : {Connection::kPageSize, Connection::kLegacyPageSize}) {
        if (pageSize != Connection::kPageSize) {
            // An older file's pages, as the encrypted engine writes them.
            const QString resized = source + QStringLiteral(".resized");
            Connection db;
            db.open(source, DatabaseKey(), true);
            db.exec(QStringLiteral("ATTACH DATABASE ? AS resized KEY ?"), {resized, DatabaseKey()});
            db.exec(QStringLiteral("PRAGMA resized.cipher_page_size = %1").arg(pageSize));
            db.scalar(QStringLiteral("SELECT sqlcipher_export('resized')"));
            db.exec(QStringLiteral("DETACH DATABASE resized"));
            db.close();
            replaceFile(resized, source);
        }
        const QStringList rows = test::EveryRow(source);
        const QByteArray before = digest(source);
        // The salt is the first kSaltSize bytes of the file. The copy must start with the same
        // bytes.
        const QByteArray salt = test::readFile(source).left(FileCipher::kSaltSize);
        for (const Way& way : kWays) {
            SCOPED_TRACE(testing::Message() << way.name << ", pages of " << pageSize);
            const WaySetting setting(way.fast);
            const QString target = folder.file(QStringLiteral("copy.mdb"));
            bool exported = false;
            QString checked;
            bool targetAtCheck = true;
            // Notes whether the Export step ever ran. At CheckCopy it also records the name of the
            // file being checked and whether the target already existed at that moment.
            const FaultScope watch([&](CompactionStep step, const QString& copy) {
                exported = exported || step == CompactionStep::Export;
                if (step == CompactionStep::CheckCopy) {
                    checked = QFileInfo(copy).fileName();
                    targetAtCheck = QFile::exists(target);
                }
            });
            CompactDatabase(source, target, DatabaseKey());
            // The second engine's way must never reach Export when nothing fails; the export's way
            // must always reach it.
            EXPECT_EQ(exported, !way.fast) << "the second engine's way does not fall back";
            // Named only once proved: stopped before, it leaves no copy.mdb
            // to be taken for one.
            EXPECT_FALSE(targetAtCheck);
            // The checked file has a temporary name that IsTemporaryFileOf ties to copy.mdb, not
            // the target's own name.
            EXPECT_TRUE(IsTemporaryFileOf(checked, {QStringLiteral("copy.mdb")}))
                << checked.toStdString();

            EXPECT_EQ(digest(source), before) << "the source is only read";
            EXPECT_EQ(test::readFile(target).left(FileCipher::kSaltSize), salt)
                << "the copy keeps the salt, so its key is not derived again";
            {
                Connection copy;
                copy.open(target, DatabaseKey());
                EXPECT_EQ(copy.pageSize(), Connection::kPageSize);
                EXPECT_EQ(copy.scalar(QStringLiteral("PRAGMA integrity_check")).toString(),
                          QStringLiteral("ok"));
                EXPECT_EQ(copy.scalar(QStringLiteral("PRAGMA freelist_count")).toInt(), 0);
            }
            // Every page must authenticate under a cipher built from the key, the source's salt
            // and the current page size.
            EXPECT_TRUE(
                test::UnprovedPages(target, FileCipher(DatabaseKey(), salt, Connection::kPageSize))
                    .empty());
            EXPECT_EQ(test::EveryRow(target), rows);
            EXPECT_FALSE(test::readFile(target).contains("Filler 1")) << "no plaintext on disk";
            // After success only the target itself remains among the files named like the copy.
            EXPECT_TRUE(leftovers(folder.path()) == QStringList{QStringLiteral("copy.mdb")});
            QFile::remove(target);
        }
    }
}

// For each case and way, the source is written back to its pristine bytes, optionally altered by
// craft, and compaction must then throw a DbError, leave the source's bytes as they were after
// craft and leave no copy or temporary file.
TEST_F(CompactionTest, AFailureEitherWayLeavesTheSourceAndNoCopy) {
    fillAndThin();
    CloseDatabase();
    const QString source = ProgramFolder::database();
    const QString target = folder.file(QStringLiteral("copy.mdb"));
    struct Case {
        const char* name;
        std::function<void()> craft; // changes the source, or the world around it
        std::function<void()> compact;
    };
    const auto compact = [&] { CompactDatabase(source, target, DatabaseKey()); };
    // Returns a compaction whose display throws once it is shown a percent at or above the given
    // one. The percent is captured by value so each case keeps its own threshold.
    const auto stopAt = [&](int percent) {
        return [&, percent] {
            CompactDatabase(source, target, DatabaseKey(), [percent](int shown) {
                if (shown >= percent)
                    throw std::runtime_error("display gone");
            });
        };
    };
    const Case cases[] = {
        {"a page in use that its key does not prove",
         [&] {
             // Page 2, a table's root; a free page would be dropped unread.
             QByteArray bytes = test::readFile(source);
             // Byte 100 of page 2, since pages are numbered from 1 and page 1 begins at offset 0.
             // Flipping one bit makes that page fail its authentication.
             const qsizetype at = Connection::kPageSize + 100;
             bytes[at] = char(bytes[at] ^ 0x20);
             test::writeFile(source, bytes);
         },
         compact},
        {"a trigger the program never makes",
         [&] {
             Connection db;
             db.open(source, DatabaseKey());
             // A trigger the program's schema does not contain must make compaction refuse, per
             // the DbError expected below.
             db.exec(QStringLiteral("CREATE TRIGGER wipe AFTER INSERT ON login BEGIN DELETE FROM "
                                    "school; END"));
         },
         compact},
        {"a disk that fills part-way through the copy",
         {},
         [&] {
             // Caps the size a file may grow to at a quarter of the source's size, so the copy
             // cannot be finished.
             const test::FileSizeLimit full(rlim_t(QFile(source).size() / 4));
             compact();
         }},
        {"a copy in a folder that is not there",
         {},
         [&] {
             // The folder named gone does not exist, so the copy cannot be created at all.
             CompactDatabase(source, folder.file(QStringLiteral("gone/copy.mdb")), DatabaseKey());
         }},
        {"a display that fails at once", {}, stopAt(1)},
        {"a display that fails half-way", {}, stopAt(50)},
        {"a display that fails near the end", {}, stopAt(90)},
    };
    const QByteArray pristine = test::readFile(source);
    for (const Case& c : cases) {
        for (const Way& way : kWays) {
            SCOPED_TRACE(testing::Message() << c.name << ", " << way.name);
            const WaySetting setting(way.fast);
            test::writeFile(source, pristine);
            if (c.craft)
                c.craft();
            const QByteArray before = test::readFile(source);
            EXPECT_THROW(c.compact(), DbError);
            EXPECT_EQ(test::readFile(source), before);
            EXPECT_TRUE(leftovers(folder.path()).isEmpty())
                << leftovers(folder.path()).join(u' ').toStdString();
        }
    }
}

// A disk that fills as the copy is written is told alike on either way, in
// the system's words; the source is as it was and no copy is left.
TEST_F(CompactionTest, AFullDiskIsToldAlikeEitherWay) {
    // With file size capped at a quarter of the source, both ways must throw CompactionFailed with
    // code SQLITE_FULL and the same message, ending in the system's own words. The source must be
    // unchanged and no copy left.
    fillAndThin();
    CloseDatabase();
    const QString source = ProgramFolder::database();
    const QString target = folder.file(QStringLiteral("copy.mdb"));
    const QByteArray before = test::readFile(source);
    for (const Way& way : kWays) {
        SCOPED_TRACE(way.name);
        const WaySetting setting(way.fast);
        QString told;
        int code = 0;
        try {
            const test::FileSizeLimit full(rlim_t(QFile(source).size() / 4));
            CompactDatabase(source, target, DatabaseKey());
        } catch (const CompactionFailed& error) {
            told = error.message();
            code = error.code();
        }
        EXPECT_EQ(code, SQLITE_FULL);
        EXPECT_EQ(told.toStdString(), "The database could not be compacted: the disk has no space "
                                      "for its copy (file too large).");
        EXPECT_EQ(test::readFile(source), before);
        EXPECT_TRUE(leftovers(folder.path()).isEmpty())
            << leftovers(folder.path()).join(u' ').toStdString();
    }
}

// Pinned to one core, as to two, the compaction runs a worker for each and
// one to sync its copy: more would only take turns on them.
TEST(CompactionWorkers, AreAsManyAsTheCoresTheProcessMayRunOnAndOneMore) {
    // For each count that can be pinned, CompactionThreads must give one thread per core and one
    // more, e.g. 3 when pinned to 2. A count that cannot be pinned is skipped, not failed.
    for (const int cores : {1, 2}) {
        SCOPED_TRACE(cores);
        unsigned threads = 0;
        {
            const test::PinnedCores pinned(cores);
            if (!pinned.pinned())
                continue;
            threads = CompactionThreads();
        }
        EXPECT_EQ(threads, unsigned(cores) + 1);
    }
}

// A database whose owner, or whose group, its copy could not be given is
// not compacted: the words name which, and carry no advice about the folder
// or the disk (neither is at fault).  Only root may make such a file and
// take another user's account to compact it, in a process of its own.
TEST(CompactionOwner, AnOwnerOrGroupTheCopyCouldNotKeepIsNamed) {
    // Runs only as root. Each case runs in a child process through EXPECT_EXIT with the threadsafe
    // style, so giving up root there does not touch the test runner. The child exits 3 if setup
    // fails, 4 or 5 if switching user fails, 1 on a wrong result and 0 on success.
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root may give a file an owner and a group of its choosing";
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* name;
        uid_t owner; // the group is root's
        const char* told;
    };
    // As nobody, with supplementary groups cleared, the process can give a copy neither root's
    // account nor root's group. The first case owns the source as root, the second as nobody but
    // in group root, and the message must name the one that could not be kept.
    const Case cases[] = {
        {"another user's database", 0,
         "The database could not be compacted: it belongs to the user account root, which its "
         "compacted copy could not keep."},
        {"the user's own database in a group the user is not in", nobody->pw_uid,
         "The database could not be compacted: it belongs to its group root, which its "
         "compacted copy could not keep."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(
            {
                test::TempProgramFolder folder(false);
                const QString source = ProgramFolder::database();
                const QByteArray path = QFile::encodeName(source);
                const QByteArray folderPath = QFile::encodeName(folder.path());
                if (::chmod(folderPath.constData(), 0777) != 0)
                    folder.exitProcess(3);
                // Its files (the log among them) open to the user taken.
                for (const QString& name : QDir(folder.path()).entryList(QDir::Files)) {
                    // Every file in the folder, the log among them, is opened to all users so the
                    // process can still use them after it becomes nobody.
                    if (::chmod(QFile::encodeName(folder.file(name)).constData(), 0666) != 0)
                        folder.exitProcess(3);
                }
                if (::chown(path.constData(), c.owner, 0) != 0)
                    folder.exitProcess(3);
                // Taken back before the folder is removed.
                if (::setgroups(0, nullptr) != 0 || ::setegid(nobody->pw_gid) != 0 ||
                    ::seteuid(nobody->pw_uid) != 0)
                    folder.exitProcess(4);
                QString told;
                QString logged;
                try {
                    // Runs as nobody. The compaction must fail as CompactionFailed and leave no
                    // copy.mdb.
                    CompactDatabase(source, folder.file(QStringLiteral("copy.mdb")), DatabaseKey());
                } catch (const CompactionFailed& error) {
                    told = error.message();
                    // FailureText must give the caller's text, then "Reason:", then the error's
                    // message unchanged, with no advice added.
                    logged = FailureText(QStringLiteral("Start-up did not compact it."), error);
                }
                if (::seteuid(0) != 0 || ::setegid(0) != 0)
                    folder.exitProcess(5);
                std::fprintf(stderr, "%s\n", qPrintable(logged));
                const bool copyLeft = QFile::exists(folder.file(QStringLiteral("copy.mdb")));
                folder.exitProcess(
                    told == QLatin1String(c.told) &&
                            logged == QStringLiteral("Start-up did not compact it. Reason: %1")
                                          .arg(QLatin1String(c.told)) &&
                            !copyLeft
                        ? 0
                        : 1);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

namespace {

// Flips a byte of a page in use (page 2, a table's root) of a keyed file.
void damagePageTwo(const QString& path) {
    // Byte 200 of page 2, whose lowest bit is flipped so the page no longer proves under the key.
    QByteArray bytes = test::readFile(path);
    const qsizetype at = Connection::kPageSize + 200;
    bytes[at] = char(bytes[at] ^ 0x01);
    test::writeFile(path, bytes);
}

} // namespace

// For each step of the second engine's way and for each kind of failure (its own error, bad_alloc,
// system_error), compaction must not throw. It falls back to the export, which must give every
// row, leave the source's bytes alone and leave only copy.mdb.
TEST_F(CompactionTest, TheSecondEnginesWayFailingAtAnyStepFallsBackOnceToTheExport) {
    ASSERT_NE(SecondEngine::get(), nullptr) << "the system's SQLite library is missing";
    fillAndThin();
    CloseDatabase();
    const QString source = ProgramFolder::database();
    const QStringList rows = test::EveryRow(source);
    const QByteArray before = test::readFile(source);
    const QString target = folder.file(QStringLiteral("copy.mdb"));
    struct Failure {
        const char* name;
        std::function<void()> raise;
    };
    const Failure failures[] = {
        {"an error of its own", [] { throw DbError(DbError::FileError, QStringLiteral("made")); }},
        {"no memory", [] { throw std::bad_alloc(); }},
        {"no thread", [] { throw std::system_error(EAGAIN, std::generic_category()); }},
    };
    const CompactionStep steps[] = {CompactionStep::LoadEngine,    CompactionStep::StartWorkers,
                                    CompactionStep::DecryptSource, CompactionStep::EncryptCopy,
                                    CompactionStep::WriteCopy,     CompactionStep::CheckCopy,
                                    CompactionStep::PutInPlace};
    for (const CompactionStep failing : steps) {
        for (const Failure& failure : failures) {
            SCOPED_TRACE(testing::Message() << "step " << int(failing) << ", " << failure.name);
            bool exported = false;
            const FaultScope fault([&](CompactionStep step, const QString&) {
                // Once Export has been seen the hook stops raising, so the export's own pass
                // through the later steps, such as CheckCopy and PutInPlace, runs unharmed.
                if (step == CompactionStep::Export)
                    exported = true;
                else if (step == failing && !exported)
                    failure.raise();
            });
            EXPECT_NO_THROW(CompactDatabase(source, target, DatabaseKey()));
            EXPECT_TRUE(exported);
            EXPECT_EQ(test::readFile(source), before) << "the source is only read";
            EXPECT_EQ(test::EveryRow(target), rows);
            EXPECT_TRUE(leftovers(folder.path()) == QStringList{QStringLiteral("copy.mdb")})
                << leftovers(folder.path()).join(u' ').toStdString();
            QFile::remove(target);
        }
    }
}

// When both ways fail for a reason that is not the files' (a thread refused,
// a library's own exception), the failure gives no advice about the folder.
TEST_F(CompactionTest, BothWaysFailingForAReasonNotTheFilesIsNotToldAsTheFolders) {
    // The first way fails at LoadEngine and the export fails too. The result must be a
    // CompactionFailed that FileFaultOf maps to FileFault::None, with the general opening words,
    // the source unchanged and no target.
    fillAndThin();
    CloseDatabase();
    const QString source = ProgramFolder::database();
    const QByteArray before = test::readFile(source);
    const QString target = folder.file(QStringLiteral("copy.mdb"));
    const std::function<void()> raises[] = {
        [] { throw std::system_error(EAGAIN, std::generic_category()); },
        [] { throw std::runtime_error("made"); },
    };
    for (const auto& raise : raises) {
        const FaultScope fault([&](CompactionStep step, const QString&) {
            if (step == CompactionStep::LoadEngine || step == CompactionStep::Export)
                raise();
        });
        try {
            CompactDatabase(source, target, DatabaseKey());
            ADD_FAILURE() << "the compaction did not fail";
        } catch (const CompactionFailed& error) {
            EXPECT_EQ(FileFaultOf(error), FileFault::None) << error.message().toStdString();
            EXPECT_TRUE(
                error.message().startsWith(QStringLiteral("The database could not be compacted")))
                << error.message().toStdString();
        }
        EXPECT_EQ(test::readFile(source), before);
        EXPECT_FALSE(QFile::exists(target));
    }
}

// A copy that is not what was written (a page that does not prove, a page
// lost on its way to the disk, the copy changed after it was written, rows
// gone, another user version) is the copy's own failure: it is removed and
// made again by the export, once; where that fails too, the compaction says
// it could not compact, never that the database is damaged.
TEST_F(CompactionTest, ACopyThatFailsItsCheckIsRemovedAndTheExportMakesItOnce) {
    // Spoils the copy at its check. With both false only the first check is spoiled, and the
    // export's copy must keep every row. With both true every check is, and the compaction must
    // fail as CopyRefused, not as damage, leaving nothing behind. Either way the copy is checked
    // exactly twice.
    fillAndThin();
    CloseDatabase();
    const QString source = ProgramFolder::database();
    const QStringList rows = test::EveryRow(source);
    const QByteArray before = test::readFile(source);
    const QString target = folder.file(QStringLiteral("copy.mdb"));
    struct Case {
        const char* name;
        std::function<void(const QString& copy)> spoil; // between its encryption and its check
    };
    const Case cases[] = {
        {"a byte of a page in use flipped", damagePageTwo},
        {"its last page lost on the disk",
         [](const QString& copy) {
             QByteArray bytes = test::readFile(copy);
             // Overwrites the last kPageSize bytes, the copy's last page, with zeros.
             bytes.replace(bytes.size() - Connection::kPageSize, Connection::kPageSize,
                           QByteArray(Connection::kPageSize, '\0'));
             test::writeFile(copy, bytes);
         }},
        {"rows missing",
         [](const QString& copy) {
             Connection db;
             db.open(copy, DatabaseKey());
             db.exec(QStringLiteral("DELETE FROM Bank WHERE id % 2 = 0"));
         }},
        {"the user version changed",
         [](const QString& copy) {
             Connection db;
             db.open(copy, DatabaseKey());
             db.exec(QStringLiteral("PRAGMA user_version = 99"));
         }},
    };
    for (const Case& c : cases) {
        for (const bool both : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.name << (both ? ", both ways" : ", first way"));
            int checks = 0;
            const FaultScope fault([&](CompactionStep step, const QString& copy) {
                // checks++ == 0 is true only on the first call, so without both only the second
                // engine's copy is spoiled.
                if (step == CompactionStep::CheckCopy && (checks++ == 0 || both))
                    c.spoil(copy);
            });
            if (both) {
                try {
                    CompactDatabase(source, target, DatabaseKey());
                    ADD_FAILURE() << "a copy that fails its check must not be kept";
                } catch (const CompactionFailed& error) {
                    EXPECT_EQ(error.code(), DbError::CopyRefused);
                    EXPECT_FALSE(error.isDamage());
                    EXPECT_TRUE(error.message().startsWith(
                        QStringLiteral("The database could not be compacted: the copy did not "
                                       "pass its check")))
                        << error.message().toStdString();
                }
                EXPECT_TRUE(leftovers(folder.path()).isEmpty());
            } else {
                CompactDatabase(source, target, DatabaseKey());
                EXPECT_EQ(test::EveryRow(target), rows);
                QFile::remove(target);
            }
            EXPECT_EQ(checks, 2) << "checked once each way";
            EXPECT_EQ(test::readFile(source), before);
        }
    }
}

// Both values live in the database header and must be carried into the copy by either way.
TEST_F(CompactionTest, EitherWayKeepsTheUserVersionAndTheApplicationId) {
    DbConnection().exec(QStringLiteral("PRAGMA user_version = 41"));
    DbConnection().exec(QStringLiteral("PRAGMA application_id = 1364350288"));
    CloseDatabase();
    for (const Way& way : kWays) {
        SCOPED_TRACE(way.name);
        const WaySetting setting(way.fast);
        const QString target = folder.file(QStringLiteral("copy.mdb"));
        CompactDatabase(ProgramFolder::database(), target, DatabaseKey());
        Connection copy;
        copy.open(target, DatabaseKey());
        EXPECT_EQ(copy.scalar(QStringLiteral("PRAGMA user_version")).toInt(), 41);
        EXPECT_EQ(copy.scalar(QStringLiteral("PRAGMA application_id")).toLongLong(), 1364350288);
        copy.close();
        QFile::remove(target);
    }
}

// In a process of its own, where the library is loaded first by another
// part of the program (as a plugin would): the second engine stays away and
// the export compacts.
TEST(CompactionLibrary, ASystemLibraryLoadedByAnotherIsLeftAloneAndTheExportCompacts) {
    // In a child process that has loaded libsqlite3.so.0 itself with RTLD_LOCAL, SecondEngine::get
    // must give null with a reason containing "already". Compaction must then reach Export and
    // produce a complete copy. A failed dlopen exits 3, which fails the expectation of 0.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            void* other = dlopen("libsqlite3.so.0", RTLD_NOW | RTLD_LOCAL);
            if (!other)
                test::ExitChildProcess(3);
            test::TempProgramFolder folder(false);
            const bool refused = SecondEngine::get() == nullptr &&
                                 SecondEngine::unavailable().contains(QStringLiteral("already"));
            bool exported = false;
            SetCompactionFault([&](CompactionStep step, const QString&) {
                exported = exported || step == CompactionStep::Export;
            });
            const QString target = folder.file(QStringLiteral("copy.mdb"));
            CompactDatabase(ProgramFolder::database(), target, DatabaseKey());
            folder.exitProcess(
                refused && exported && IsCompleteDatabase(target, DatabaseKey()) ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

namespace {

// Installs a per-page hook for its lifetime and gives back the previous one that SetCopyPageFault
// returned.
class PageFaultScope {
public:
    explicit PageFaultScope(CopyPageFault fault) : m_before(SetCopyPageFault(std::move(fault))) {}
    ~PageFaultScope() { SetCopyPageFault(std::move(m_before)); }

private:
    CopyPageFault m_before;
};

// Pages of a compacted copy by what they hold.
struct CopyPages {
    std::uint32_t tableLeaf = 0;    // a leaf of the banks' table
    std::uint32_t lastOverflow = 0; // the last page of a picture's overflow chain
    std::uint32_t last = 0;         // the file's last page
};

// Looks up the root pages of Bank and rpt through a keyed connection, then reads the file's
// decrypted pages directly. tableLeaf is the first child of Bank's root and stays 0 if that root
// cannot be read as an interior page. last is the page count.
CopyPages pagesOf(const QString& path) {
    CopyPages found;
    std::uint32_t bankRoot = 0;
    std::uint32_t pictureRoot = 0;
    {
        Connection db;
        db.open(path, DatabaseKey());
        bankRoot = db.scalar(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = "
                                            "'Bank'"))
                       .toUInt();
        pictureRoot = db.scalar(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = "
                                               "'rpt'"))
                          .toUInt();
    }
    const FirstPage first = CheckFirstPage(path, DatabaseKey());
    DecryptedPages pages(path, *first.cipher);
    const StoredFile& layout = pages.layout();
    found.last = std::uint32_t(layout.pages);
    std::vector<std::uint32_t> children;
    if (const unsigned char* root = pages.page(bankRoot);
        root && InteriorPageChildren(bankRoot, root, layout.usableSize, layout.pages, children))
        found.tableLeaf = children.front();
    TableTree tree(pages, layout.pages, layout.usableSize);
    std::uint32_t overflow = 0;
    // Walks rpt's rows until one spills into overflow pages. Returning false stops the walk at
    // that row.
    tree.forEachRow(pictureRoot, [&](const TableTree::Row& row) {
        overflow = row.overflow;
        return overflow == 0;
    });
    // Each overflow page begins with the big-endian number of the next page, and 0 ends the chain.
    // The last nonzero number is the chain's last page, and the guard stops after 100 steps on a
    // looping chain.
    for (int guard = 0; overflow != 0 && guard < 100; ++guard) {
        found.lastOverflow = overflow;
        const unsigned char* data = pages.page(overflow);
        overflow = data ? qFromBigEndian<quint32>(data) : 0;
    }
    return found;
}

// The whole log file as text, or empty if it cannot be opened.
QString logText() {
    QFile log(Log::path());
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}

} // namespace

// A disk that loses or tears one write of the copy: the page does not prove,
// wherever it lies (pages the engine's own checks never read among them), so
// the copy is refused and the export makes one that keeps every row.
TEST_F(CompactionTest, ACopyWithAPageLostOnItsWayToTheDiskIsRefusedAndTheExportMakesIt) {
    // A 30000-byte preview in rpt gives an overflow chain. A first, untouched compaction learns
    // where the pages of interest fall. The asserts keep each case on a page other than 1 and 2,
    // and the chain's end distinct from the file's last page.
    ASSERT_NE(SecondEngine::get(), nullptr) << "the system's SQLite library is missing";
    fillAndThin();
    DbConnection().exec(QStringLiteral("INSERT INTO rpt (rptid, name, preview, file_name) VALUES "
                                       "(1, 'Marks', randomblob(30000), 'marks.rpt')"));
    CloseDatabase();
    const QString source = ProgramFolder::database();
    const QStringList rows = test::EveryRow(source);
    const QByteArray before = test::readFile(source);
    const QString target = folder.file(QStringLiteral("copy.mdb"));
    CompactDatabase(source, target, DatabaseKey());
    const CopyPages pages = pagesOf(target);
    QFile::remove(target);
    ASSERT_GT(pages.tableLeaf, 2u);
    ASSERT_GT(pages.lastOverflow, 2u);
    ASSERT_NE(pages.lastOverflow, pages.last);

    struct Case {
        const char* name;
        std::uint32_t page;
        bool zeroed; // else one byte of it changed
    };
    const Case cases[] = {
        {"page 2 zeroed", 2, true},
        {"a leaf of a table zeroed", pages.tableLeaf, true},
        {"the last page of a picture's overflow chain zeroed", pages.lastOverflow, true},
        {"the last page zeroed", pages.last, true},
        {"a byte of the last page of a picture changed", pages.lastOverflow, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool exported = false;
        const FaultScope watch([&](CompactionStep step, const QString&) {
            exported = exported || step == CompactionStep::Export;
        });
        // The second engine's copy only: the export's is written whole.
        const PageFaultScope lose([&](std::uint32_t page, unsigned char* data, int size) {
            // exported becomes true before the export writes, so its pages pass untouched.
            if (page != c.page || exported)
                return;
            if (c.zeroed)
                std::fill(data, data + size, 0);
            else
                data[size / 2] ^= 0x04;
        });
        // Only the log written after this point is searched, so earlier runs' lines cannot satisfy
        // the check.
        const qsizetype logged = logText().size();
        CompactDatabase(source, target, DatabaseKey());
        EXPECT_TRUE(exported) << "the second engine's copy was taken";
        const QString log = logText().mid(logged);
        // The trailing space in "page N " keeps page 2 from matching a line about page 20 or 21.
        EXPECT_TRUE(log.contains(QStringLiteral("did not pass its check")) &&
                    log.contains(QStringLiteral("page %1 ").arg(c.page)))
            << log.toStdString();
        EXPECT_EQ(test::EveryRow(target), rows);
        EXPECT_TRUE(
            test::UnprovedPages(target, *CheckFirstPage(target, DatabaseKey()).cipher).empty());
        EXPECT_EQ(test::readFile(source), before);
        QFile::remove(target);
    }
}
