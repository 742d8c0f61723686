/*
 * Tests that databases open, compact and restore with either Connection::kPageSize or
 * Connection::kLegacyPageSize pages. SetUp stores a known school name and two class rows, then
 * closes the database. Each test can then rewrite the file with test::rewriteWithPageSize, or
 * protect it, before opening it. The cases cover new files, compaction to the current size, wrong
 * keys, restoring clsHuffman-coded backups of each size, and opening a file that cannot be
 * written. WriteProtected is a scope guard that makes the database file unwritable for the test's
 * lifetime.
 */
#include "CraftedPages.h"
#include "ScriptedServices.h"
#include "TempProgramFolder.h"
#include "core/DbError.h"
#include "core/FileReplace.h"
#include "core/ProgramFolder.h"
#include "db/Compaction.h"
#include "db/Connection.h"
#include "db/Database.h"
#include "db/LeftoverFiles.h"
#include "setup/BackupRestore.h"
#include "setup/Huffman.h"

#include <QFile>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

using namespace qm;

namespace {

// Makes a file that cannot be written, for root too (which ignores the
// permission bits): the immutable flag where the file system allows it.
class WriteProtected {
public:
    // Removes the write bits first. If access still reports the file writable, as it does for
    // root, it also tries the immutable flag and records whether that succeeded.
    explicit WriteProtected(const QString& path) : m_path(QFile::encodeName(path)) {
        QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup);
        if (::access(m_path.constData(), W_OK) == 0)
            m_immutable = setImmutable(true);
    }
    // Clears the immutable flag only if this object set it, then gives the owner read and write
    // access again.
    ~WriteProtected() {
        if (m_immutable)
            setImmutable(false);
        QFile::setPermissions(QFile::decodeName(m_path), QFile::ReadOwner | QFile::WriteOwner);
    }
    // True when the write bits alone stop writing or the immutable flag was set; the test is
    // skipped otherwise.
    bool holds() const { return ::access(m_path.constData(), W_OK) != 0 || m_immutable; }

private:
    // Reads the inode flags, sets or clears FS_IMMUTABLE_FL, and writes them back. Returns false
    // if open or either ioctl fails. The descriptor is closed on every path after a successful
    // open.
    bool setImmutable(bool on) {
        const int fd = ::open(m_path.constData(), O_RDONLY);
        if (fd < 0)
            return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        ::close(fd);
        return done;
    }
    QByteArray m_path;
    bool m_immutable = false;
};

class PageSizeTest : public ::testing::Test {
protected:
    // The database is closed last so each test decides how the file is rewritten or protected
    // before it is opened again.
    void SetUp() override {
        DbConnection().exec(QStringLiteral("UPDATE basic SET SchoolName = 'Hill School'"));
        DbConnection().exec(QStringLiteral("INSERT INTO lClass (lLevel) VALUES ('One'), ('Two')"));
        CloseDatabase();
    }

    static QString schoolName() {
        return DbConnection().scalar(QStringLiteral("SELECT SchoolName FROM basic")).toString();
    }

    test::TempProgramFolder folder;
};

} // namespace

TEST_F(PageSizeTest, NewFilesGetTheCurrentPageSize) {
    OpenDatabase();
    EXPECT_EQ(DbConnection().pageSize(), Connection::kPageSize) << "the fresh database";
    EXPECT_EQ(DbConnection().scalar(QStringLiteral("PRAGMA page_size")).toInt(),
              Connection::kPageSize);

    // A second connection opened on a new file name, with the third argument true, must also use
    // kPageSize once a table is written.
    Connection created;
    created.open(folder.file(QStringLiteral("new.mdb")), DatabaseKey(), true);
    created.exec(QStringLiteral("CREATE TABLE t (x)"));
    EXPECT_EQ(created.pageSize(), Connection::kPageSize);
}

