// A start on a disk without room for the compacted copy of the database.
#include "ScriptedServices.h"
#include "TempProgramFolder.h"
#include "TestFiles.h"
#include "app/Startup.h"
#include "core/ProgramFolder.h"
#include "core/SharedValues.h"
#include "db/Compaction.h"
#include "db/Database.h"
#include "db/FreshDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/mount.h>

using namespace qm;

namespace {

// Only the message's opening is fixed, because the rest carries figures; the tests match with
// startsWith.
const QString kSkipped =
    QStringLiteral("There is not enough free space on the disk to compact the database");

// Installs a free-space probe for one scope and puts back the previous probe on destruction, so a
// test's probe never outlives the test; SetFreeSpaceProbe hands back the probe it replaces.
class ProbeScope {
public:
    explicit ProbeScope(FreeSpaceProbe probe) : m_previous(SetFreeSpaceProbe(std::move(probe))) {}
    ~ProbeScope() { SetFreeSpaceProbe(std::move(m_previous)); }

private:
    FreeSpaceProbe m_previous;
};

// A small file system of its own (needs the right to mount, as root has).
class SmallDisk {
public:
    // Mounts a tmpfs of the given size on a temporary directory; without mount rights the call
    // fails, m_mounted stays false and the test skips.
    explicit SmallDisk(qint64 bytes) {
        const QByteArray options = "size=" + QByteArray::number(bytes);
        m_mounted = m_dir.isValid() && ::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(),
                                               "tmpfs", 0, options.constData()) == 0;
    }
    ~SmallDisk() {
        // The destructor body runs before m_dir is destroyed, so the unmount happens before
        // QTemporaryDir removes the directory; MNT_DETACH lets it proceed even while files are
        // still open.
        if (m_mounted)
            ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
    }
    bool mounted() const { return m_mounted; }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
};

// Sums the lengths of the default report files in rpt, which sizes the small disk in the full-disk
// test.
qint64 templateBytes() {
    OpenDatabase();
    const qint64 bytes = DbConnection()
                             .scalar(QStringLiteral(
                                 "SELECT sum(length(report_file)) FROM rpt WHERE \"default\" = 1"))
                             .toLongLong();
    CloseDatabase();
    return bytes;
}

} // namespace

TEST(StartupSpace, ShortOfRoomTheStartSkipsTheCompactionWithOneMessage) {
    struct Case {
        const char* name;
        qint64 spare; // free bytes beyond the database's own size
        bool compacted;
    };
    // The reserve is 4 MiB beyond the database size: spare 4194303 gives free = size + 4194303,
    // one byte short, so compaction is skipped, while 4194304 is enough; an unknown figure (-1)
    // lets compaction go ahead.
    const Case cases[] = {
        {"far too little", 0, false},
        {"one byte short of the reserve", 4 * 1024 * 1024 - 1, false},
        {"exactly enough", 4 * 1024 * 1024, true},
        {"free space unknown", -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempProgramFolder folder(false);
        const QString database = ProgramFolder::database();
        const qint64 size = QFileInfo(database).size();
        // The probe must be asked about the program folder, and it reports the database's size
        // plus spare, or -1 for unknown.
        ProbeScope probe([&](const QString& where) -> qint64 {
            EXPECT_EQ(QDir(where), QDir(folder.path()));
            return c.spare < 0 ? -1 : size + c.spare;
        });
        test::messages().clear();
        const QByteArray before = test::readFile(database);
        QStringList steps;
        ASSERT_TRUE(RunStartupSteps([&](const QString& text) { steps << text; }));
        EXPECT_TRUE(DbConnection().isOpen());
        EXPECT_FALSE(QFile::exists(ProgramFolder::compactionTarget()));
        const QStringList shown = test::messages().texts();
        if (c.compacted) {
            EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('|')).toStdString();
        } else {
            ASSERT_EQ(shown.size(), 1);
            EXPECT_TRUE(shown.first().startsWith(kSkipped)) << shown.first().toStdString();
            EXPECT_TRUE(shown.first().contains(QStringLiteral("The program starts without "
                                                              "compacting it.")));
            // The database is closed before its bytes are compared with how they started.
            CloseDatabase();
            EXPECT_EQ(test::readFile(database), before) << "main.mdb is left as it was";
        }
        // The steps are the same in every row: "Compacting Database." is announced even when the
        // compaction is then skipped.
        EXPECT_EQ(steps, (QStringList{QStringLiteral("Setting Application version."),
                                      QStringLiteral("Opening Database."),
                                      QStringLiteral("Compacting Database."),
                                      QStringLiteral("Opening Database."),
                                      QStringLiteral("Writing Report Templates.")}));
        test::messages().clear();
    }
}

