/*
 * Tests that each main-report print function sets up its report control and prints the right rows.
 * The fixture writes the default templates, fixes today at 2026-12-14, clears the print log, and
 * then seeds transactions and teachers. Each test calls one print function and reads back what
 * `PrintLog::last()` holds: the control, the template file, the selection, the caption and the
 * printed texts. TearDown undoes the clock and the print log.
 */
#include "app/MainReports.h"

#include "TempProgramFolder.h"
#include "app/Startup.h"
#include "core/Clock.h"
#include "db/Database.h"
#include "reports/PrintLog.h"
#include "reports/ReportControl.h"

#include <gtest/gtest.h>

using namespace qm;

namespace {

class MainReportsTest : public ::testing::Test {
protected:
    void SetUp() override {
        WriteDefaultTemplates();
        // Every seeded date is placed against this day: 2026-12-01 falls in the same month,
        // 2025-12-14 is the same day a year earlier, and 2026-11-30 is the last day of the month
        // before.
        Clock::setToday(QDate(2026, 12, 14));
        PrintLog::clear();
        Connection& db = DbConnection();
        // Each row is a deposit of 100 to account 1, and its Description is the label that
        // printed() later searches for.
        for (const auto& [date, what] :
             std::vector<std::pair<const char*, const char*>>{{"2026-12-14", "Paid today"},
                                                              {"2026-12-01", "Paid this month"},
                                                              {"2025-12-14", "Paid a year ago"},
                                                              {"2026-11-30", "Paid last month"}})
            db.exec(
                QStringLiteral(
                    "INSERT INTO transactions (TransactionNumber, TransactionDate, Description, "
                    "AccountID, DepositAmount) VALUES (1, ?, ?, 1, 100)"),
                {QLatin1String(date), QLatin1String(what)});
        // Status 1 marks the serving teacher and 0 the former one; both rows have the same salary.
        for (const auto& [name, serving] : std::vector<std::pair<const char*, int>>{
                 {"Serving Teacher", 1}, {"Former Teacher", 0}})
            db.exec(QStringLiteral(
                        "INSERT INTO teacher (name, status, net_salary) VALUES (?, ?, 25000)"),
                    {QLatin1String(name), serving});
    }
    void TearDown() override {
        // Hands Clock a null date in place of the fixed day set in SetUp.
        Clock::setToday(QDate());
        PrintLog::clear();
    }

    // Matches by substring on any text of the last printed report, so the labels are chosen so
    // that none contains another.
    static bool printed(const QString& text) {
        for (const QString& t : PrintLog::last().texts)
            if (t.contains(text))
                return true;
        return false;
    }

    // Declared before the two controls, so it is built first and destroyed last.
    test::TempProgramFolder folder;
    ReportControl cr1{QStringLiteral("cr1")};
    ReportControl teachCer{QStringLiteral("Teach_cer")};
};

} // namespace

// The selection and heading set here are leftovers; the test expects both to be empty in the
// printed report.
TEST_F(MainReportsTest, TheRegisterStartsFromAClearedControl) {
    cr1.setRecordSelection(QStringLiteral("{school.vno} = 1"));
    cr1.setReportHeading(QStringLiteral("Left over"));
    PrintAdmissionRegister(cr1);
    const PrintedReport report = PrintLog::last();
    EXPECT_EQ(report.control, QStringLiteral("cr1"));
    EXPECT_EQ(report.reportFile, QStringLiteral("awr.rpt"));
    EXPECT_EQ(report.selection, QString());
    EXPECT_EQ(report.heading, QString());
    EXPECT_EQ(report.caption, QStringLiteral("Admission/Withdrawl Register"));
}

TEST_F(MainReportsTest, TodaysAndThisMonthsTransactions) {
    PrintTodaysTransactions(cr1);
    EXPECT_EQ(PrintLog::last().selection,
              QStringLiteral("{Transactions.TransactionDate} = currentDate "));
    EXPECT_EQ(PrintLog::last().caption, QStringLiteral("Today's Transactions Report"));
    EXPECT_TRUE(printed(QStringLiteral("Paid today")));
    EXPECT_FALSE(printed(QStringLiteral("Paid this month")));

    PrintThisMonthsTransactions(cr1);
    EXPECT_EQ(PrintLog::last().caption, QStringLiteral("Current Month's Transactions Report"));
    EXPECT_TRUE(printed(QStringLiteral("Paid today")));
    EXPECT_TRUE(printed(QStringLiteral("Paid this month")));
    EXPECT_FALSE(printed(QStringLiteral("Paid a year ago")))
        << "the same month of another year is not this month";
    EXPECT_FALSE(printed(QStringLiteral("Paid last month")));
}

TEST_F(MainReportsTest, SalariesListOnlyServingTeachers) {
    teachCer.setRecordSelection(QStringLiteral("{teacher.name} = 'Former Teacher'"));
    // Both the file and the selection set here are expected to be replaced: teach_sal.rpt is
    // printed with the serving-teacher filter.
    teachCer.setReportFile(folder.file(QStringLiteral("teach_exp.rpt")));
    PrintSalaries(teachCer);
    EXPECT_EQ(PrintLog::last().control, QStringLiteral("Teach_cer"));
    EXPECT_EQ(PrintLog::last().reportFile, QStringLiteral("teach_sal.rpt"));
    EXPECT_EQ(PrintLog::last().selection, QStringLiteral("{teacher.status} = true"));
    EXPECT_TRUE(printed(QStringLiteral("Serving Teacher")));
    EXPECT_FALSE(printed(QStringLiteral("Former Teacher")));
    EXPECT_EQ(teachCer.zoom(), 89);
}
