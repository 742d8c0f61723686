/*
 * Checks the schema and seed rows of a fresh database created in a temporary program folder, and
 * the SelectInto table copy. The first test compares each table's column count and chosen column
 * positions with a list of Layout entries, reading names through a zero-row query. The others
 * check the seeded basic, agreement, Account_Types and Accounts rows, and that every other table
 * starts empty. They also cover the first automatic account number, the totals view, columns named
 * like SQL words, copying with SelectInto, and case-insensitive text comparison.
 */
#include "TempProgramFolder.h"
#include "core/DbError.h"
#include "db/Database.h"
#include "db/RowSet.h"
#include "db/TableCopy.h"

#include <QDate>
#include <gtest/gtest.h>

using namespace qm;

namespace {

class FreshDatabaseTest : public ::testing::Test {
protected:
    test::TempProgramFolder folder;
    Connection& db = DbConnection();

    // LIMIT 0 returns no rows, but the RowSet still reports field names in column order. The table
    // name is placed in double quotes, so names such as 2009 also work.
    QStringList columnsOf(const QString& table) {
        QStringList names;
        RowSet rows =
            RowSet::openQuery(db, QStringLiteral("SELECT * FROM \"%1\" LIMIT 0").arg(table));
        for (int i = 0; i < rows.fieldCount(); ++i)
            names << rows.fieldName(i);
        return names;
    }

    // Returns the first column of the first result row as an integer.
    qint64 count(const QString& sql) { return db.scalar(sql).toLongLong(); }
};

// One expected table shape: its name, the total number of columns, and pairs of zero-based
// position and exact column name. Positions not listed are not checked.
struct Layout {
    const char* table;
    int columns;
    std::vector<std::pair<int, const char*>> positions;
};

} // namespace

TEST_F(FreshDatabaseTest, EveryTableHasItsColumnsInOrder) {
    const std::vector<Layout> layouts = {
        {"basic", 13, {{0, "SchoolName"}, {8, "CurrentSession"}, {9, "RollNoLabel"}, {12, "Logo"}}},
        {"login", 2, {{0, "user"}, {1, "pass"}}},
        {"tblsession", 1, {{0, "sessionName"}}},
        {"rpttyp", 2, {{1, "rptname"}}},
        {"rpt", 7, {{4, "default"}, {6, "file_name"}}},
        {"agreement", 1, {{0, "AgreementText"}}},
        {"school",
         36,
         {{5, "inschool"}, {23, "account_no"}, {29, "picture"}, {35, "registration_fee"}}},
        {"SesData",
         82,
         {{7, "April"},
          {10, "ApriltrPaid"},
          {27, "Septr"},
          {28, "SeptrPaid"},
          {29, "September"},
          {30, "SeptemberPaid"},
          {54, "MarchtrPaid"},
          {55, "Hostel"},
          {56, "HApr"},
          {67, "HMar"},
          {68, "HAprP"},
          {79, "HMarP"},
          {80, "HAdmPaid"},
          {81, "RegPaid"}}},
        {"Accounts", 4, {{0, "AccountID"}, {3, "AccountTypeID"}}},
        {"Account_Types", 2, {{1, "AccountType"}}},
        {"transactions", 7, {{5, "WithdrawalAmount"}, {6, "DepositAmount"}}},
        {"Ledger", 7, {{1, "TransactionNumber"}, {6, "DepositAmount"}}},
        {"BankTr", 7, {{3, "DepositAmount"}, {4, "WithdrawalAmount"}, {6, "AccountID"}}},
        {"Bank", 9, {{4, "Account"}, {8, "balance"}}},
        {"teacher",
         33,
         {{6, "ma"}, {15, "ptc"}, {23, "net_salary"}, {27, "status"}, {32, "picture"}}},
        {"nteach", 19, {{9, "transport_charges"}, {13, "status"}, {17, "Account"}}},
        {"T_Code", 7, {{0, "transport_code"}, {6, "end_time"}}},
        {"trn_data", 10, {{1, "Driver_name"}, {7, "account_no"}}},
        {"lClass", 2, {{1, "lLevel"}}},
        {"subject", 2, {{1, "subject"}}},
        {"exam", 5, {{2, "From"}, {3, "To"}, {4, "sess"}}},
        {"marks", 6, {{2, "Marks"}, {5, "TM"}}},
        {"dues",
         42,
         {{3, "AprDue"},
          {4, "AprtrDue"},
          {5, "AprHDue"},
          {38, "MarHDue"},
          {39, "tot"},
          {40, "TotWords"},
          {41, "RegDue"}}},
        {"tmpRecipt",
         45,
         {{3, "AprPaid"},
          {8, "SeptemberPaid"},
          {15, "ApriltrPaid"},
          {20, "SeptrPaid"},
          {27, "vno"},
          {32, "Transport_Code"},
          {33, "HAprP"},
          {44, "HMarP"}}},
        {"tmpvreceipt", 7, {{4, "vno"}, {6, "FeeType"}}},
        {"TmpMarks", 6, {{0, "vno"}, {5, "TM"}}},
        {"result",
         29,
         {{1, "English"}, {2, "EnglishTM"}, {25, "Pashto"}, {27, "totobt"}, {28, "Position"}}},
        {"tmpresult", 5, {{0, "ExamName"}, {4, "Level"}}},
        {"acdresult", 4, {{2, "PCent"}, {3, "TotMarks"}}},
        {"totals", 5, {{0, "AdmFeeTotal"}, {4, "StudentCount"}}},
    };
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.table);
        const QStringList names = columnsOf(QLatin1String(layout.table));
        // ASSERT_EQ returns from the whole test, so a wrong column count stops the checks for
        // every later table. Names are compared with exact letter case.
        ASSERT_EQ(names.size(), layout.columns);
        for (const auto& [position, name] : layout.positions)
            EXPECT_EQ(names.at(position), QLatin1String(name)) << "position " << position;
    }
}