TEST_F(PageSizeTest, AFileWithOneKilobytePagesOpensAndCompactionWritesItAnew) {
    // The file opens with legacy pages and stays readable. CompactAndRepair then rewrites it at
    // kPageSize, keeping the name and all three class rows, and IsCompleteDatabase accepts the
    // result.
    test::rewriteWithPageSize(ProgramFolder::database(), Connection::kLegacyPageSize);
    OpenDatabase();
    EXPECT_EQ(DbConnection().pageSize(), Connection::kLegacyPageSize);
    EXPECT_EQ(schoolName(), QStringLiteral("Hill School"));
    DbConnection().exec(QStringLiteral("INSERT INTO lClass (lLevel) VALUES ('Three')"));

    CompactAndRepair();
    EXPECT_EQ(DbConnection().pageSize(), Connection::kPageSize);
    EXPECT_EQ(schoolName(), QStringLiteral("Hill School"));
    EXPECT_EQ(DbConnection().scalar(QStringLiteral("SELECT count(*) FROM lClass")).toInt(), 3);
    EXPECT_TRUE(IsCompleteDatabase(ProgramFolder::database(), DatabaseKey()));
}

TEST_F(PageSizeTest, AWrongKeyFailsWhateverThePageSize) {
    // For both page sizes, a wrong key must throw DbError::NotADatabase and leave the connection
    // closed.
    for (int pageSize : {Connection::kPageSize, Connection::kLegacyPageSize}) {
        SCOPED_TRACE(pageSize);
        test::rewriteWithPageSize(ProgramFolder::database(), pageSize);
        Connection db;
        try {
            db.open(ProgramFolder::database(), QStringLiteral("not the key"));
            ADD_FAILURE() << "opened with a wrong key";
        } catch (const DbError& error) {
            EXPECT_EQ(error.code(), DbError::NotADatabase);
        }
        EXPECT_FALSE(db.isOpen());
    }
}

TEST_F(PageSizeTest, ABackupOfEitherPageSizeRestores) {
    clsHuffman coder;
    for (int pageSize : {Connection::kLegacyPageSize, Connection::kPageSize}) {
        SCOPED_TRACE(pageSize);
        // For each size, the rewritten file is encoded as a backup and the live school name is
        // then changed. RestoreDatabase must bring back the original name and the backup's page
        // size. Collected messages are printed if it fails.
        test::rewriteWithPageSize(ProgramFolder::database(), pageSize);
        const QString backup = folder.file(QStringLiteral("backup-%1.qbk").arg(pageSize));
        coder.EncodeFile(ProgramFolder::database(), backup);
        OpenDatabase();
        DbConnection().exec(QStringLiteral("UPDATE basic SET SchoolName = 'Changed'"));

        test::messages().clear();
        EXPECT_TRUE(RestoreDatabase(coder, backup))
            << test::messages().texts().join(u'|').toStdString();
        EXPECT_EQ(DbConnection().pageSize(), pageSize);
        EXPECT_EQ(schoolName(), QStringLiteral("Hill School"));
        CloseDatabase();
    }
}

TEST_F(PageSizeTest, AWriteProtectedDatabaseOpensForReading) {
    // The index is dropped while the file is still writable, so the read-only open can be checked
    // for not recreating it.
    DbConnection().open(ProgramFolder::database(), DatabaseKey());
    DbConnection().exec(QStringLiteral("DROP INDEX idx_school_vno"));
    CloseDatabase();
    WriteProtected protect(ProgramFolder::database());
    if (!protect.holds())
        GTEST_SKIP() << "this file system lets the file be written";

    OpenDatabase();
    EXPECT_TRUE(DbConnection().isReadOnly());
    EXPECT_EQ(Shared().SchoolName, QStringLiteral("Hill School"));
    EXPECT_EQ(DbConnection()
                  .scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = "
                                         "'idx_school_vno'"))
                  .toInt(),
              0)
        << "no index is created in a file that cannot be written";
    // Any write through the read-only connection must throw DbError.
    EXPECT_THROW(DbConnection().exec(QStringLiteral("INSERT INTO lClass (lLevel) VALUES ('x')")),
                 DbError);
    CloseDatabase();
}
