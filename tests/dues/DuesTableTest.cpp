/*
 * Checks the dues table that BuildDuesTable and FillDuesList fill from the master table school and
 * the fee table "2026". DuesTableTest seeds ten students, each showing one case. Each test runs
 * with a last month, 0 for April up to 11 for March, or std::nullopt for the one-time fees alone,
 * and a flag that fills the hostel columns. It then compares the rows, their due columns, total
 * tot and TotWords, through expectDues. DuesTotalTest starts from empty tables to check rounding,
 * large totals, a repeated student number, bad sessions and rollback.
 */
#include "dues/DuesTable.h"

#include "DuesFixture.h"
#include "core/DbError.h"
#include "core/ProgramFolder.h"

#include <QFile>

namespace qm::test {
namespace {

// The fixed school of these tests: paid up (1), partly paid (2), in credit
// (3), dropped (4), empty fees (5), dues that cancel out (6), sums with
// fractions (7, 8), hostel dues alone (9), no master row (10).
class DuesTableTest : public DuesFixture {
protected:
    void SetUp() override {
        DuesFixture::SetUp();
        // Student 5's NULL admission fee yields no AdmDue, and student 4, off roll here and in the
        // fee table, is left out of every run however much he has unpaid.
        sql("INSERT INTO school (vno, name, inschool, admission_fee, annual_fee, registration_fee) "
            "VALUES (1, 'Asma', 1, 5000, 1200, 500), (2, 'Bilal', 1, 4000, 800, 0), "
            "(3, 'Chand', 1, 0, 0, 0), (4, 'Dawood', 0, 9000, 900, 900), "
            "(5, 'Erum', 1, NULL, 1000, 300), (6, 'Faraz', 1, 0, 0, 0), "
            "(7, 'Ghazala', 1, 0.1, 2.2, 0), (8, 'Hamid', 1, 0.3, 2.9, 0), "
            "(9, 'Iqbal', 1, 0, 0, 0)");
        // Traced for student 2 up to September: AdmDue 4000 less 1000 is 3000; AnnualDue 800 less
        // the text '300' is 500, so a stored text amount counts as a number; MayDue 1000 less 400
        // is 600; SepDue 1000 less 250 is 750; SeptrDue 300 less 0 is 300; tot 5150. Student 6
        // owes 100 of April tuition but paid 100 of transport never charged, so the dues cancel
        // and he gets no row. Student 10 has only this row, yet still gets a dues row.
        sql("INSERT INTO \"2026\" (vno, inschool, AdmPaid, AnnualPaid, RegPaid, April, AprPaid, "
            "Apriltr, ApriltrPaid, May, Maypaid, Maytr, Maytrpaid, Septr, SeptrPaid, September, "
            "SeptemberPaid, March, MarchPaid, HApr, HAprP, HMay, HMayP, HMar, HMarP) VALUES "
            "(1, 1, 5000, 1200, 500, 1500, 1500, 600, 600, 1500, 1500, 600, 600, 600, 600, 1500, "
            "1500, 1500, 0, 0, 0, 0, 0, 0, 0), "
            "(2, 1, 1000, '300', 0, 1000, 1000, 0, 0, 1000, 400, 0, 0, 300, 0, 1000, 250, "
            "0, 0, 2000, 500, 2000, 2000, 0, 0), "
            "(3, 1, 0, 0, 0, 1000, 3000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), "
            "(4, 0, 0, 0, 0, 1000, 0, 500, 0, 1000, 0, 500, 0, 500, 0, 1000, 0, 1000, 0, 900, 0, "
            "900, 0, 900, 0), "
            "(5, 1, NULL, 1000, NULL, NULL, NULL, 600, NULL, NULL, NULL, NULL, NULL, NULL, NULL, "
            "NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL), "
            "(6, 1, 0, 0, 0, 100, 0, 0, 100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), "
            "(7, 1, 0, 0, 0, 0.2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), "
            "(8, 1, 0, 0, 0, 0.3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), "
            "(9, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3000, 0), "
            "(10, 1, 0, 0, 0, 700, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)");
    }