TEST_F(FreshDatabaseTest, HoldsTheRowsAFreshDatabaseNeeds) {
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM basic")), 1);
    EXPECT_EQ(
        count(QStringLiteral("SELECT count(*) FROM agreement WHERE length(AgreementText) > 0")), 1);

    // The types are read in stored order without ORDER BY and must be 1, 2, 5, 6, 7.
    RowSet types = RowSet::openTable(db, QStringLiteral("Account_Types"));
    QList<qint64> numbers;
    for (; !types.eof(); types.moveNext())
        numbers << types.whole(0);
    EXPECT_EQ(numbers, (QList<qint64>{1, 2, 5, 6, 7}));

    RowSet heads =
        RowSet::openTable(db, QStringLiteral("Accounts"), QStringLiteral("ORDER BY AccountID"));
    // The cursor advances on each step and the check after the loop requires eof. Together they
    // prove exactly eight accounts, 1 to 8, each holding its own number in column 1.
    for (qint64 n = 1; n <= 8; ++n, heads.moveNext()) {
        ASSERT_FALSE(heads.eof());
        EXPECT_EQ(heads.whole(0), n);
        EXPECT_EQ(heads.whole(1), n);
    }
    EXPECT_TRUE(heads.eof());

    // Every table other than basic, agreement, Account_Types, Accounts, rpttyp and rpt must start
    // with no rows.
    for (const char* empty :
         {"login",        "tblsession", "school", "SesData",   "teacher",  "nteach",
          "T_Code",       "trn_data",   "lClass", "subject",   "exam",     "marks",
          "transactions", "Ledger",     "BankTr", "Bank",      "dues",     "tmpRecipt",
          "tmpvreceipt",  "TmpMarks",   "result", "tmpresult", "acdresult"})
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM \"%1\"").arg(QLatin1String(empty))), 0)
            << empty;
}

TEST_F(FreshDatabaseTest, TheFirstAccountAddedGetsNumberNine) {
    // The eight seeded accounts come before it, so the automatic number of the first account added
    // is 9.
    RowSet accounts = RowSet::openTable(db, QStringLiteral("Accounts"));
    accounts.addNew();
    accounts.setField(2, QStringLiteral("1"));
    accounts.setField(3, 1);
    accounts.update();
    EXPECT_EQ(accounts.whole(0), 9);
}

