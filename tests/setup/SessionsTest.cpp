/*
 * Tests making a new session from the current one and switching between sessions, through both the
 * functions and their windows. The fixture registers sessions 2008 and 2009, builds their fee
 * tables from the SesData template, and fills 2009 with three students whose amounts all differ.
 * becomes() and oldValue() predict each column of a carried row, and rows() snapshots a table so a
 * test can show it is unchanged. The current session lives both in Shared() and in the basic
 * settings row, and each test checks the two stay in step.
 */
#include "setup/Sessions.h"

#include "ScriptedServices.h"
#include "TempProgramFolder.h"
#include "TestFiles.h"
#include "app/MainWindow.h"
#include "core/Log.h"
#include "core/SharedValues.h"
#include "db/Database.h"
#include "db/TableCopy.h"
#include "setup/ChangeSessionWindow.h"
#include "setup/NewSessionWindow.h"
#include "ui/StyledButton.h"
#include "ui/WindowRegistry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace qm {
namespace {

// Column count of the SesData template and so of every session table; the fixture's positional
// inserts and the column check in the first test depend on it.
constexpr int kColumns = 82;

// What a carried row's column becomes, by position.
enum class Becomes { Copied, Zero, Tuition, Transport };

// Maps a column index to what happens to it when a row is carried over. Columns 7 to 54 are twelve
// blocks of four, one per month, where odd slots are paid amounts and become zero. Column 11 is
// month 1, slot 0, so Tuition. Column 27 is month 5, slot 0, and since that month puts transport
// first it gives Transport, while column 29 (slot 2) gives Tuition. Columns not matched here, such
// as 4, 55, 80 and 81, are copied.
Becomes becomes(int column) {
    if (column == 3)
        return Becomes::Zero; // annual fee paid
    if (column == 5)
        return Becomes::Transport;
    if (column == 6)
        return Becomes::Tuition;
    if (column >= 7 && column <= 54) {
        const int month = (column - 7) / 4;
        const int slot = (column - 7) % 4;
        if (slot % 2 == 1)
            return Becomes::Zero; // paid
        // Month block 5 (columns 27 to 30) holds transport before tuition, the reverse of every
        // other month, which the spot checks on Septr and September confirm.
        const bool tuitionFirst = month != 5;
        return (slot == 0) == tuitionFirst ? Becomes::Tuition : Becomes::Transport;
    }
    if (column >= 56 && column <= 79)
        return Becomes::Zero; // hostel charged and paid
    return Becomes::Copied;
}

// Every amount of an old row differs from every other: vno * 1000 + column + .25
double oldValue(int vno, int column) {
    // For example vno 1, column 4 gives 1004.25; the .25 keeps every old amount apart from zero
    // and from the new rates 1250.5 and 300.
    return vno * 1000 + column + 0.25;
}

class SessionsTest : public ::testing::Test {
protected:
    // The session is set in memory and in the basic row alike, so later checks can tell which
    // store a call wrote.
    SessionsTest() {
        test::messages().clear();
        Shared() = SharedValues{};
        Shared().SchoolName = QStringLiteral("Hill School");
        Shared().CurrentSession = QStringLiteral("2009");
        Connection& db = DbConnection();
        db.exec(
            QStringLiteral("UPDATE basic SET SchoolName = 'Hill School', CurrentSession = '2009'"));
        db.exec(QStringLiteral("INSERT INTO tblsession (sessionName) VALUES ('2008'), ('2009')"));
        SelectInto(db, QStringLiteral("2008"), QStringLiteral("SesData"));
        SelectInto(db, QStringLiteral("2009"), QStringLiteral("SesData"));
        // 1 on roll with a new rate, 2 dropped, 3 on roll without a master row.
        db.exec(QStringLiteral("INSERT INTO school (vno, inschool, tuition_fee, transport_fee) "
                               "VALUES (1, 1, 1250.5, 300), (2, 0, 900, 0)"));
        // Column 0 is vno, column 1 the on-roll flag (0 only for student 2, so it is dropped), and
        // column 2 is zero; every later column gets its distinct old amount.
        for (int vno : {1, 2, 3}) {
            QVariantList values;
            QStringList marks;
            for (int column = 0; column < kColumns; ++column) {
                marks.append(QStringLiteral("?"));
                if (column == 0)
                    values.append(vno);
                else if (column == 1)
                    values.append(vno == 2 ? 0 : 1);
                else if (column == 2)
                    values.append(0);
                else
                    values.append(oldValue(vno, column));
            }
            // The insert names no columns, so it relies on the table having exactly kColumns
            // columns in template order.
            db.exec(QStringLiteral("INSERT INTO \"2009\" VALUES (%1)").arg(marks.join(',')),
                    values);
        }
    }
    // Clears shared values so nothing set by one test reaches the next.
    ~SessionsTest() override { Shared() = SharedValues{}; }

