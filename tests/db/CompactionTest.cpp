#include "db/Compaction.h"

#include "TempProgramFolder.h"
#include "db/Database.h"
#include "db/DbError.h"
#include "db/ProgramFolder.h"
#include "db/RowSet.h"

#include <QCryptographicHash>
#include <QFile>
#include <algorithm>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace qm;

namespace {

class RecordingDashboard final : public DashboardControl {
public:
    void setRefreshEnabled(bool enabled) override { calls.append(enabled); }
    QList<bool> calls;
};

QByteArray digest(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

class CompactionTest : public ::testing::Test {
protected:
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
    void TearDown() override { SetDashboard(nullptr); }

    qint64 banks() {
        return DbConnection().scalar(QStringLiteral("SELECT count(*) FROM Bank")).toLongLong();
    }

    test::TempProgramFolder folder;
    RecordingDashboard dashboard;
};

} // namespace

TEST_F(CompactionTest, ReplacesTheDatabaseWithACompactedCopyAndReopens) {
    const qint64 before = QFile(ProgramFolder::database()).size();
    Shared().SchoolName.clear();
    CompactAndRepair();

    EXPECT_TRUE(DbConnection().isOpen());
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
    EXPECT_EQ(bank.whole(0), 51) << "automatic numbers go on from the highest ever assigned";
}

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

TEST_F(CompactionTest, SucceedsOnAReadOnlyDatabase) {
    CloseDatabase();
    QFile::setPermissions(ProgramFolder::database(), QFile::ReadOwner | QFile::ReadGroup);
    CompactAndRepair();
    EXPECT_TRUE(QFile::permissions(ProgramFolder::database()) & QFile::WriteOwner);
    EXPECT_EQ(banks(), 3);
    DbConnection().exec(QStringLiteral("INSERT INTO lClass (lLevel) VALUES ('One')"));
}

TEST_F(CompactionTest, RecoversWhenStoppedAfterTheCopyWasComplete) {
    CloseDatabase();
    ASSERT_TRUE(QFile::rename(ProgramFolder::database(), ProgramFolder::compactionTarget()));
    CompactAndRepair();
    EXPECT_TRUE(QFile::exists(ProgramFolder::database()));
    EXPECT_FALSE(QFile::exists(ProgramFolder::compactionTarget()));
    EXPECT_EQ(banks(), 3);
}

TEST_F(CompactionTest, NothingIsRecoveredFromADamagedCopy) {
    CloseDatabase();
    QFile::remove(ProgramFolder::database());
    writeFile(ProgramFolder::compactionTarget(), QByteArray(8192, 'z'));
    EXPECT_THROW(CompactAndRepair(), DbError) << "reopening reports the missing database";
    EXPECT_FALSE(QFile::exists(ProgramFolder::database()));
    EXPECT_FALSE(DbConnection().isOpen());
    EXPECT_EQ(dashboard.calls, (QList<bool>{false})) << "no refresh on a closed connection";
}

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
