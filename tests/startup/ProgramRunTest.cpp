// Runs the built program itself, as a user starts it, on a data folder of its own.
#include "TestFiles.h"
#include "app/ProgramLock.h"
#include "core/ProgramFolder.h"
#include "db/Connection.h"
#include "db/FreshDatabase.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace qm;

namespace {

// The program's data folder under XDG_DATA_HOME: organisation, then application.
QString dataFolder(const QTemporaryDir& home) {
    return QDir(home.path()).filePath(QStringLiteral("data/Quillmere/Quillmere"));
}

void startProgram(QProcess& program, const QTemporaryDir& home) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), QDir(home.path()).filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"),
               QDir(home.path()).filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"),
               QDir(home.path()).filePath(QStringLiteral("cache")));
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(QStringLiteral(QUILLMERE_PROGRAM), {});
    ASSERT_TRUE(program.waitForStarted(10000)) << program.errorString().toStdString();
}

// Start-up writes the missing-picture file after the database, the templates
// and the rows it reads: once it is there, start-up has done its work.
bool waitForStartupDone(QProcess& program, const QString& folder) {
    const QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired()) {
        if (QFile::exists(QDir(folder).filePath(QStringLiteral("np"))))
            return true;
        if (program.state() == QProcess::NotRunning)
            return false;
        program.waitForFinished(100);
    }
    return false;
}

} // namespace

TEST(ProgramRun, ACompleteCopyAloneBecomesTheDatabaseAndOneCopyRunsAtATime) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString folder = dataFolder(home);
    ASSERT_TRUE(QDir().mkpath(folder));

    // The school's database, left as ComTemp.mdb by a compaction stopped between its steps.
    ProgramFolder::setPath(folder);
    InstallFreshDatabaseIfMissing();
    qint64 rows = 0;
    {
        Connection connection;
        connection.open(ProgramFolder::database(), DatabaseKey());
        for (const char* level : {"Nursery", "One", "Two"})
            connection.exec(QStringLiteral("INSERT INTO lClass (lLevel) VALUES (?)"),
                            {QLatin1String(level)});
        rows = connection.scalar(QStringLiteral("SELECT count(*) FROM lClass")).toLongLong();
    }
    ProgramFolder::setPath({});
    const QString database = QDir(folder).filePath(QStringLiteral("main.mdb"));
    const QString copy = QDir(folder).filePath(QStringLiteral("ComTemp.mdb"));
    ASSERT_TRUE(QFile::rename(database, copy));

    QProcess program;
    startProgram(program, home);
    ASSERT_TRUE(waitForStartupDone(program, folder)) << program.readAll().toStdString();

    // While it runs, the program folder is taken.
    ProgramLock second;
    EXPECT_EQ(second.acquire(folder), ProgramLock::Result::HeldElsewhere);

    // It waits at the setup wizard now; a crash must leave no lock behind.
    program.kill();
    ASSERT_TRUE(program.waitForFinished(10000));
    EXPECT_EQ(second.acquire(folder), ProgramLock::Result::Acquired);
    second.release();

    EXPECT_FALSE(QFile::exists(copy));
    EXPECT_TRUE(QDir(folder).entryList({QStringLiteral("ComTemp-kept-*")}).isEmpty());
    Connection connection;
    connection.open(database, DatabaseKey());
    EXPECT_EQ(connection.scalar(QStringLiteral("SELECT count(*) FROM lClass")).toLongLong(), rows)
        << "main.mdb holds the school's rows";
}