    static QVariant scalar(const QString& sql) { return DbConnection().scalar(sql); }
    static QStringList sessions() { return StoredSessionNames(DbConnection()); }
    static QString settingsSession() {
        return scalar(QStringLiteral("SELECT CurrentSession FROM basic")).toString();
    }
    // Reads every column of every row in rowid order, so two snapshots are equal only if contents
    // and insertion order both match.
    static QList<QVariantList> rows(const char* table) {
        QList<QVariantList> out;
        Statement s = DbConnection().prepare(
            QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(QLatin1String(table)));
        while (s.step()) {
            QVariantList row;
            for (int c = 0; c < s.columnCount(); ++c)
                row.append(s.value(c));
            out.append(row);
        }
        return out;
    }

    test::TempProgramFolder folder;
};

// Student 2 is off the roll and is not carried. Student 1 takes the new master rates, and student
// 3, having no master row, keeps its old amounts. A session not made default leaves the current
// session alone and never calls the show callback.
TEST_F(SessionsTest, NewSessionCarriesStudentsOnRollAtTheirRates) {
    const QList<QVariantList> before = rows("2009");
    int shown = 0;
    // The callback only counts calls; with the default flag false it must stay at zero.
    SessionCreator creator(DbConnection(), [&] { ++shown; });
    EXPECT_EQ(creator.create(QStringLiteral("2010"), false), SessionCreator::Result::Created);
    EXPECT_TRUE(test::messages().texts().isEmpty());

    // The new table must match the template column for column in both name and type.
    const QList<ColumnInfo> template_ = DbConnection().tableColumns(QStringLiteral("SesData"));
    const QList<ColumnInfo> columns = DbConnection().tableColumns(QStringLiteral("2010"));
    ASSERT_EQ(columns.size(), kColumns);
    for (int c = 0; c < kColumns; ++c) {
        EXPECT_EQ(columns[c].name, template_[c].name) << c;
        EXPECT_EQ(columns[c].type, template_[c].type) << c;
    }
    EXPECT_EQ(columns[27].name, QStringLiteral("Septr"));
    EXPECT_EQ(columns[29].name, QStringLiteral("September"));

    const QList<QVariantList> carried = rows("2010");
    // Only students 1 and 3 are carried, in the old table's order.
    ASSERT_EQ(carried.size(), 2);
    struct Student {
        int vno;
        bool hasMasterRow;
    };
    // Student 3 has no master row: rates and charges stay as in the old session.
    const Student students[] = {{1, true}, {3, false}};
    for (int i = 0; i < 2; ++i) {
        const Student& s = students[i];
        const QVariantList& row = carried[i];
        EXPECT_EQ(row[0].toLongLong(), s.vno);
        EXPECT_EQ(row[1].toLongLong(), 1);
        EXPECT_EQ(row[2].toLongLong(), 0);
        // For example student 1, column 11 expects 1250.5 and student 3, column 11 expects
        // 3011.25, while column 12 expects zero for both.
        for (int c = 3; c < kColumns; ++c) {
            double expected = oldValue(s.vno, c);
            switch (becomes(c)) {
            case Becomes::Zero:
                expected = 0;
                break;
            case Becomes::Tuition:
                expected = s.hasMasterRow ? 1250.5 : expected;
                break;
            case Becomes::Transport:
                expected = s.hasMasterRow ? 300 : expected;
                break;
            case Becomes::Copied:
                break;
            }
            EXPECT_EQ(row[c].toDouble(), expected) << "vno " << s.vno << " column " << c;
        }
    }
    // Spot checks of the September block and the one-time fees.
    EXPECT_EQ(carried[0][27].toDouble(), 300);
    // Column 4, like 55 and 81, is copied unchanged.
    EXPECT_EQ(carried[0][29].toDouble(), 1250.5);
    EXPECT_EQ(carried[0][4].toDouble(), 1004.25);
    EXPECT_EQ(carried[0][55].toDouble(), 1055.25);
    EXPECT_EQ(carried[0][81].toDouble(), 1081.25);

    // The old session's table is untouched. Only tblsession gains the new name; the settings row
    // and Shared still name 2009.
    EXPECT_EQ(rows("2009"), before);
    EXPECT_EQ(sessions(), (QStringList{"2008", "2009", "2010"}));
    EXPECT_EQ(settingsSession(), QStringLiteral("2009"));
    EXPECT_EQ(Shared().CurrentSession, QStringLiteral("2009"));
    EXPECT_EQ(shown, 0);
}

// Rows follow the old table's rowid order (1, 3, 5, 4), not vno order. Student 1's first master
// row (1250.5) wins over the later 9999 one. An on-roll flag of NULL or 2 is carried as it stands,
// unlike 0.
TEST_F(SessionsTest, NewSessionKeepsTableOrderAndTakesTheFirstMasterRow) {
    Connection& db = DbConnection();
    // A second master row for student 1 comes after the first; student 5 has
    // no on-roll flag at all, student 4 an on-roll flag of 2.
    db.exec(QStringLiteral("INSERT INTO school (vno, inschool, tuition_fee, transport_fee) VALUES "
                           "(1, 1, 9999, 9999), (5, 1, 700, 50), (4, 1, 800, NULL)"));
    // Only April (column 7, a tuition slot) and Septr (column 27, a transport slot) are given
    // values, since those are the only columns the check reads.
    db.exec(QStringLiteral("INSERT INTO \"2009\" (vno, inschool, April, Septr) VALUES "
                           "(5, NULL, 1, 1), (4, 2, 1, 1)"));
    SessionCreator creator(db, [] {});
    ASSERT_EQ(creator.create(QStringLiteral("2010"), false), SessionCreator::Result::Created);
    // The ordered subquery fixes the concatenation order, and IFNULL prints NULL as '-'. This
    // shows student 5's NULL flag kept and student 4's NULL transport rate giving a NULL Septr.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT GROUP_CONCAT(vno || ':' || IFNULL(inschool, '-') "
                                       "|| ':' || April || ':' || IFNULL(Septr, '-')) FROM "
                                       "(SELECT * FROM \"2010\" ORDER BY rowid)"))
                  .toString(),
              QStringLiteral("1:1:1250.5:300.0,3:1:3007.25:3027.25,5:-:700.0:50.0,4:2:800.0:-"));
}

