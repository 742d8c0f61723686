// A start whose compacted copy a disk spoils: a write lost, a page of
// main.mdb where a page of the copy was written, the copy changed or cut
// after its check.  Whichever way made the copy, the fault is the copy's:
// the start goes on with main.mdb as it was, says it could not compact it,
// never that it is damaged, and the next start compacts it.  Each start runs
// in a process of its own.
#include "CraftedPages.h"
#include "ScriptedServices.h"
#include "TempProgramFolder.h"
#include "TestFiles.h"
#include "app/Startup.h"
#include "core/FileReplace.h"
#include "core/Log.h"
#include "core/ProgramFolder.h"
#include "db/Compaction.h"
#include "db/Database.h"
#include "storage/BTreePage.h"

#include <QDir>
#include <QFile>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <mutex>
#include <sys/stat.h>

using namespace qm;

namespace {

using test::readFile;

constexpr int kPage = Connection::kPageSize;

void onFile(const QString& path, const QString& sql) {
    Connection db;
    db.open(path, DatabaseKey());
    db.exec(sql);
}

// A school's cash book compacted once by the way under test, then a day's
// work deleted: main.mdb's pages are laid out as the next copy's are, and a
// few of them hold entries the copy does not.  Larger than the engines'
// caches, so that each writes some pages of its copy more than once.
void schoolWithADaysDeletes() {
    DbConnection().exec(QStringLiteral(
        "INSERT INTO Ledger (TransactionNumber, TransactionDate, Description, AccountID, "
        "DepositAmount) SELECT n, '2026-03-01', printf('Fee received %d, %.80c', n, 'x'), n % 37, "
        "n * 1.5 FROM (WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < "
        "40000) SELECT n FROM c)"));
    CloseDatabase();
    const QString database = ProgramFolder::database();
    const QString copy = ProgramFolder::compactionTarget();
    CompactDatabase(database, copy, DatabaseKey());
    replaceFile(copy, database);
    onFile(database,
           QStringLiteral("DELETE FROM Ledger WHERE TransactionNumber IN (7, 10500, 20001, "
                          "30500, 39999)"));
}

// The leaves of a table's or index's tree of two levels.
std::vector<std::uint32_t> leavesOf(const QString& path, const char* name) {
    Connection db;
    db.open(path, DatabaseKey());
    const auto root =
        std::uint32_t(db.scalar(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = ?"),
                                {QLatin1String(name)})
                          .toLongLong());
    db.close();
    const QByteArray plain = test::plainPage(path, root);
    std::vector<std::uint32_t> children;
    InteriorPageChildren(root, reinterpret_cast<const unsigned char*>(plain.constData()),
                         int(plain.size()), QFile(path).size() / kPage, children);
    return children;
}

// A leaf of an index of the copy this way makes now whose page of main.mdb,
// at the same place, holds other entries; 0 for none.
std::uint32_t staleIndexLeaf() {
    const QString database = ProgramFolder::database();
    const QString dryRun = ProgramFolder::file(QStringLiteral("dry-run.mdb"));
    CompactDatabase(database, dryRun, DatabaseKey());
    std::uint32_t found = 0;
    for (const std::uint32_t leaf : leavesOf(dryRun, "idx_Ledger_AccountID")) {
        if (test::plainPage(dryRun, leaf) != test::plainPage(database, leaf)) {
            found = leaf;
            break;
        }
    }
    QFile::remove(dryRun);
    return found;
}

// The page as a disk would hand it over, from main.mdb's own file.
QByteArray storedPage(const QString& path, std::uint32_t page) {
    return readFile(path).mid(qsizetype(page - 1) * kPage, kPage);
}

// A disk that loses every write of one page after its first: the page
// keeps its first, complete version, which proves by its HMAC.  Each copy
// (each way's) is a file of its own.  The second engine's pages come from
// several workers at once.
struct LostWrites {
    std::mutex mutex;
    std::map<std::uint32_t, QByteArray> first;
    std::uint32_t lost = 0;
    bool happened = false;
    void write(std::uint32_t page, unsigned char* data, int size) {
        const std::lock_guard lock(mutex);
        const auto found = first.find(page);
        if (found == first.end()) {
            first.emplace(page, QByteArray(reinterpret_cast<const char*>(data), size));
            return;
        }
        if (lost == 0)
            lost = page;
        if (page == lost) {
            std::memcpy(data, found->second.constData(), size_t(size));
            happened = true;
        }
    }
    void newCopy() {
        const std::lock_guard lock(mutex);
        first.clear();
        lost = 0;
    }
};

void flipAByte(const QString& copy) {
    QFile file(copy);
    if (!file.open(QIODevice::ReadWrite) || !file.seek(kPage + kPage / 2))
        return;
    char byte = 0;
    file.getChar(&byte);
    file.seek(kPage + kPage / 2);
    file.putChar(char(byte ^ 0x10));
}

void cutTheLastPage(const QString& copy) {
    QFile file(copy);
    file.resize(file.size() - kPage);
}

enum class Fault { LostWrite, StalePage, FlippedAfterCheck, CutAfterCheck };

} // namespace