TEST_F(FreshDatabaseTest, TotalsCountOnlyStudentsOnRoll) {
    // With no students, the view shows a count of 0 and an admission total of 0.0.
    RowSet view = RowSet::openQuery(db, QStringLiteral("Select * from totals"));
    EXPECT_EQ(view.whole(4), 0);
    EXPECT_DOUBLE_EQ(view.number(0), 0.0);

    struct Student {
        qint64 vno;
        int inschool;
        double admission, annual, tuition, transport;
    };
    RowSet school = RowSet::openTable(db, QStringLiteral("school"));
    // School columns 17, 18, 30 and 31 feed view columns 0 to 3, and the third student, with
    // inschool 0, is left out. That gives 1000.10 + 2000.20 = 3000.30, 500 + 700 = 1200, 1200.20 +
    // 1500 = 2700.20 and 300 + 0 = 300.
    for (const Student& s :
         {Student{1, 1, 1000.10, 500, 1200.20, 300}, Student{2, 1, 2000.20, 700, 1500, 0},
          Student{3, 0, 999, 999, 999, 999}}) {
        school.addNew();
        school.setField(0, s.vno);
        school.setField(5, s.inschool);
        school.setField(17, s.admission);
        school.setField(18, s.annual);
        school.setField(30, s.tuition);
        school.setField(31, s.transport);
        school.update();
    }
    // The view's RowSet shows the new rows only after requery.
    view.requery();
    EXPECT_EQ(view.whole(4), 2);
    EXPECT_DOUBLE_EQ(view.number(0), 3000.30);
    EXPECT_DOUBLE_EQ(view.number(1), 1200.0);
    EXPECT_DOUBLE_EQ(view.number(2), 2700.20);
    EXPECT_DOUBLE_EQ(view.number(3), 300.0);

    // Once vno 2 is off the roll, only student 1 counts: one student, 1000.10 and 500.
    db.exec(QStringLiteral("UPDATE school SET inschool = 0 WHERE vno = 2"));
    view.requery();
    EXPECT_EQ(view.whole(4), 1);
    EXPECT_DOUBLE_EQ(view.number(0), 1000.10);
    EXPECT_DOUBLE_EQ(view.number(1), 500.0);
}

TEST_F(FreshDatabaseTest, ColumnsNamedLikeSqlWordsWork) {
    RowSet exams = RowSet::openTable(db, QStringLiteral("exam"));
    exams.addNew();
    exams.setField(0, QStringLiteral("T1"));
    // From and To must be double-quoted in SQL. Dates are stored as text such as 2009-04-10, and a
    // bound QDate compares equal to that text.
    exams.setField(2, QDate(2009, 4, 1));
    exams.setField(3, QDate(2009, 4, 10));
    exams.update();
    EXPECT_EQ(
        db.scalar(QStringLiteral("SELECT \"To\" FROM exam WHERE \"From\" = ?"), {QDate(2009, 4, 1)})
            .toString(),
        QStringLiteral("2009-04-10"));
    // The column default must also be quoted to be used in the WHERE clause.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM rpttyp")),
              count(QStringLiteral("SELECT count(*) FROM rpt WHERE \"default\" = 1")));
}

TEST_F(FreshDatabaseTest, SelectIntoCopiesDefinitionAndRows) {
    RowSet template_ = RowSet::openTable(db, QStringLiteral("SesData"));
    template_.addNew();
    template_.setField(0, 4);
    template_.setField(27, 150.0);
    template_.update();

    // SelectInto creates table 2009 with the same columns, rows and column types as SesData. Its
    // Number column therefore still refuses text.
    SelectInto(db, QStringLiteral("2009"), QStringLiteral("SesData"));
    const QStringList copied = columnsOf(QStringLiteral("2009"));
    EXPECT_EQ(copied, columnsOf(QStringLiteral("SesData")));
    RowSet session = RowSet::openTable(db, QStringLiteral("2009"));
    ASSERT_FALSE(session.eof());
    EXPECT_EQ(session.whole(0), 4);
    EXPECT_DOUBLE_EQ(session.number(27), 150.0);
    EXPECT_EQ(session.fieldType(27), ColumnType::Number) << "types survive the copy";
    EXPECT_THROW(session.setField(27, QStringLiteral("abc")), DbError);

    // Copying into an existing table throws, and so does copying from a missing one.
    EXPECT_THROW(SelectInto(db, QStringLiteral("2009"), QStringLiteral("SesData")), DbError);
    EXPECT_THROW(SelectInto(db, QStringLiteral("2010"), QStringLiteral("NoSuchTable")), DbError);
}

TEST_F(FreshDatabaseTest, TextsCompareWithoutLetterCase) {
    db.exec(QStringLiteral("INSERT INTO login (user, pass) VALUES (?, ?)"),
            {QStringLiteral("Admin"), QStringLiteral("x")});
    // 'Admin' matches 'ADMIN', and 'x' matches 'X' even with the table named in upper case.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM login WHERE user = 'ADMIN'")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM LOGIN WHERE pass = 'X'")), 1)
        << "passwords are compared exactly by the password check, not by SQL";
}
