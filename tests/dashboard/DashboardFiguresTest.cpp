/*
 * Tests how ReadDashboard turns the database into a reading and how ComputeFigures turns that
 * reading into the figure texts, keyed by figure name. The fixture gives each test its own program
 * folder and an empty session table "2025". A test then writes rows with plain SQL and refreshes,
 * so each figure is checked against the rows behind it. Some tests pass a CashBookMemo so that
 * sums are kept from one reading to the next. Those tests check that the kept sums match a fresh
 * reading after inserts, updates, deletes, rollbacks, a reopened connection, a remade table and a
 * change of day.
 */
#include "dashboard/DashboardFigures.h"

#include "TempProgramFolder.h"
#include "core/Log.h"
#include "core/ProgramFolder.h"
#include "db/Connection.h"
#include "db/Database.h"
#include "db/TableCopy.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace qm {
namespace {

// The day every reading takes as today. Rows dated 2025-06-14 count in today's figures and rows on
// any other date do not.
const QDate kToday(2025, 6, 14);

class DashboardFiguresTest : public ::testing::Test {
protected:
    // Makes the session table "2025" from SesData before each test, so the session that refresh
    // reads by default exists and has no rows.
    void SetUp() override { SelectInto(db(), QStringLiteral("2025"), QStringLiteral("SesData")); }

    static Connection& db() { return DbConnection(); }
    // Goes through exec, which several tests hand more than one statement separated by semicolons,
    // such as "BEGIN; ...; ROLLBACK".
    static void sql(const char* statements) { db().exec(QString::fromUtf8(statements)); }

    // Passes no CashBookMemo, so each call sums the whole cash book afresh. The tests that pass a
    // memo compare their results against this path.
    FigureTexts refresh(const QString& session = QStringLiteral("2025")) {
        return ComputeFigures(ReadDashboard(db(), ProgramFolder::database(), session, kToday));
    }

