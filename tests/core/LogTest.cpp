/*
 * Checks the program's log and the failure texts built from database errors. Each test gets a
 * fresh program folder, so the log starts empty, and the log is read back whole through logText.
 * The tests cover where the log lives, one timed line per entry, a single older copy once the log
 * is full, and the masking of the database key. They also cover the cutting of huge entries, how
 * FailureText joins what failed with its reason and advice by error kind, and what ShowFailure
 * shows and logs.
 */
#include "core/Log.h"

#include "ScriptedServices.h"
#include "TempProgramFolder.h"
#include "TestFiles.h"
#include "UiTestUtil.h"
#include "core/DbError.h"
#include "core/Failures.h"
#include "core/Messages.h"
#include "core/ProgramFolder.h"
#include "db/Database.h"

#include <QFile>
#include <gtest/gtest.h>

namespace qm {
namespace {

// Reads the whole current log as UTF-8; the older copy is not included.
QString logText() {
    return QString::fromUtf8(test::readFile(Log::path()));
}

class LogTest : public ::testing::Test {
protected:
    // The member folder is built before this body runs, so messages recorded by an earlier test
    // are cleared with a fresh folder already in place.
    LogTest() { test::messages().clear(); }
    test::TempProgramFolder folder;
};

// Where no window can be shown (no sink of windows set), a message goes to
// the terminal and to the log: started from a desktop, the log is all there is.
TEST_F(LogTest, AMessageNoWindowCanShowIsLoggedAsWell) {
    // setSink hands back the sink it replaced. That sink is put back at once, so later messages
    // reach the recorded test messages again.
    MessageSink* windows = Messages::setSink(nullptr);
    Messages::show(QStringLiteral("There is not enough memory to start the program."));
    Messages::setSink(windows);
    EXPECT_TRUE(logText().contains(QStringLiteral(
        "Told where no window could show it: There is not enough memory to start the program.")))
        << logText().toStdString();
}

TEST_F(LogTest, EachEntryIsOneTimedLineInTheProgramFolder) {
    EXPECT_EQ(Log::path(), folder.file(QStringLiteral("quillmere.log")));
    Log::write(QStringLiteral("first"));
    // CR LF and LF alike become one space, so an entry never breaks the one-line-per-entry rule.
    Log::write(QStringLiteral("second\r\nline\nand more"));
    const QStringList lines = logText().split(QLatin1Char('\n'));
    // Every entry ends with a line feed, so splitting leaves an empty last item: two entries give
    // three items.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(" first")));
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral(" second line and more")));
    EXPECT_EQ(lines[2], QString());
    // Date and time first: 2026-12-14T20:08:10
    EXPECT_TRUE(
        QDateTime::fromString(lines[0].section(QLatin1Char(' '), 0, 0), Qt::ISODate).isValid());
}

TEST_F(LogTest, AFullLogBecomesTheOneOlderCopy) {
    const QString block(1000, QLatin1Char('a'));
    // This makes 1021 in all, so fill stops once less than one block line is left below kLimit.
    const qint64 blockLine = 19 + 1 + 1000 + 1; // time, blank, text, line end
    const auto fill = [&] {
        while (QFile(Log::path()).size() + blockLine <= Log::kLimit)
            Log::write(block);
    };
    Log::write(QStringLiteral("first"));
    fill();
    const qint64 full = QFile(Log::path()).size();
    EXPECT_FALSE(QFile::exists(Log::olderPath()));
    // This block no longer fits, so the full log becomes the older copy unchanged, as its size
    // shows, and the block opens the new log.
    Log::write(block);
    Log::write(QStringLiteral("second"));
    EXPECT_EQ(QFile(Log::olderPath()).size(), full);
    const QStringList lines = logText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    // A length of 1020 characters is the block line without its line feed.
    EXPECT_EQ(lines[0].size(), blockLine - 1);
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral(" second")));
    // Filling it again drops the older copy that was there.
    fill();
    Log::write(block);
    // The second rotation replaces the older copy. It now holds the entries from "second" on, and
    // no numbered third file is made.
    EXPECT_LE(QFile(Log::olderPath()).size(), Log::kLimit);
    EXPECT_TRUE(test::readFile(Log::olderPath()).contains(" second\n"));
    EXPECT_FALSE(test::readFile(Log::olderPath()).contains(" first\n"));
    EXPECT_FALSE(QFile::exists(Log::path() + QStringLiteral(".2")));
}

TEST_F(LogTest, NeitherTheKeyNorAHugeEntryGoesIn) {
    // The key inside KEY '...' is written as four stars. The 100000-character entry is cut short
    // and marked [cut], which keeps the whole log under 20000 characters.
    Log::write(QStringLiteral("ATTACH x KEY '%1';").arg(DatabaseKey()));
    Log::write(QString(100000, QLatin1Char('b')));
    const QString text = logText();
    EXPECT_FALSE(text.contains(DatabaseKey()));
    EXPECT_TRUE(text.contains(QStringLiteral("KEY '****';")));
    EXPECT_LT(text.size(), 20000);
    EXPECT_TRUE(text.endsWith(QStringLiteral(" [cut]\n")));
}

