// A school's database grown past 1 GiB: the engine never writes the page that
// holds its lock bytes at that offset, and the program must read the file as
// the engine does.  Grown fast with large pictures, through a connection of
// the program's own.
#include "ScriptedServices.h"
#include "TempProgramFolder.h"
#include "app/Startup.h"
#include "core/ProgramFolder.h"
#include "db/Database.h"
#include "setup/BackupRestore.h"
#include "setup/Huffman.h"
#include "storage/PageSizes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace qm {
namespace {

constexpr qint64 kGiB = qint64(1) << 30;
constexpr int kPictures = 1040; // of 1 MiB each
// The file, its compacted copy and the restored one at the same time, with
// room left for the tests that run beside this one.
constexpr qint64 kDiskNeeded = 4 * kGiB;

qint64 students() {
    return DbConnection().scalar(QStringLiteral("SELECT count(*) FROM school")).toLongLong();
}

TEST(LargeDatabase, PastOneGibibyteItStartsCompactsIsBackedUpAndRestored) {
    test::TempProgramFolder folder(false);
    const QString database = ProgramFolder::database();
    const qint64 free = QStorageInfo(QFileInfo(database).absolutePath()).bytesAvailable();
    if (free < kDiskNeeded)
        GTEST_SKIP() << "needs " << kDiskNeeded / kGiB << " GiB free on the disk of "
                     << QFileInfo(database).absolutePath().toStdString() << ", has "
                     << free / (1024 * 1024) << " MiB";
    {
        Connection db;
        db.open(database, DatabaseKey());
        db.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                               "WHERE i < %1) INSERT INTO school (vno, name, inschool, picture) "
                               "SELECT i, 'Student ' || i, 1, zeroblob(1048576) FROM n")
                    .arg(kPictures));
    }
    ASSERT_GT(QFileInfo(database).size(), kGiB + 8192);
    // The page at 1 GiB was never written: the file holds zeros there.
    {
        QFile file(database);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        ASSERT_TRUE(file.seek(qint64(LockBytePage(Connection::kPageSize) - 1) * 8192));
        EXPECT_EQ(file.read(8192), QByteArray(8192, '\0'));
    }
    const QTemporaryDir backups;
    ASSERT_TRUE(backups.isValid());
    test::messages().clear();
    clsHuffman coder;
    MakeBackup(coder, backups.path());
    const QStringList made = QDir(backups.path()).entryList(QDir::Files);
    ASSERT_EQ(made.size(), 1);
    test::messages().clear();

    // The start proves every page but that one, and compacts the file.
    ASSERT_TRUE(RunStartupSteps([](const QString&) {}));
    EXPECT_TRUE(test::messages().texts().isEmpty())
        << test::messages().texts().join('|').toStdString();
    EXPECT_EQ(students(), kPictures);
    EXPECT_FALSE(QFile::exists(ProgramFolder::compactionTarget()));
    EXPECT_GT(QFileInfo(database).size(), kGiB);

    // The backup of the grown file, unused page and all, is restored.
    ASSERT_TRUE(RestoreDatabase(coder, QDir(backups.path()).filePath(made.first())));
    EXPECT_TRUE(test::messages().texts().isEmpty())
        << test::messages().texts().join('|').toStdString();
    EXPECT_EQ(students(), kPictures);
    CloseDatabase();
    test::messages().clear();
}

} // namespace
} // namespace qm