    // A fixture member, built before SetUp runs, so each test works in a folder and database of
    // its own.
    test::TempProgramFolder m_folder;
};

using Expected = std::vector<std::pair<QString, QString>>;

// Checks only the names listed, so any other figure in texts is ignored. A name missing from texts
// stops the check at that name, because ASSERT returns from this helper.
void expectTexts(const FigureTexts& texts, const Expected& expected) {
    for (const auto& [name, text] : expected) {
        ASSERT_TRUE(texts.contains(name)) << name.toStdString();
        EXPECT_EQ(texts.value(name), text) << name.toStdString();
    }
}

// Every figure must be written even with no rows, each as "0". The database size is the one
// exception, because it always describes the file.
TEST_F(DashboardFiguresTest, EmptySchoolWritesZeroInEveryFigure) {
    const FigureTexts texts = refresh();
    const QStringList all = AllFigures();
    for (const QString& name : all) {
        ASSERT_TRUE(texts.contains(name)) << name.toStdString();
        if (name != Figure::DatabaseSize) {
            EXPECT_EQ(texts.value(name), QStringLiteral("0")) << name.toStdString();
        }
    }
    // The size text keeps two spaces before "Mb". Only its frame is checked here, since the file's
    // size depends on the engine.
    EXPECT_TRUE(texts.value(Figure::DatabaseSize).startsWith(QStringLiteral("Database Size: ")));
    EXPECT_TRUE(texts.value(Figure::DatabaseSize).endsWith(QStringLiteral("  Mb")));
}

// The size is bytes divided by 1048576 and written without rounding. For example, 3145728 gives 3
// and 1572864 gives 1.5. 1234567 gives 1.1773748397827..., which is written to fifteen significant
// digits as 1.17737483978271.
TEST_F(DashboardFiguresTest, DatabaseSizeIsMegabytesUnrounded) {
    const std::vector<std::pair<qint64, const char*>> cases{
        {3145728, "Database Size: 3  Mb"},
        {1572864, "Database Size: 1.5  Mb"},
        {3670016, "Database Size: 3.5  Mb"},
        {1234567, "Database Size: 1.17737483978271  Mb"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(DatabaseSizeText(bytes), QString::fromUtf8(text)) << bytes;
}

// Cash in hand is the sum of deposits less the sum of withdrawals, shown as a whole number with
// halves rounded to the even neighbour. So 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2.
TEST_F(DashboardFiguresTest, CashInHandIsDepositsLessWithdrawalsRoundedHalfToEven) {
    struct Case {
        const char* rows;
        const char* cash;
    };
    // Each row is (WithdrawalAmount, DepositAmount). Three deposits of 0.1 less one withdrawal of
    // 0.3 must give exactly 0, which shows the sums are exact rather than built up in floating
    // point.
    const std::vector<Case> cases{
        {"(NULL, 1000), (1250, NULL)", "-250"},
        {"(NULL, 2.5)", "2"},
        {"(NULL, 3.5)", "4"},
        {"(2.5, NULL)", "-2"},
        // Receipts alone: the withdrawals' empty sum counts as 0.
        {"(NULL, 700), (NULL, 50.25)", "750"},
        {"(NULL, 0.1), (NULL, 0.1), (NULL, 0.1), (0.3, NULL)", "0"},
        // Beyond 32 bits.
        {"(NULL, 3000000000), (NULL, 2500000000)", "5500000000"},
    };
    for (const Case& c : cases) {
        // Empties the table before each case, so every case is summed on its own rows only.
        sql("DELETE FROM transactions");
        db().exec(QStringLiteral("INSERT INTO transactions (WithdrawalAmount, DepositAmount) "
                                 "VALUES ") +
                  QString::fromUtf8(c.rows));
        EXPECT_EQ(refresh().value(Figure::CashInHand), QString::fromUtf8(c.cash)) << c.rows;
    }
}

TEST_F(DashboardFiguresTest, KeptCashBookSumsFollowEveryWrite) {
    // One memo shared by every refresh in this test, so each refresh after the first may use the
    // sums kept from the previous one.
    CashBookMemo memo;
    auto cash = [&memo] {
        return ComputeFigures(ReadDashboard(DbConnection(), ProgramFolder::database(),
                                            QStringLiteral("2025"), kToday, &memo))
            .value(Figure::CashInHand);
    };
    // An empty write refreshes without changing anything. The value kept by the memo must stay the
    // same, as in 750 twice.
    const std::vector<std::pair<const char*, const char*>> writes{
        {"", "0"},
        {"INSERT INTO transactions (id, DepositAmount) VALUES (1, 500), (2, 250)", "750"},
        {"", "750"},
        {"UPDATE transactions SET DepositAmount = 100 WHERE id = 2", "600"},
        {"INSERT INTO transactions (id, WithdrawalAmount) VALUES (3, 1000)", "-400"},
        {"DELETE FROM transactions WHERE id = 3", "600"},
        {"DELETE FROM transactions", "0"},
    };
    for (const auto& [write, expected] : writes) {
        if (*write)
            sql(write);
        EXPECT_EQ(cash(), QString::fromUtf8(expected)) << write;
    }
    // A connection opened anew starts again, whatever it counts.
    sql("INSERT INTO transactions (DepositAmount) VALUES (80)");
    ASSERT_EQ(cash(), QStringLiteral("80"));
    // The 20 goes in through a second connection while the program's own connection is closed. A
    // memo that still held 80 would show 80; the expected 100 shows that the reopened connection
    // sums the book again.
    CloseDatabase();
    {
        // Scoped so that this connection is closed before OpenDatabase reopens the program's own.
        Connection other;
        other.open(ProgramFolder::database(), DatabaseKey());
        other.exec(QStringLiteral("INSERT INTO transactions (DepositAmount) VALUES (20)"));
    }
    OpenDatabase();
    EXPECT_EQ(cash(), QStringLiteral("100"));
}

// The kept sums are taken back with the rows, and a sum beyond 64 bits is
// refused as the sum of the whole book refuses it.
TEST_F(DashboardFiguresTest, KeptCashBookSumsFollowRollbacksAndRefuseOverflow) {
    // The memo here has a default value of "(not written)", so a figure that ComputeFigures leaves
    // out can be told apart from a figure of "0".
    CashBookMemo memo;
    auto cash = [&memo] {
        return ComputeFigures(ReadDashboard(DbConnection(), ProgramFolder::database(),
                                            QStringLiteral("2025"), kToday, &memo))
            .value(Figure::CashInHand, QStringLiteral("(not written)"));
    };
    // Withdrawals of 0.25, the text '12.5' and NULL add up to 12.75, and 500 - 12.75 = 487.25
    // shows as 487. The two rolled-back writes must leave 500. Two deposits of 5e14 are each 5e18
    // in ten-thousandths, which sum to 1e19, past the 64-bit limit of about 9.22e18.
    const std::vector<std::pair<const char*, const char*>> writes{
        {"INSERT INTO transactions (DepositAmount) VALUES (500)", "500"},
        {"BEGIN; INSERT INTO transactions (DepositAmount) VALUES (70); ROLLBACK", "500"},
        {"BEGIN; UPDATE transactions SET DepositAmount = 1; ROLLBACK", "500"},
        {"INSERT INTO transactions (WithdrawalAmount) VALUES (0.25), ('12.5'), (NULL)", "487"},
        // 2 x 500,000,000,000,000 is beyond 64 bits in ten-thousandths.
        {"INSERT INTO transactions (DepositAmount) VALUES (5e14), (5e14)", "(not written)"},
        {"DELETE FROM transactions WHERE DepositAmount = 5e14", "487"},
    };
    for (const auto& [write, expected] : writes) {
        sql(write);
        EXPECT_EQ(cash(), QString::fromUtf8(expected)) << write;
    }
    // A refresh inside a unit of work that is then taken back keeps nothing of it.
    sql("BEGIN; INSERT INTO transactions (DepositAmount) VALUES (13)");
    EXPECT_EQ(cash(), QStringLiteral("500"));
    sql("ROLLBACK");
    EXPECT_EQ(cash(), QStringLiteral("487"));
    // The table made anew takes its triggers with it: summed again.
    sql("DROP TABLE transactions");
    sql("CREATE TABLE transactions (id INTEGER PRIMARY KEY, TransactionNumber INTEGER, "
        "TransactionDate TEXT, Description TEXT, AccountID INTEGER, WithdrawalAmount DOUBLE, "
        "DepositAmount DOUBLE)");
    sql("INSERT INTO transactions (DepositAmount) VALUES (9)");
    EXPECT_EQ(cash(), QStringLiteral("9"));
    sql("INSERT INTO transactions (DepositAmount) VALUES (1)");
    EXPECT_EQ(cash(), QStringLiteral("10"));
}

// After the first refresh, a receipt does not make the next one read the
// whole cash book.
TEST_F(DashboardFiguresTest, RefreshAfterAReceiptReadsNoWholeCashBook) {
    // Two deposits are written before the first refresh, so the memo starts from a book that
    // already has rows.
    sql("INSERT INTO transactions (DepositAmount) VALUES (100), (200)");
    CashBookMemo memo;
    auto refresh = [&memo] {
        return ComputeFigures(ReadDashboard(DbConnection(), ProgramFolder::database(),
                                            QStringLiteral("2025"), kToday, &memo));
    };
    // The first refresh reads the whole book and fills the memo. Only the refresh after it is
    // traced.
    refresh();
    QStringList statements;
    // SQLITE_TRACE_STMT calls the callback as each statement starts on this connection. The
    // callback stores the statement's SQL with its parameters filled in.
    sqlite3_trace_v2(
        db().handle(), SQLITE_TRACE_STMT,
        [](unsigned, void* seen, void* statement, void*) {
            // sqlite3_expanded_sql allocates the text it returns, which has to be released with
            // sqlite3_free once it has been copied into the list.
            char* text = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(statement));
            static_cast<QStringList*>(seen)->append(QString::fromUtf8(text));
            sqlite3_free(text);
            return 0;
        },
        &statements);
    // This INSERT is traced as well, but its text holds "INTO transactions" and not "FROM
    // transactions", so it does not trip the check below.
    sql("INSERT INTO transactions (DepositAmount) VALUES (300)");
    const FigureTexts texts = refresh();
    // Stops the trace before the checks, so the callback no longer writes into the local list.
    sqlite3_trace_v2(db().handle(), 0, nullptr, nullptr);
    // 100 + 200 + 300 = 600. The result is correct even though no statement read the book.
    EXPECT_EQ(texts.value(Figure::CashInHand), QStringLiteral("600"));
    // Neither the whole book nor the day is read again.
    for (const QString& statement : std::as_const(statements))
        EXPECT_FALSE(statement.contains(QStringLiteral("FROM transactions")))
            << statement.toStdString();
}

// The day's sums kept beside the book's are the ones a fresh reading gives,
// after every kind of write, a rollback, and when the day changes.
TEST_F(DashboardFiguresTest, KeptDaySumsAgreeWithAFreshReadingAfterEveryWrite) {
    // The same memo is carried through every step, including the step where the day changes and
    // the step where it changes back.
    CashBookMemo memo;
    // Writes income and expenditure as one "income/expenditure" text. A figure that was not
    // written shows as "-", so a gap cannot pass as 0.
    auto day = [](const FigureTexts& texts) {
        return texts.value(Figure::TodayIncome, QStringLiteral("-")) + QLatin1Char('/') +
               texts.value(Figure::TodayExpenditure, QStringLiteral("-"));
    };
    struct Step {
        const char* write;
        QDate today;
        const char* expected; // income/expenditure
    };
    const QDate next = kToday.addDays(1);
    // Worked through: the deposit of 70 on 06-13 counts only once it is moved to today, giving
    // 450.5 + 70 = 520.5. Withdrawals of 0.25 and '12.5' today give 12.75, and the 9 with no date
    // never counts. Moving row 3 to 06-15 leaves 12.5, and deleting row 4 leaves 0. On 06-15 the
    // only withdrawal is row 3's 0.25.
    const std::vector<Step> steps{
        {"", kToday, "0/0"},
        {"INSERT INTO transactions (id, TransactionDate, DepositAmount) VALUES "
         "(1, '2025-06-14', 500), (2, '2025-06-13', 70)",
         kToday, "500/0"},
        {"INSERT INTO transactions (id, TransactionDate, WithdrawalAmount) VALUES "
         "(3, '2025-06-14', 0.25), (4, '2025-06-14', '12.5'), (5, NULL, 9)",
         kToday, "500/12.75"},
        {"UPDATE transactions SET DepositAmount = 450.5 WHERE id = 1", kToday, "450.5/12.75"},
        {"UPDATE transactions SET TransactionDate = '2025-06-14' WHERE id = 2", kToday,
         "520.5/12.75"},
        {"UPDATE transactions SET TransactionDate = '2025-06-15' WHERE id = 3", kToday,
         "520.5/12.5"},
        {"DELETE FROM transactions WHERE id = 4", kToday, "520.5/0"},
        {"BEGIN; INSERT INTO transactions (TransactionDate, DepositAmount) VALUES "
         "('2025-06-14', 1); ROLLBACK",
         kToday, "520.5/0"},
        // The next day is read once, then kept.
        {"", next, "0/0.25"},
        {"INSERT INTO transactions (TransactionDate, DepositAmount) VALUES ('2025-06-15', 30)",
         next, "30/0.25"},
        {"", kToday, "520.5/0"},
    };
    for (const Step& step : steps) {
        if (*step.write)
            sql(step.write);
        // The kept reading uses the memo. The fresh reading has none and sums everything again, so
        // both the expected text and the agreement between the two are checked at every step.
        const FigureTexts kept = ComputeFigures(ReadDashboard(
            db(), ProgramFolder::database(), QStringLiteral("2025"), step.today, &memo));
        const FigureTexts fresh = ComputeFigures(
            ReadDashboard(db(), ProgramFolder::database(), QStringLiteral("2025"), step.today));
        EXPECT_EQ(day(kept), QString::fromUtf8(step.expected)) << step.write;
        EXPECT_EQ(day(kept), day(fresh)) << step.write;
    }
}

// The session's sums are added up outside the engine: each stored value
// counts as the engine's CAST(ROUND(value * 10000) AS INTEGER) counts it.
TEST_F(DashboardFiguresTest, SessionSumsAgreeWithTheEnginesExactSums) {
    // The stored values cover halves both ways, values near the fourth decimal, numbers stored as
    // text, a non-number, a blob and an empty string. They also cover the edges of 64 bits once
    // multiplied by 10000, an odd integer too large for a double to hold exactly, reals far out of
    // range, negative zero and NULL.
    const std::vector<const char*> stored{"1500",
                                          "0.1",
                                          "2.5",
                                          "-2.5",
                                          "0.00005",
                                          "-0.00005",
                                          "0.000049999999999999994",
                                          "1234.56785",
                                          "'12.5'",
                                          "'abc'",
                                          "'12abc'",
                                          "x'3132'",
                                          "''",
                                          "922337203685477",
                                          "-922337203685477",
                                          "922337203685478",
                                          "9223372036854775807",
                                          "-9223372036854775808",
                                          "4503599627370497",
                                          "1e300",
                                          "-1e300",
                                          "1.7e305",
                                          "-1.7e305",
                                          "123456789012.34567",
                                          "-0.0",
                                          "NULL"};
    for (const char* value : stored) {
        // Clears the session before each value, so only the two rows below are summed.
        sql("DELETE FROM \"2025\"");
        // Row 2 is off roll, with inschool = 0, so its 99s must count in neither sum.
        db().exec(QStringLiteral("INSERT INTO \"2025\" (vno, inschool, April, AprPaid) VALUES "
                                 "(1, 1, %1, 7), (2, 0, 99, 99)")
                      .arg(QString::fromUtf8(value)));
        // SUM of a single NULL is NULL in SQLite, which is why a NULL result is compared as 0.
        const QVariant engine = db().scalar(QStringLiteral(
            "SELECT SUM(CAST(ROUND(April * 10000) AS INTEGER)) FROM \"2025\" WHERE inschool = 1"));
        const DashboardReading reading =
            ReadDashboard(db(), ProgramFolder::database(), QStringLiteral("2025"), kToday);
        ASSERT_TRUE(reading.session) << value;
        // minorUnits counts in ten-thousandths, the same scale as the engine's * 10000.
        EXPECT_EQ(reading.session->months[0].tuitionCharged.minorUnits(),
                  engine.isNull() ? 0 : engine.toLongLong())
            << value;
        // AprPaid of 7 is 7 * 10000 = 70000 ten-thousandths, whatever April holds.
        EXPECT_EQ(reading.session->months[0].tuitionPaid.minorUnits(), 70000) << value;
    }
    // A sum beyond 64 bits is refused, as the engine's SUM refuses it.
    sql("DELETE FROM \"2025\"");
    // Each 5e14 is 5e18 ten-thousandths and the pair sums past 64 bits, so the session part of the
    // reading is left out entirely.
    sql("INSERT INTO \"2025\" (vno, inschool, April) VALUES (1, 1, 5e14), (2, 1, 5e14)");
    EXPECT_FALSE(
        ReadDashboard(db(), ProgramFolder::database(), QStringLiteral("2025"), kToday).session);
}

TEST_F(DashboardFiguresTest, TodaysFiguresCountOnlyTodaysRows) {
    // Today's income is 1200.5 + 300 = 1500.5 and today's expenditure is 75.25. Cash in hand
    // counts every date: deposits of 2388.5 less withdrawals of 1074.25 is 1314.25, shown as 1314.
    sql("INSERT INTO transactions (TransactionDate, WithdrawalAmount, DepositAmount) VALUES "
        "('2025-06-14', NULL, 1200.5), ('2025-06-14', NULL, 300), ('2025-06-14', 75.25, NULL),"
        "('2025-06-13', 999, NULL), ('2025-06-15', NULL, 888)");
    expectTexts(refresh(), {{Figure::TodayIncome, "1500.5"},
                            {Figure::TodayExpenditure, "75.25"},
                            {Figure::CashInHand, "1314"}});
    // Receipts and no payments today: expenditure shows 0, income its sum.
    sql("DELETE FROM transactions WHERE WithdrawalAmount IS NOT NULL");
    expectTexts(refresh(), {{Figure::TodayIncome, "1500.5"}, {Figure::TodayExpenditure, "0"}});
}

// Three students: Asma and Bilal on roll, Chand dropped; Dawood is on roll in
// the master table but has no row in the session yet.
void seedSchool() {
    // The master table "school" holds each student's fees and whether they are on roll. The
    // session table "2025" holds each month's charge and payment. teacher and nteach count only
    // rows with status 1.
    DbConnection().exec(QStringLiteral(
        "INSERT INTO school (vno, name, inschool, admission_fee, annual_fee, tuition_fee, "
        "transport_fee) VALUES (1, 'Asma', 1, 5000, 1200, 1500, 600),"
        "(2, 'Bilal', 1, 4000.5, 800, 1000, 0), (3, 'Chand', 0, 9000, 900, 900, 900),"
        "(4, 'Dawood', 1, 3000, 500, 700, 0);"
        "INSERT INTO \"2025\" (vno, inschool, AdmPaid, AnnualPaid, Hostel, April, AprPaid, "
        "Apriltr, ApriltrPaid, HApr, HAprP, May, Maypaid, HMay, HMayP, March, MarchPaid, "
        "Marchtr, MarchtrPaid) VALUES "
        "(1, 1, 5000, 1200, 2000, 1500, 1500, 600, 600, 2000, 2000, 1500, 0, 2000, 0, 1500, "
        "NULL, 600, 0),"
        "(2, 1, 1000, NULL, NULL, 1000, 1000.25, NULL, NULL, NULL, NULL, 1000, 1200, NULL, NULL, "
        "1000, 0, 0, 0),"
        "(3, 0, 9000, 900, 3000, 900, 900, 900, 900, 3000, 3000, 900, 900, 3000, 3000, 900, "
        "900, 900, 900);"
        "INSERT INTO teacher (name, status) VALUES ('T1', 1), ('T2', 1), ('T3', 0);"
        "INSERT INTO nteach (name, status) VALUES ('S1', 0), ('S2', 1);"));
}

TEST_F(DashboardFiguresTest, SchoolWithFeesHostelAndStaffShowsExactFigures) {
    seedSchool();
    // Master totals count inschool = 1, which gives admission 5000 + 4000.5 + 3000 = 12000.5.
    // Received sums the session's AdmPaid over 5000 + 1000 = 6000. April tuition comes from the
    // session: 1500 + 1000 = 2500 charged and 1500 + 1000.25 paid, which gives a due of -0.25. The
    // year adds April, May and March: 7500 charged, and 2500.25 + 1200 + 0 = 3700.25 received.
    expectTexts(refresh(), {
                               {Figure::Students, "3"},
                               {Figure::Teachers, "2"},
                               {Figure::Staff, "1"},
                               // Totals count Dawood (on roll in the master table); Received
                               // comes from the session, where he has no row yet.
                               {Figure::AdmissionTotal, "12000.5"},
                               {Figure::AdmissionReceived, "6000"},
                               {Figure::AdmissionDue, "6000.5"},
                               {Figure::AnnualTotal, "2500"},
                               {Figure::AnnualReceived, "1200"},
                               {Figure::AnnualDue, "1300"},
                               {Figure::Tuition, "3200"},
                               {Figure::Transport, "600"},
                               {Figure::Hostel, "2000"},
                               {"April Tuition Total", "2500"},
                               {"April Tuition Received", "2500.25"},
                               {"April Tuition Due", "-0.25"},
                               {"April Transport Total", "600"},
                               {"April Transport Received", "600"},
                               {"April Transport Due", "0"},
                               {"April Hostel Total", "2000"},
                               {"April Hostel Received", "2000"},
                               {"April Hostel Due", "0"},
                               {"April Totals Total", "5100"},
                               {"April Totals Received", "5100.25"},
                               {"April Totals Due", "-0.25"},
                               {"May Tuition Total", "2500"},
                               {"May Tuition Received", "1200"},
                               {"May Tuition Due", "1300"},
                               {"May Hostel Due", "2000"},
                               {"May Totals Total", "4500"},
                               {"May Totals Received", "1200"},
                               {"May Totals Due", "3300"},
                               {"June Tuition Total", "0"},
                               {"June Totals Due", "0"},
                               {"March Tuition Total", "2500"},
                               {"March Tuition Received", "0"},
                               {"March Transport Total", "600"},
                               {"March Totals Due", "3100"},
                               {"year Tuition Total", "7500"},
                               {"year Tuition Received", "3700.25"},
                               {"year Tuition Due", "3799.75"},
                               {"year Transport Total", "1200"},
                               {"year Transport Received", "600"},
                               {"year Transport Due", "600"},
                               {"year Hostel Total", "4000"},
                               {"year Hostel Received", "2000"},
                               {"year Hostel Due", "2000"},
                               {"year Totals Total", "12700"},
                               {"year Totals Received", "6300.25"},
                               {"year Totals Due", "6399.75"},
                           });
}

// January and February are stored as Jan and Feb: each month's cell reads its
// own columns.
TEST_F(DashboardFiguresTest, EveryMonthReadsItsOwnStoredColumns) {
    // Only Jan, Feb, September and Septr are set. The expected Jan due is 700 - 300 = 400.
    sql("INSERT INTO \"2025\" (vno, inschool, Jan, JanPaid, Feb, Febtr, Septr, September) "
        "VALUES (1, 1, 700, 300, 800, 90, 60, 500)");
    expectTexts(refresh(), {{"January Tuition Total", "700"},
                            {"January Tuition Received", "300"},
                            {"January Tuition Due", "400"},
                            {"February Tuition Total", "800"},
                            {"February Transport Total", "90"},
                            {"September Tuition Total", "500"},
                            {"September Transport Total", "60"}});
}

// The 2026 session holds only a student who is off roll, so every grid cell and every session
// figure must read 0 rather than a value left from 2025.
TEST_F(DashboardFiguresTest, SessionWithNobodyOnRollShowsZeroNotTheOldSessionsFigures) {
    seedSchool();
    // Confirms that the 2025 figures were written first, so a value carried over would show in the
    // loop below.
    ASSERT_EQ(refresh().value("April Tuition Total"), QStringLiteral("2500"));
    SelectInto(db(), QStringLiteral("2026"), QStringLiteral("SesData"));
    sql("INSERT INTO \"2026\" (vno, inschool, April, HApr, AdmPaid) VALUES (3, 0, 900, 50, 10)");
    const FigureTexts texts = refresh(QStringLiteral("2026"));
    QStringList rows = GridMonths();
    rows << QStringLiteral("year");
    for (const QString& row : std::as_const(rows)) {
        for (const QString& group : GridGroups()) {
            for (const QString& column : GridColumns()) {
                const QString cell = GridCell(row, group, column);
                EXPECT_EQ(texts.value(cell, QStringLiteral("missing")), QStringLiteral("0"))
                    << cell.toStdString();
            }
        }
    }
    // The admission due is still the master total of 12000.5, because nothing has been received in
    // 2026.
    expectTexts(texts, {{Figure::AdmissionReceived, "0"},
                        {Figure::AnnualReceived, "0"},
                        {Figure::Hostel, "0"},
                        {Figure::AdmissionDue, "12000.5"}});
}

TEST_F(DashboardFiguresTest, FailingQueryLeavesOnlyItsOwnFiguresUnwritten) {
    // Session "2031" has no table, so the figures summed from the session are left unwritten. The
    // figures read from the master table and the staff tables are still written.
    seedSchool();
    // A session whose table is missing: its sums fail, the rest is written.
    const FigureTexts texts = refresh(QStringLiteral("2031"));
    for (const QString& name :
         {Figure::AdmissionReceived, Figure::AdmissionDue, Figure::AnnualReceived,
          Figure::AnnualDue, Figure::Hostel, QStringLiteral("April Tuition Total"),
          QStringLiteral("year Totals Due")})
        EXPECT_FALSE(texts.contains(name)) << name.toStdString();
    expectTexts(texts, {{Figure::AdmissionTotal, "12000.5"}, {Figure::Teachers, "2"}});

    // Without the totals row the dues have nothing to be worked out from.
    sql("DROP VIEW totals");
    // After the totals view is dropped, the admission total and the due worked out from it are
    // both missing. The session's own sums still appear.
    const FigureTexts withoutTotals = refresh();
    EXPECT_FALSE(withoutTotals.contains(Figure::AdmissionTotal));
    EXPECT_FALSE(withoutTotals.contains(Figure::AdmissionDue));
    expectTexts(withoutTotals,
                {{Figure::AdmissionReceived, "6000"}, {"year Totals Total", "12700"}});
}

TEST_F(DashboardFiguresTest, ReadThatKeepsFailingIsLoggedOnce) {
    // Counts how many times the session name, in quotes, appears in the log. A log that cannot be
    // opened counts as 0.
    auto logged = [] {
        QFile log(Log::path());
        if (!log.open(QIODevice::ReadOnly))
            return qsizetype(0);
        return QString::fromUtf8(log.readAll()).count(QStringLiteral("\"2077\""));
    };
    // Three failed reads of the same missing table must produce a single log entry.
    for (int i = 0; i < 3; ++i)
        refresh(QStringLiteral("2077"));
    EXPECT_EQ(logged(), 1);
    // Once it has read again, a new failure is logged anew.
    SelectInto(db(), QStringLiteral("2077"), QStringLiteral("SesData"));
    refresh(QStringLiteral("2077"));
    sql("DROP TABLE \"2077\"");
    refresh(QStringLiteral("2077"));
    EXPECT_EQ(logged(), 2);
}

TEST_F(DashboardFiguresTest, DroppedStudentCountsInNoFigure) {
    // One student off roll, with a value in every column that feeds the figures checked below.
    // Each of those figures must still read 0.
    sql("INSERT INTO \"2025\" (vno, inschool, April, AprPaid, HApr, AdmPaid, Hostel) "
        "VALUES (3, 0, 900, 900, 3000, 9000, 50)");
    const FigureTexts texts = refresh();
    for (const QString& name :
         {Figure::AdmissionReceived, Figure::Hostel, QStringLiteral("April Tuition Total"),
          QStringLiteral("April Hostel Total"), QStringLiteral("year Totals Received")})
        EXPECT_EQ(texts.value(name), QStringLiteral("0")) << name.toStdString();
}

} // namespace
} // namespace qm