// The default flag saves the new session to the settings row and to Shared before calling back, so
// the callback already sees 2010.
TEST_F(SessionsTest, NewDefaultSessionIsSavedThenShown) {
    QString seen;
    SessionCreator creator(DbConnection(), [&] { seen = Shared().CurrentSession; });
    EXPECT_EQ(creator.create(QStringLiteral("2010"), true), SessionCreator::Result::Created);
    EXPECT_EQ(settingsSession(), QStringLiteral("2010"));
    EXPECT_EQ(Shared().CurrentSession, QStringLiteral("2010"));
    EXPECT_EQ(seen, QStringLiteral("2010"));
}

// Every refusal shows exactly one message and leaves the tables, the session list, the settings
// row and Shared as they were. The typed name is checked first, then whether the current name is
// digits only, then whether its table exists.
TEST_F(SessionsTest, RefusedNamesWriteNothing) {
    struct Case {
        const char* name;
        const char* current;
        SessionCreator::Result result;
        const char* message;
    };
    const Case cases[] = {
        {"", "2009", SessionCreator::Result::NoName, "No name Specified"},
        {"2008", "2009", SessionCreator::Result::CheckSpelling, "Check Spelling."},
        {"2009", "2009", SessionCreator::Result::CheckSpelling, "Check Spelling."},
        {"20 10", "2009", SessionCreator::Result::CheckSpelling, "Check Spelling."},
        {"2010x", "2009", SessionCreator::Result::CheckSpelling, "Check Spelling."},
        // The name typed is at fault first, whatever the current session.
        {"2008", "2007", SessionCreator::Result::CheckSpelling, "Check Spelling."},
        {"2010", "2007", SessionCreator::Result::CurrentTableMissing,
         "The fee table of the current session 2007 is missing, so a new session cannot be made "
         "from it."},
        {"2010", "2009; DROP", SessionCreator::Result::CurrentNameInvalid,
         "The current session's name is not a valid session name (digits only), so a new session "
         "cannot be made from it."},
        {"2010", "", SessionCreator::Result::CurrentNameInvalid,
         "The current session's name is not a valid session name (digits only), so a new session "
         "cannot be made from it."},
    };
    const QList<QVariantList> before = rows("2009");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::messages().clear();
        // Only the in-memory current session is changed per case; the basic row stays 2009
        // throughout, which the settingsSession check relies on.
        Shared().CurrentSession = QString::fromLatin1(c.current);
        SessionCreator creator(DbConnection(), [] {});
        EXPECT_EQ(creator.create(QString::fromLatin1(c.name), true), c.result);
        EXPECT_EQ(test::messages().texts(), QStringList{QString::fromLatin1(c.message)});
        EXPECT_FALSE(DbConnection().tableExists(QStringLiteral("2010")));
        EXPECT_EQ(sessions(), (QStringList{"2008", "2009"}));
        EXPECT_EQ(settingsSession(), QStringLiteral("2009"));
        EXPECT_EQ(Shared().CurrentSession, QString::fromLatin1(c.current));
    }
    EXPECT_EQ(rows("2009"), before);
}