// The figures, to a tenth of a megabyte, round apart: what is free down,
// what is needed up, so that a disk a byte short never reads as having the
// room it lacks.
TEST(StartupSpace, TheFiguresNeverClaimRoomThatIsNotThere) {
    // Shortfalls of one byte, 900 KiB and 5 MiB, from barely short to far short.
    for (const qint64 shortBy : {qint64(1), qint64(900 * 1024), qint64(5 * 1024 * 1024)}) {
        SCOPED_TRACE(shortBy);
        test::TempProgramFolder folder(false);
        const qint64 needed = QFileInfo(ProgramFolder::database()).size() + 4 * 1024 * 1024;
        const qint64 free = needed - shortBy;
        ProbeScope probe([&](const QString&) -> qint64 { return free; });
        test::messages().clear();
        ASSERT_TRUE(RunStartupSteps([](const QString&) {}));
        const QStringList shown = test::messages().texts();
        ASSERT_EQ(shown.size(), 1);
        // Captures the whole and tenth digits of the needed figure (groups 1 and 2) and of the
        // free figure (groups 3 and 4).
        const QRegularExpressionMatch figures =
            QRegularExpression(
                QStringLiteral("it needs about (\\d+)\\.(\\d) MB \\((\\d+)\\.(\\d) MB are free\\)"))
                .match(shown.first());
        ASSERT_TRUE(figures.hasMatch()) << shown.first().toStdString();
        // Turns "X.Y" into tenths, 10X + Y; "5.3" gives 53.
        const auto tenths = [&](int whole) {
            return figures.captured(whole).toLongLong() * 10 +
                   figures.captured(whole + 1).toLongLong();
        };
        // Each within a tenth of the truth, on its own side of it.
        EXPECT_GE(tenths(1) * 1024 * 1024, needed * 10);
        EXPECT_LT((tenths(1) - 1) * 1024 * 1024, needed * 10);
        EXPECT_LE(tenths(3) * 1024 * 1024, free * 10);
        EXPECT_GT((tenths(3) + 1) * 1024 * 1024, free * 10);
        EXPECT_GT(tenths(1), tenths(3));
        test::messages().clear();
    }
}

TEST(StartupSpace, ARealFullDiskSkipsTheCompactionWhetherSeenBeforeOrDuringIt) {
    // The database, the report files and a little more fit; a second copy does not.
    QTemporaryDir fresh;
    ProgramFolder::setPath(fresh.path());
    InstallFreshDatabaseIfMissing();
    const qint64 size = QFileInfo(ProgramFolder::database()).size();
    // Measured in a separate folder before any small disk exists; the 256 KiB is the "little more"
    // the disk leaves free.
    const qint64 room = size + templateBytes() + 256 * 1024;
    ProgramFolder::setPath({});

    // false passes an empty probe, so the shortage is to be seen before copying; true makes the
    // probe claim 1 TiB (1 << 40), so compaction starts and the disk fills during the copy.
    for (const bool probeSeesRoom : {false, true}) {
        SCOPED_TRACE(probeSeesRoom ? "the disk fills during the copy" : "seen before the copy");
        SmallDisk disk(room);
        if (!disk.mounted())
            GTEST_SKIP() << "a small file system cannot be mounted here";
        ProgramFolder::setPath(disk.path());
        ASSERT_TRUE(
            QFile::copy(fresh.filePath(QStringLiteral("main.mdb")), ProgramFolder::database()));
        const QByteArray before = test::readFile(ProgramFolder::database());
        ProbeScope probe(
            probeSeesRoom ? FreeSpaceProbe([](const QString&) -> qint64 { return qint64(1) << 40; })
                          : FreeSpaceProbe());
        test::messages().clear();
        ASSERT_TRUE(RunStartupSteps([](const QString&) {}));
        EXPECT_TRUE(DbConnection().isOpen());
        const QStringList shown = test::messages().texts();
        ASSERT_EQ(shown.size(), 1) << shown.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(shown.first().startsWith(kSkipped)) << shown.first().toStdString();
        // Either way, no partial ComTemp.mdb is left on the small disk.
        EXPECT_FALSE(QFile::exists(ProgramFolder::compactionTarget()));
        CloseDatabase();
        EXPECT_EQ(test::readFile(ProgramFolder::database()), before);
        ProgramFolder::setPath({});
        // Shared values and the path are reset, so the second pass starts as the first did.
        Shared() = SharedValues{};
        test::messages().clear();
    }
}

// A file the program may not run on is refused whether the start compacts it
// or has no room to: the same words, main.mdb as it was, no word of space.
TEST(StartupSpace, AFileThatMayNotRunIsRefusedAlsoWhenTheStartCannotCompact) {
    // -1 reports free space as unknown, so compaction goes ahead; 0 leaves no room, so it is
    // skipped.
    for (const qint64 free : {qint64(-1), qint64(0)}) {
        SCOPED_TRACE(free < 0 ? "compacted" : "no room to compact");
        test::TempProgramFolder folder;
        // A session name the start refuses, written into the database before it is closed.
        DbConnection().exec(QStringLiteral("INSERT INTO tblsession (sessionName) VALUES ('20x1')"));
        CloseDatabase();
        const QByteArray before = test::readFile(ProgramFolder::database());
        ProbeScope probe([free](const QString&) -> qint64 { return free; });
        test::messages().clear();
        EXPECT_FALSE(RunStartupSteps([](const QString&) {}));
        EXPECT_TRUE(test::messages().onlyOneStartingWith(
            QStringLiteral("The database \"%1\" holds an invalid session name.\r\nRestore the "
                           "latest backup")
                .arg(ProgramFolder::database())));
        EXPECT_EQ(test::readFile(ProgramFolder::database()), before);
        // The wildcard covers every ComTemp name, kept copies included, so neither path leaves one
        // behind.
        EXPECT_TRUE(QDir(folder.path()).entryList({QStringLiteral("ComTemp*")}).isEmpty());
    }
    test::messages().clear();
}