TEST(CopyFault, IsTheCopysOwnAndMainStaysAsItWas) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* name;
        Fault fault;
    };
    const Case cases[] = {
        {"a write of a page written twice lost", Fault::LostWrite},
        {"a page of main.mdb where an index leaf of the copy was written", Fault::StalePage},
        {"a byte flipped between the check and the rename", Fault::FlippedAfterCheck},
        {"the last page cut between the check and the rename", Fault::CutAfterCheck},
    };
    for (const Case& c : cases) {
        // The second engine's way first (the export after it meets the
        // same disk), and the export alone.
        for (const bool fast : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.name << (fast ? ", either way" : ", the export"));
            EXPECT_EXIT(
                {
                    test::TempProgramFolder folder;
                    SetFastCompaction(fast);
                    schoolWithADaysDeletes();
                    const QString database = ProgramFolder::database();
                    const std::uint32_t leaf = c.fault == Fault::StalePage ? staleIndexLeaf() : 0;
                    if (c.fault == Fault::StalePage && leaf == 0)
                        folder.exitProcess(5);
                    const QByteArray mainPage = storedPage(database, leaf);
                    const QByteArray before = readFile(database);
                    auto lost = std::make_shared<LostWrites>();
                    SetCompactionFault([&, lost](CompactionStep step, const QString& copy) {
                        if (step == CompactionStep::Export)
                            lost->newCopy();
                        if (step != CompactionStep::PutInPlace)
                            return;
                        if (c.fault == Fault::FlippedAfterCheck)
                            flipAByte(copy);
                        if (c.fault == Fault::CutAfterCheck)
                            cutTheLastPage(copy);
                    });
                    SetCopyPageFault([&, lost](std::uint32_t page, unsigned char* data, int size) {
                        if (c.fault == Fault::LostWrite)
                            lost->write(page, data, size);
                        if (c.fault == Fault::StalePage && page == leaf)
                            std::memcpy(data, mainPage.constData(), size_t(size));
                    });
                    test::messages().clear();
                    const bool started = RunStartupSteps([](const QString&) {});
                    CloseDatabase();
                    SetCompactionFault({});
                    SetCopyPageFault({});
                    const QStringList shown = test::messages().texts();
                    std::fprintf(stderr, "%s\n", qPrintable(shown.join(QLatin1Char('|'))));
                    const bool told =
                        shown.size() == 1 &&
                        shown[0].startsWith(QStringLiteral("The database could not be compacted: "
                                                           "the copy did not pass its check: ")) &&
                        shown[0].endsWith(QStringLiteral(
                            "\r\nThe program starts with the database as it was.")) &&
                        !shown[0].contains(QStringLiteral("damaged")) &&
                        !shown[0].contains(QStringLiteral("restore"), Qt::CaseInsensitive);
                    const bool asItWas = readFile(database) == before;
                    const bool noCopy =
                        QDir(folder.path()).entryList({QStringLiteral("ComTemp*")}).isEmpty();
                    if (c.fault == Fault::LostWrite && !lost->happened)
                        folder.exitProcess(6);
                    // Either way's copy met the fault: the second engine's
                    // first, where it was to be tried.
                    const bool fastFailed =
                        readFile(Log::path())
                            .contains("The compaction's copy by the second engine failed");
                    const bool copyChangedLate =
                        c.fault == Fault::FlippedAfterCheck || c.fault == Fault::CutAfterCheck;
                    if (fast && !copyChangedLate && !fastFailed)
                        folder.exitProcess(4);
                    // The next start, on a disk that keeps what it is given.
                    const ino_t inode = test::inodeOf(database);
                    test::messages().clear();
                    const bool next = RunStartupSteps([](const QString&) {});
                    const bool compacted = next && test::messages().texts().isEmpty() &&
                                           test::inodeOf(database) != inode &&
                                           DbConnection()
                                                   .scalar(QStringLiteral("SELECT count(*) FROM "
                                                                          "Ledger"))
                                                   .toLongLong() == 39995;
                    CloseDatabase();
                    if (!started || !told)
                        folder.exitProcess(1);
                    if (!asItWas || !noCopy)
                        folder.exitProcess(2);
                    folder.exitProcess(compacted ? 0 : 3);
                },
                ::testing::ExitedWithCode(0), "");
        }
    }
}