    // The rows every run up to September or later holds for students 2 to 10.
    static std::vector<DuesRowExpected> fromSeptemberOn() {
        // Student 1 owes only March, student 6's dues cancel to 0 and student 9 owes only hostel,
        // so none has a row here. Rounding the double sums of students 7 and 8 would give 3 for
        // both; the exact sums 2.5 and 3.5 round half to even to 2 and 4. Student 3's negative
        // total has empty words.
        return {
            {2,
             {{"AdmDue", "3000"},
              {"AnnualDue", "500"},
              {"MayDue", "600"},
              {"SepDue", "750"},
              {"SeptrDue", "300"}},
             5150,
             "Five Thousand One Hundred Fifty"},
            {3, {{"AprDue", "-2000"}}, -2000, ""},
            {5, {{"AprtrDue", "600"}, {"RegDue", "300"}}, 900, "Nine Hundred"},
            // 0.1 + 2.2 + 0.2 is 2.5000000000000004 in binary floating point.
            {7, {{"AdmDue", "0.1"}, {"AnnualDue", "2.2"}, {"AprDue", "0.2"}}, 2, "Two"},
            // 0.3 + 2.9 + 0.3 is 3.4999999999999996 in binary floating point.
            {8, {{"AdmDue", "0.3"}, {"AnnualDue", "2.9"}, {"AprDue", "0.3"}}, 4, "Four"},
            {10, {{"AprDue", "700"}}, 700, "Seven Hundred"},
        };
    }
};

// With month 5, April to September count, and student 2's September dues come from
// September/SeptemberPaid and Septr/SeptrPaid, not from a shared column.
TEST_F(DuesTableTest, SeptemberTakesItsTuitionAndTransportFromTheirOwnColumns) {
    BuildDuesTable(5, false);
    expectDues(fromSeptemberOn());
    EXPECT_TRUE(messages().shown().isEmpty());
}

TEST_F(DuesTableTest, TheYearCountsMarchAndNoHostel) {
    // Month 11 adds March, so Asma's unpaid 1500 gives her a row, put first in the expected list;
    // with the flag off, Iqbal's March hostel still gives none.
    BuildDuesTable(11, false);
    auto expected = fromSeptemberOn();
    expected.insert(expected.begin(), {1, {{"MarDue", "1500"}}, 1500, "One Thousand Five Hundred"});
    expectDues(expected);
}

TEST_F(DuesTableTest, HostelDuesFillAllTwelveMonthsButNeverCount) {
    // Only April counts, so student 2's May and September dues drop out and tot is 3000 + 500 =
    // 3500, while AprHDue shows 2000 less 500, 1500, without adding to it.
    BuildDuesTable(0, true);
    expectDues({
        {2,
         {{"AdmDue", "3000"}, {"AnnualDue", "500"}, {"AprHDue", "1500"}},
         3500,
         "Three Thousand Five Hundred"},
        {3, {{"AprDue", "-2000"}}, -2000, ""},
        {5, {{"AprtrDue", "600"}, {"RegDue", "300"}}, 900, "Nine Hundred"},
        {7, {{"AdmDue", "0.1"}, {"AnnualDue", "2.2"}, {"AprDue", "0.2"}}, 2, "Two"},
        {8, {{"AdmDue", "0.3"}, {"AnnualDue", "2.9"}, {"AprDue", "0.3"}}, 4, "Four"},
        {10, {{"AprDue", "700"}}, 700, "Seven Hundred"},
    });
    // Iqbal owes March's hostel fee alone: filled, not counted, so no row.
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM dues WHERE vno = 9").toInt(), 0);
}

TEST_F(DuesTableTest, OneTimeDuesAloneLeaveEveryMonthAtZero) {
    // With no month, only admission, annual and registration dues count: student 8's 0.3 + 2.9 is
    // 3.2 and rounds to 3, and students 3 and 10, who owe only April, get no row.
    BuildDuesTable(std::nullopt, false);
    expectDues({
        {2, {{"AdmDue", "3000"}, {"AnnualDue", "500"}}, 3500, "Three Thousand Five Hundred"},
        {5, {{"RegDue", "300"}}, 300, "Three Hundred"},
        {7, {{"AdmDue", "0.1"}, {"AnnualDue", "2.2"}}, 2, "Two"},
        {8, {{"AdmDue", "0.3"}, {"AnnualDue", "2.9"}}, 3, "Three"},
    });
}

TEST_F(DuesTableTest, TheListIsTheSameRunWithoutHostel) {
    FillDuesList(5);
    expectDues(fromSeptemberOn());
    // The months after the last one never count: Asma's unpaid March is left out.
    FillDuesList(0);
    // Month 0 leaves only April, which Asma has paid, and no row of the list has a hostel due
    // filled in.
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM dues WHERE vno = 1").toInt(), 0);
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM dues WHERE AprHDue <> 0").toInt(), 0);
}

TEST_F(DuesTableTest, EachRunReplacesThePreviousRows) {
    BuildDuesTable(11, false);
    // The second run's rows, only the one-time dues of 2, 5, 7 and 8, keep nothing of the first
    // run's months.
    BuildDuesTable(std::nullopt, false);
    EXPECT_EQ(
        db().scalar("SELECT group_concat(vno) FROM (SELECT vno FROM dues ORDER BY vno)").toString(),
        QStringLiteral("2,5,7,8"));
    BuildDuesTable(5, false);
    expectDues(fromSeptemberOn());
}

// The rows live on the connection alone: the file is not written, and the
// stored table keeps what it held.
TEST_F(DuesTableTest, TheRunLeavesTheFileUntouched) {
    // Row 99 goes into main.dues itself; after the run the unqualified name dues shows the run's
    // rows while main.dues still holds 99, so the two names reach different tables.
    sql("INSERT INTO dues (vno, tot, TotWords) VALUES (99, 5, 'Five')");
    // The database file's bytes are read before the run and compared with its bytes after it.
    QFile file(ProgramFolder::database());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    BuildDuesTable(std::nullopt, false);
    file.seek(0);
    EXPECT_EQ(file.readAll(), before);
    EXPECT_EQ(
        db().scalar("SELECT group_concat(vno) FROM (SELECT vno FROM dues ORDER BY vno)").toString(),
        QStringLiteral("2,5,7,8"));
    EXPECT_EQ(db().scalar("SELECT group_concat(vno) FROM main.dues").toString(),
              QStringLiteral("99"));
}

// Has no seeded rows: each test inserts only what its case needs.
class DuesTotalTest : public DuesFixture {};

TEST_F(DuesTotalTest, TotalsAreExactSumsRoundedHalfToEvenWithoutA16BitLimit) {
    struct Case {
        const char* admission;
        const char* annual;
        const char* april;
        qint64 tot; // 0: no row
        const char* words;
    };
    // Each case gives admission, annual and April amounts, then tot and words. 0.4 and -0.5 round
    // to 0 and give no row; 2.5 gives 2 and 3.5 gives 4, half to even; -2.5 gives -2 with empty
    // words; 36000, 32767 and -32769 reach past the 16-bit range; 1000000 + 250000 + 0.5 is
    // 1250000.5 and gives 1250000.
    const std::vector<Case> cases{
        {"0.4", "0", "0", 0, ""},
        {"2.5", "0", "0", 2, "Two"},
        {"3.5", "0", "0", 4, "Four"},
        {"-2.5", "0", "0", -2, ""},
        {"-0.5", "0", "0", 0, ""},
        {"0.1", "2.2", "0.2", 2, "Two"},
        {"0.3", "2.9", "0.3", 4, "Four"},
        {"0", "36000", "0", 36000, "Thirty-Six Thousand"},
        {"32767", "0", "0", 32767, "Thirty-Two Thousand Seven Hundred Sixty-Seven"},
        {"-32768", "0", "-1", -32769, ""},
        {"1000000", "250000", "0.5", 1250000, "One Million Two Hundred Fifty Thousand"},
    };
    for (const Case& c : cases) {
        // Both tables are emptied so each case holds exactly one student.
        sql("DELETE FROM school; DELETE FROM \"2026\"");
        // The amounts are bound as doubles parsed from the case text, and each due column is
        // expected to read back as that same text.
        db().exec(
            QStringLiteral("INSERT INTO school (vno, inschool, admission_fee, annual_fee) "
                           "VALUES (1, 1, ?, ?)"),
            {QString::fromUtf8(c.admission).toDouble(), QString::fromUtf8(c.annual).toDouble()});
        db().exec(QStringLiteral("INSERT INTO \"2026\" (vno, inschool, April) VALUES (1, 1, ?)"),
                  {QString::fromUtf8(c.april).toDouble()});
        BuildDuesTable(0, false);
        const QString label = QStringLiteral("%1 + %2 + %3").arg(c.admission, c.annual, c.april);
        if (c.tot == 0) {
            EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM dues").toInt(), 0) << label.toStdString();
            continue;
        }
        expectDues({{1,
                     {{"AdmDue", c.admission}, {"AnnualDue", c.annual}, {"AprDue", c.april}},
                     c.tot,
                     c.words}});
    }
    EXPECT_TRUE(messages().shown().isEmpty());
}

TEST_F(DuesTotalTest, AStudentNumberGivenTwiceInTheMasterTableGivesOneRow) {
    // Two school rows share vno 1; the run gives one row, taking the 700 of the first inserted row
    // plus April's 50 for a tot of 750.
    sql("INSERT INTO school (vno, inschool, admission_fee) VALUES (1, 1, 700), (1, 1, 900)");
    sql("INSERT INTO \"2026\" (vno, inschool, April) VALUES (1, 1, 50)");
    BuildDuesTable(0, false);
    expectDues({{1, {{"AdmDue", "700"}, {"AprDue", "50"}}, 750, "Seven Hundred Fifty"}});
}

TEST_F(DuesTotalTest, AnEmptyRollGivesAnEmptyTable) {
    // Row 99 is left from before and the only session student is off roll, so the run empties the
    // table even with every month and hostel.
    sql("INSERT INTO dues (vno, tot) VALUES (99, 5)");
    sql("INSERT INTO \"2026\" (vno, inschool, April) VALUES (1, 0, 500)");
    BuildDuesTable(11, true);
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM dues").toInt(), 0);
}

TEST_F(DuesTotalTest, AMissingOrInvalidSessionNamesItAndKeepsThePreviousRows) {
    sql("INSERT INTO dues (vno, tot, TotWords) VALUES (99, 5, 'Five')");
    // A session with no table, a name with more than digits and an empty name each throw a DbError
    // with its own message, and row 99 survives each.
    const std::vector<std::pair<QString, QString>> cases{
        {"2031", "The fee table of session 2031 is missing."},
        {"2026-27", "\"2026-27\" is not a valid session name: a session is named by digits only."},
        {"", "No session has been made yet."},
    };
    for (const auto& [session, message] : cases) {
        Shared().CurrentSession = session;
        try {
            BuildDuesTable(11, false);
            ADD_FAILURE() << "no failure for " << session.toStdString();
        } catch (const DbError& error) {
            EXPECT_EQ(error.message(), message);
        }
        EXPECT_EQ(db().scalar("SELECT TotWords FROM dues WHERE vno = 99").toString(), "Five");
    }
    // A table of the session's name that is no fee table.
    sql("CREATE TABLE \"2032\" (vno INTEGER)");
    Shared().CurrentSession = QStringLiteral("2032");
    try {
        BuildDuesTable(11, false);
        ADD_FAILURE() << "no failure for a table that is no fee table";
    } catch (const DbError& error) {
        EXPECT_TRUE(error.message().startsWith("The fee table of session 2032 cannot be read ("))
            << error.message().toStdString();
    }
    EXPECT_EQ(db().scalar("SELECT TotWords FROM dues WHERE vno = 99").toString(), "Five");
}

TEST_F(DuesTotalTest, AFailureRollsTheWholeRunBack) {
    sql("INSERT INTO dues (vno, tot, TotWords) VALUES (99, 5, 'Five')");
    // Student 2's 1e300 fails the adding up; after the throw dues holds only 99, so student 1's
    // row is undone too.
    sql("INSERT INTO school (vno, inschool, admission_fee) VALUES (1, 1, 100), (2, 1, 1e300)");
    sql("INSERT INTO \"2026\" (vno, inschool) VALUES (1, 1), (2, 1)");
    try {
        BuildDuesTable(11, false);
        ADD_FAILURE() << "no failure";
    } catch (const DbError& error) {
        EXPECT_EQ(error.message(), "An amount of student 2 is too large to be added up.");
    }
    EXPECT_EQ(db().scalar("SELECT group_concat(vno) FROM dues").toString(), "99");
    // The connection is usable again: the next run goes through.
    sql("UPDATE school SET admission_fee = 50 WHERE vno = 2");
    // With the fee lowered to 50, a run on the same connection writes both students.
    BuildDuesTable(std::nullopt, false);
    expectDues(
        {{1, {{"AdmDue", "100"}}, 100, "One Hundred"}, {2, {{"AdmDue", "50"}}, 50, "Fifty"}});
}

} // namespace
} // namespace qm::test