TEST_F(LogTest, FailureTextIsWhatFailedAndTheReasonOnOneLine) {
    struct Case {
        const char* reason;
        const char* text;
    };
    // A reason's line breaks become one space and its closing dots become one. An empty reason
    // gets a fixed text, and the statement never appears.
    const Case cases[] = {
        {"no such table: school", "It was not saved. Reason: no such table: school."},
        {"The file \"x\" could not be removed.", "It was not saved. Reason: The file \"x\" could "
                                                 "not be removed."},
        {"disk I/O error\r\nat page 3..", "It was not saved. Reason: disk I/O error at page 3."},
        {"", "It was not saved. Reason: the database gave no reason."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        const DbError error(1, QString::fromUtf8(c.reason), QStringLiteral("UPDATE t SET a = 1"));
        EXPECT_EQ(FailureText(QStringLiteral("It was not saved."), error),
                  QString::fromUtf8(c.text));
    }
}

TEST_F(LogTest, AFailureOfTheFilesSaysWhatToDo) {
    const QString folder = QStringLiteral(" The program's folder is gone or cannot be written to: "
                                          "check that it is there and that you may write in it, "
                                          "then try again.");
    const QString read = QStringLiteral(" The file could not be read from the disk, which may be "
                                        "failing: try again, and if it fails again, restore the "
                                        "latest backup.");
    const struct {
        int code;
        const char* reason;
        QString advice;
    } cases[] = {
        {8, "attempt to write a readonly database", folder},
        {1032, "attempt to write a readonly database", folder}, // an extended code
        {14, "unable to open database file", folder},
        {3, "access permission denied", folder},
        {10, "disk I/O error", folder},
        {DbError::FileError, "The file \"x\" could not be renamed.", folder},
        {778, "disk I/O error", folder}, // a write's, an extended code
        // A read from the disk says nothing of the folder.
        {266, "disk I/O error", read},
        {522, "disk I/O error", read}, // cut short
        {DbError::ReadFailed, "\"x/main.mdb\" could not be read from the disk: input/output error.",
         read},
        // A file this user may not read: nothing of the disk or of a backup.
        {DbError::ReadRefused,
         "\"x/main.mdb\" could not be read: this user account may not "
         "read it.",
         QStringLiteral(" Check that it is a file and that your user account may read it, then try "
                        "again.")},
        // The kind decides, never the words.
        {DbError::FileError, "\"x/main.mdb\" could not be read: Input/output error.", folder},
        {13, "database or disk is full", " The disk is full: make room on it, then try again."},
        // Nothing to do with the folder: memory, and a file that does not read back whole.
        {7, "out of memory", QString()},
        {3082, "out of memory", QString()}, // the file layer's own, an extended code
        {DbError::Damaged,
         "The database \"x\" is damaged: its page 3 does not read back as it was written.",
         " Restore the latest backup."},
        {19, "UNIQUE constraint failed: login.user", QString()},
        {DbError::NumberExhausted, "No new number can be issued.", QString()},
    };
    // The expected reason gets a closing period only when it lacks one. The advice follows
    // straight after it, and each advice either starts with its own space or is empty.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        QString reason = QString::fromUtf8(c.reason);
        if (!reason.endsWith(u'.'))
            reason += u'.';
        EXPECT_EQ(FailureText(QStringLiteral("It was not saved."),
                              DbError(c.code, QString::fromUtf8(c.reason))),
                  QStringLiteral("It was not saved. Reason: ") + reason + c.advice);
    }
}

TEST_F(LogTest, AFailedStatementShowsItsReasonAndLogsItsText) {
    const QString statement =
        QStringLiteral("UPDATE basic SET SchoolName = ? WHERE NoSuchColumn = 1");
    try {
        // The bound value is passed apart from the statement. The call must throw DbError, and
        // FAIL marks the case where it does not.
        DbConnection().exec(statement, {QStringLiteral("secret text")});
        FAIL() << "the statement ran";
    } catch (const DbError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("no such column: NoSuchColumn"));
        EXPECT_EQ(error.statement(), statement);
        // what() gives the same message, as UTF-8 bytes.
        EXPECT_EQ(QString::fromUtf8(error.what()), error.message());
        ShowFailure(QStringLiteral("The school information was not saved."), error);
    }
    // The user sees only the failure text, with no error number or statement.
    EXPECT_EQ(test::messages().texts(),
              QStringList{QStringLiteral("The school information was not saved. Reason: no such "
                                         "column: NoSuchColumn.")});
    const QString text = logText();
    // The log line adds the error number and the statement's text after the shown message.
    EXPECT_TRUE(text.contains(QStringLiteral("The school information was not saved. Reason: no "
                                             "such column: NoSuchColumn. (error 1) Statement: ") +
                              statement));
    // Bound values stay out of it.
    EXPECT_FALSE(text.contains(QStringLiteral("secret text")));
}

} // namespace
} // namespace qm