// Each case breaks the database, tries to create 2010, then mends it, and expects one message
// naming the reason. The last log line must repeat it, with a Statement part only when a single
// statement failed. Everything written before the failure must be rolled back.
TEST_F(SessionsTest, LaterFailureRollsEverythingBackAndSaysWhyInOneLine) {
    struct Case {
        const char* what;
        const char* breakIt;
        const char* mendIt;
        const char* reason;
        const char* logged; // a piece of the failed statement, if one failed
    };
    const Case cases[] = {
        // Carrying the students over, a statement of several kilobytes, fails.
        {"no student master table", "ALTER TABLE school RENAME TO aside",
         "ALTER TABLE aside RENAME TO school", "no such table: school.", "\"MarchtrPaid\""},
        // The last write fails, and no statement of its own; the copy must go too.
        {"no settings table", "ALTER TABLE basic RENAME TO aside",
         "ALTER TABLE aside RENAME TO basic", "no such table: basic.", nullptr},
        // The copy itself is refused for a reason that is not the name's spelling.
        {"name taken by an index", "CREATE INDEX \"2010\" ON school (vno)", "DROP INDEX \"2010\"",
         "there is already an index named 2010.", "CREATE TABLE \"2010\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::messages().clear();
        // The mend runs before the checks, so the queries on basic and school below work and the
        // next case starts from an intact database.
        DbConnection().exec(QString::fromLatin1(c.breakIt));
        SessionCreator creator(DbConnection(), [] {});
        EXPECT_EQ(creator.create(QStringLiteral("2010"), true), SessionCreator::Result::Failed);
        DbConnection().exec(QString::fromLatin1(c.mendIt));
        const QStringList shown = test::messages().texts();
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown[0], QStringLiteral("The new session could not be created; nothing was "
                                           "saved. Reason: ") +
                                QString::fromLatin1(c.reason));
        const QString log = QString::fromUtf8(test::readFile(Log::path()));
        // The last non-empty line is the entry written by this case's failure.
        const QString entry = log.split(QLatin1Char('\n'), Qt::SkipEmptyParts).last();
        EXPECT_TRUE(entry.contains(shown[0]));
        EXPECT_EQ(entry.contains(QStringLiteral(" Statement: ")), c.logged != nullptr);
        if (c.logged) {
            EXPECT_TRUE(entry.contains(QString::fromLatin1(c.logged)));
        }
        EXPECT_FALSE(DbConnection().tableExists(QStringLiteral("2010")));
        EXPECT_EQ(sessions(), (QStringList{"2008", "2009"}));
        EXPECT_EQ(settingsSession(), QStringLiteral("2009"));
        EXPECT_EQ(Shared().CurrentSession, QStringLiteral("2009"));
    }
}

