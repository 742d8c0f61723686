// A save is on the disk before it is reported: a commit deletes its journal
// and then syncs the folder, or a power cut could bring the journal back and
// the next start would roll the save back.
#include "TempProgramFolder.h"
#include "core/ProgramFolder.h"
#include "db/Connection.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace qm;

namespace {

// Names the database the traced child saves into.
const char* const kTracedDatabase = "QUILLMERE_TRACED_DATABASE";

// The mark file sits beside the database under the same name plus ".saved", so the parent and the
// child derive it alike from one path.
QString savedMarkerOf(const QString& database) {
    return database + QStringLiteral(".saved");
}

// A rollback journal in delete mode with synchronous at level 3 is what makes a commit unlink its
// journal and then sync the folder.
TEST(Durability, TheProgramsConnectionKeepsARollbackJournalAndSyncsItsFolder) {
    test::TempProgramFolder folder(false);
    Connection db;
    db.open(ProgramFolder::database(), DatabaseKey());
    EXPECT_EQ(db.scalar(QStringLiteral("PRAGMA journal_mode")).toString(),
              QStringLiteral("delete"));
    EXPECT_EQ(db.scalar(QStringLiteral("PRAGMA synchronous")).toInt(), 3) << "EXTRA";
}

// The child of the test below: one save, then a mark that it was reported.
TEST(Durability, SaveUnderTrace) {
    // The parent passes the database through the environment; run directly, the variable is empty
    // and the test only skips.
    const QString database = qEnvironmentVariable(kTracedDatabase);
    if (database.isEmpty())
        GTEST_SKIP() << "runs only as the traced child of ACommitSyncsTheFolderAfterItsJournal";
    Connection db;
    db.open(database, DatabaseKey());
    {
        Transaction unit(db);
        db.exec(QStringLiteral("INSERT INTO lClass (lLevel) VALUES (?)"), {7});
        unit.commit();
    }
    // The mark is created only after commit returns, so its openat in the trace shows the moment
    // the save counts as reported.
    const int mark = ::open(QFile::encodeName(savedMarkerOf(database)).constData(),
                            O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(mark, 0);
    ::close(mark);
}

// The child's system calls are traced, and the trace must show a folder sync after the last
// journal deletion and before the mark.
TEST(Durability, ACommitSyncsTheFolderAfterItsJournal) {
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    if (strace.isEmpty())
        GTEST_SKIP() << "strace is not installed";
    test::TempProgramFolder folder(false);
    // The path is made canonical so that it can match the paths strace -y prints beside each
    // descriptor.
    const QString database = QFileInfo(ProgramFolder::database()).canonicalFilePath();
    const QString dir = QFileInfo(database).absolutePath();
    const QString trace = folder.file(QStringLiteral("trace"));

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kTracedDatabase), database);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // strace follows every thread (-f), names each descriptor's file (-y) and records only syncs,
    // unlinks and opens. It runs this same test binary filtered to the child test.
    child.start(strace, {QStringLiteral("-f"), QStringLiteral("-y"), QStringLiteral("-o"), trace,
                         QStringLiteral("-e"),
                         QStringLiteral("trace=fsync,fdatasync,unlink,unlinkat,openat"),
                         QCoreApplication::applicationFilePath(),
                         QStringLiteral("--gtest_filter=Durability.SaveUnderTrace")});
    // waitForFinished gives false if the child runs past two minutes.
    ASSERT_TRUE(child.waitForFinished(120000));
    ASSERT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().toStdString();
    ASSERT_TRUE(QFile::exists(savedMarkerOf(database))) << "the save was not reported";

    QFile file(trace);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    const QString journal = QStringLiteral("\"%1-journal\"").arg(database);
    // The folder's path is escaped because it may hold regular expression characters; only a sync
    // that returned 0 counts.
    const QRegularExpression folderSync(QStringLiteral("\\b(fsync|fdatasync)\\(\\d+<%1>\\) = 0")
                                            .arg(QRegularExpression::escape(dir)));
    qsizetype unlinked = -1;
    qsizetype synced = -1;
    qsizetype reported = -1;
    // Scanning stops at the mark's openat, so later calls cannot count as happening before the
    // report.
    for (qsizetype i = 0; i < lines.size() && reported < 0; ++i) {
        const QString& line = lines[i];
        // A successful unlink of the journal resets synced, so only a sync after the latest
        // deletion passes. For example, an unlink at 10, a sync at 12 and an unlink at 20 with no
        // sync leave synced at -1.
        if (line.contains(QLatin1String("unlink")) && line.contains(journal) &&
            line.endsWith(QLatin1String(" = 0"))) {
            unlinked = i;
            synced = -1;
        } else if (unlinked >= 0 && synced < 0 && folderSync.match(line).hasMatch()) {
            synced = i;
        } else if (line.contains(QLatin1String("openat")) &&
                   line.contains(QStringLiteral("\"%1\"").arg(savedMarkerOf(database)))) {
            reported = i;
        }
    }
    ASSERT_GE(reported, 0) << "no mark of the save in the trace";
    ASSERT_GE(unlinked, 0) << "the save deleted no journal";
    // On failure the message shows the trace lines from the deletion up to the mark.
    EXPECT_GT(synced, unlinked)
        << "the folder was not synced after the journal was deleted:\n"
        << lines.mid(unlinked, reported - unlinked + 1).join(QLatin1Char('\n')).toStdString();
}

} // namespace