// Adds a main window built with the real window registration and no extra commands, so forms can
// be opened by name and the title observed.
class SessionWindowsTest : public SessionsTest {
protected:
    MainWindow main{RegisterWindows, [](MainCommands&) {}};
};

// The name box keeps only digits, so typing letters, a dash and spaces still gives 2010. Creating
// with the default box ticked must retitle the main window and close the form.
TEST_F(SessionWindowsTest, NewSessionWindowTakesDigitsAndCreates) {
    auto* form = main.registry().open<NewSessionWindow>(QStringLiteral("NewSes"));
    ASSERT_NE(form, nullptr);
    auto* list = form->findChild<QListWidget*>(QStringLiteral("lstSessions"));
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(1)->text(), QStringLiteral("2009"));
    auto* name = form->findChild<QLineEdit*>(QStringLiteral("txtName"));
    QTest::keyClicks(name, QStringLiteral("2a0 1-0 "));
    EXPECT_EQ(name->text(), QStringLiteral("2010"));
    form->findChild<QCheckBox*>(QStringLiteral("chkDefault"))->setChecked(true);
    form->findChild<StyledButton*>(QStringLiteral("Create"))->click();
    EXPECT_TRUE(test::messages().texts().isEmpty());
    // The title is the school name, a colon, two spaces and the session.
    EXPECT_EQ(main.windowTitle(), QStringLiteral("Hill School:  Session 2010"));
    EXPECT_EQ(main.registry().find(QStringLiteral("NewSes")), nullptr);
}

// The combo starts with nothing chosen. Clicking Change then neither writes nor closes the form.
// Choosing index 0 (2008) writes both stores, retitles the window and closes the form.
TEST_F(SessionWindowsTest, ChangeSessionRewritesTheTitle) {
    auto* form = main.registry().open<ChangeSessionWindow>(QStringLiteral("Change_session"));
    ASSERT_NE(form, nullptr);
    auto* box = form->findChild<QComboBox*>(QStringLiteral("cboSession"));
    auto* change = form->findChild<StyledButton*>(QStringLiteral("Change"));
    EXPECT_EQ(box->count(), 2);
    EXPECT_EQ(box->currentText(), QString());
    change->click(); // nothing chosen: nothing happens
    EXPECT_NE(main.registry().find(QStringLiteral("Change_session")), nullptr);
    EXPECT_EQ(settingsSession(), QStringLiteral("2009"));

    box->setCurrentIndex(0);
    change->click();
    EXPECT_TRUE(test::messages().texts().isEmpty());
    EXPECT_EQ(settingsSession(), QStringLiteral("2008"));
    EXPECT_EQ(Shared().CurrentSession, QStringLiteral("2008"));
    EXPECT_EQ(main.windowTitle(), QStringLiteral("Hill School:  Session 2008"));
    EXPECT_EQ(main.registry().find(QStringLiteral("Change_session")), nullptr);
}

// A session whose table is gone is refused with one message. Neither store changes, and the show
// callback never runs.
TEST_F(SessionsTest, ChangeRefusesASessionWithoutItsTable) {
    DbConnection().exec(QStringLiteral("DROP TABLE \"2008\""));
    int shown = 0;
    EXPECT_FALSE(ChangeCurrentSession(DbConnection(), QStringLiteral("2008"), [&] { ++shown; }));
    EXPECT_EQ(test::messages().texts().size(), 1);
    EXPECT_EQ(settingsSession(), QStringLiteral("2009"));
    EXPECT_EQ(Shared().CurrentSession, QStringLiteral("2009"));
    EXPECT_EQ(shown, 0);
}

} // namespace
} // namespace qm
