/*
 * Tests the dues menu commands: that each slip and list command under the Reports menu maps to the
 * right DuesRun, and that running one fills `dues` and prints it on the right report control with
 * the right settings. commandsUnder walks CommandTable's menus by popup caption and expectRuns
 * checks the captions and runs in menu order. The printing tests build on DuesFixture, write the
 * default report templates and clear PrintLog in SetUp and TearDown, so PrintLog::all holds only
 * what the test itself printed.
 */
#include "dues/DuesCommands.h"

#include "DuesFixture.h"
#include "app/Startup.h"
#include "core/CommandTable.h"
#include "core/ProgramFolder.h"
#include "reports/MainReportControls.h"
#include "reports/PrintLog.h"

namespace qm::test {
namespace {

// The commands under a menu path, by caption.
QList<std::pair<QString, Command>> commandsUnder(const QStringList& path) {
    // Descends one popup per caption; an empty path gives the top-level commands.
    const QList<MenuEntry>* entries = &CommandTable::menus();
    for (const QString& caption : path) {
        const MenuEntry* found = nullptr;
        for (const MenuEntry& entry : *entries) {
            // No break, so when two popups share a caption the last one is taken.
            if (entry.kind == MenuEntry::Kind::Popup && entry.caption == caption)
                found = &entry;
        }
        // An unknown caption gives an empty list, which expectRuns then fails on unless no
        // commands were expected.
        if (!found)
            return {};
        entries = &found->entries;
    }
    QList<std::pair<QString, Command>> commands;
    for (const MenuEntry& entry : *entries) {
        if (entry.kind == MenuEntry::Kind::Command)
            commands.append({entry.caption, entry.command});
    }
    return commands;
}

using Runs = std::vector<std::pair<QString, DuesRun>>;

// Commands and expected runs must match in number and order; runOf turns a command into its
// DuesRun, and a command with none stops the check at that caption.
void expectRuns(const QList<std::pair<QString, Command>>& commands, const Runs& expected,
                std::optional<DuesRun> (*runOf)(const Command&)) {
    ASSERT_EQ(size_t(commands.size()), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const auto& [caption, command] = commands[qsizetype(i)];
        EXPECT_EQ(caption, expected[i].first);
        const auto run = runOf(command);
        ASSERT_TRUE(run) << caption.toStdString();
        EXPECT_EQ(*run, expected[i].second) << caption.toStdString();
    }
}

// A DuesRun pairs the school-year month index, April being 0, with whether hostel is filled.
// Admission / Annual has no month and Yearly is 11; each monthly slip carries its own index but
// only April fills hostel; the three terms end at 4, 8 and 11.
TEST(DuesCommandRuns, TheSlipCommandsCountFromAprilAndOnlyAprilFillsHostel) {
    expectRuns(commandsUnder({"Reports", "Print Dues Slip"}),
               {{"Admission / Annual", {std::nullopt, false}}, {"Yearly", {11, false}}},
               &DuesSlipRun);
    expectRuns(commandsUnder({"Reports", "Print Dues Slip", "Monthly"}),
               {{"April", {0, true}},
                {"May", {1, false}},
                {"June", {2, false}},
                {"July", {3, false}},
                {"August", {4, false}},
                {"September", {5, false}},
                {"October", {6, false}},
                {"November", {7, false}},
                {"December", {8, false}},
                {"January", {9, false}},
                {"Febuary", {10, false}},
                {"March", {11, false}}},
               &DuesSlipRun);
    expectRuns(commandsUnder({"Reports", "Print Dues Slip", "Quarterly"}),
               {{"1st Term (Apr - Aug)", {4, false}},
                {"2nd Term (Sep - Dec)", {8, false}},
                {"3rd Term (Jan - March)", {11, false}}},
               &DuesSlipRun);
}

// The list runs carry the same twelve indices as the monthly slips, each with hostel unfilled.
TEST(DuesCommandRuns, TheListCommandsNeverFillHostel) {
    const char* months[] = {"April",   "May",      "June",     "July",    "August",  "September",
                            "October", "November", "December", "January", "Febuary", "March"};
    Runs expected;
    for (int k = 0; k < 12; ++k)
        expected.push_back({QString::fromUtf8(months[k]), {k, false}});
    expectRuns(commandsUnder({"Reports", "Print Dues List"}), expected, &DuesListRun);
    // A DuesList command whose number is 0 gives no run.
    EXPECT_FALSE(DuesListRun(Command::run(MainCommand::DuesList, 0)));
}

class DuesCommandsTest : public DuesFixture {
protected:
    // Asma owes an admission fee of 500 and April tuition of 300, so 800 in all; Bilal owes only a
    // hostel amount of 900.
    void SetUp() override {
        DuesFixture::SetUp();
        WriteDefaultTemplates();
        PrintLog::clear();
        sql("INSERT INTO school (vno, name, inschool, admission_fee) VALUES (1, 'Asma', 1, 500), "
            "(2, 'Bilal', 1, 0)");
        sql("INSERT INTO \"2026\" (vno, inschool, April, HApr) VALUES (1, 1, 300, 0), "
            "(2, 1, 0, 900)");
    }
    void TearDown() override { PrintLog::clear(); }

    // Matches part of any text of the last printed report, so a name or a phrase inside a longer
    // field counts.
    static bool printed(const QString& text) {
        for (const QString& t : PrintLog::last().texts) {
            if (t.contains(text))
                return true;
        }
        return false;
    }

    MainReportControls reports;
};

// cr1 starts with a selection, heading and caption left over; the slip run clears all three, so
// every row prints, and sets dues.rpt with zoom 89 and window state 2. AprHDue sums to 0 for this
// run, so Bilal, who owes only hostel, gets no slip, while Asma's 500 + 300 prints as "Eight
// Hundred".
TEST_F(DuesCommandsTest, SlipsPrintEveryRowOnAClearedCr1) {
    reports.cr1.setRecordSelection(QStringLiteral("{school.vno} = 2"));
    reports.cr1.setReportHeading(QStringLiteral("Left over"));
    reports.cr1.setWindowCaption(QStringLiteral("Left over"));
    RunDuesSlips(reports, Command::run(MainCommand::DuesSlips, 4));
    ASSERT_EQ(PrintLog::all().size(), 1);
    const PrintedReport slip = PrintLog::last();
    EXPECT_EQ(slip.control, "cr1");
    EXPECT_EQ(slip.reportFile, "dues.rpt");
    EXPECT_EQ(slip.selection, "");
    EXPECT_EQ(slip.heading, "");
    EXPECT_EQ(slip.caption, "");
    EXPECT_TRUE(printed("Asma"));
    EXPECT_TRUE(printed("Eight Hundred"));
    EXPECT_FALSE(printed("Bilal")); // hostel dues alone
    EXPECT_EQ(reports.cr1.reportFile(), ProgramFolder::file("dues.rpt"));
    EXPECT_EQ(reports.cr1.zoom(), 89);
    EXPECT_EQ(reports.cr1.previewWindowState(), 2);
    EXPECT_EQ(db().scalar("SELECT SUM(AprHDue) FROM dues").toDouble(), 0.0);
    EXPECT_TRUE(messages().shown().isEmpty());
}

// The list prints on due_list with dueslist.rpt, the database as its first data file, user Admin,
// zoom 89 and window state 2, and leaves cr1's report file empty. Student 1's tot is 500 + 300 =
// 800.
TEST_F(DuesCommandsTest, TheListPrintsOnItsOwnControlWithItsOwnSettings) {
    RunDuesList(reports, Command::run(MainCommand::DuesList, 5));
    ASSERT_EQ(PrintLog::all().size(), 1);
    EXPECT_EQ(PrintLog::last().control, "due_list");
    EXPECT_EQ(PrintLog::last().reportFile, "dueslist.rpt");
    EXPECT_EQ(PrintLog::last().selection, "");
    EXPECT_TRUE(printed("Asma"));
    const ReportControl& list = reports.due_list;
    EXPECT_EQ(list.reportFile(), ProgramFolder::file("dueslist.rpt"));
    EXPECT_EQ(list.dataFile(0), ProgramFolder::database());
    EXPECT_EQ(list.logonUser(), "Admin");
    EXPECT_EQ(list.zoom(), 89);
    EXPECT_EQ(list.previewWindowState(), 2);
    // cr1 is not touched.
    EXPECT_EQ(reports.cr1.reportFile(), "");
    EXPECT_EQ(db().scalar("SELECT tot FROM dues WHERE vno = 1").toLongLong(), 800);
}

// With no session rows each run still prints one report and shows no message, the list first and
// then the one-time slip.
TEST_F(DuesCommandsTest, AnEmptyTableStillPrints) {
    sql("DELETE FROM \"2026\"");
    RunDuesList(reports, Command::run(MainCommand::DuesList, 3));
    RunDuesSlips(reports, Command::run(MainCommand::DuesSlipsOneTime));
    ASSERT_EQ(PrintLog::all().size(), 2);
    EXPECT_EQ(PrintLog::all().at(0).reportFile, "dueslist.rpt");
    EXPECT_EQ(PrintLog::all().at(1).reportFile, "dues.rpt");
    EXPECT_TRUE(messages().shown().isEmpty());
}

// Session 2031 has no fee table, so both runs show the same message with that reason and nothing
// is printed.
TEST_F(DuesCommandsTest, AFailedRunSaysWhatFailedAndPrintsNothing) {
    Shared().CurrentSession = QStringLiteral("2031");
    RunDuesSlips(reports, Command::run(MainCommand::DuesSlips, 3));
    RunDuesList(reports, Command::run(MainCommand::DuesList, 3));
    EXPECT_TRUE(PrintLog::all().isEmpty());
    const QString text = "The dues could not be worked out, so nothing was printed. Reason: The "
                         "fee table of session 2031 is missing.";
    EXPECT_EQ(messages().texts(), (QStringList{text, text}));
}

// Dues with fractions print as stored on the slip and the list; the total is
// the stored whole number.
class FractionDuesTest : public DuesFixture {
protected:
    // Chand owes 2,500.50, 1,200.25 and 300.75 with nothing paid; Dania owes 0.50 admission and
    // 99.75 in Apriltr.
    void SetUp() override {
        DuesFixture::SetUp();
        WriteDefaultTemplates();
        PrintLog::clear();
        sql("INSERT INTO school (vno, name, inschool, admission_fee, annual_fee, registration_fee) "
            "VALUES (3, 'Chand', 1, 2500.50, 1200.25, 300.75), (4, 'Dania', 1, 0.50, 0, 0)");
        sql("INSERT INTO \"2026\" (vno, inschool, AdmPaid, AnnualPaid, RegPaid, Apriltr) "
            "VALUES (3, 1, 0, 0, 0, 0), (4, 1, 0, 0, 0, 99.75)");
    }
    void TearDown() override { PrintLog::clear(); }

    MainReportControls reports;
};

TEST_F(FractionDuesTest, SlipsAndListPrintTheAmountsAsStored) {
    RunDuesSlips(reports, Command::run(MainCommand::DuesSlips, 4)); // April
    RunDuesList(reports, Command::run(MainCommand::DuesList, 4));
    ASSERT_EQ(PrintLog::all().size(), 2) << messages().texts().join(u'\n').toStdString();
    const struct {
        const char* report;
        QStringList printed;
        QStringList notPrinted;
    } cases[] = {
        // 2,500.5 + 1,200.25 + 300.75 is 4,001.5, stored as 4,002; 0.5 + 99.75 as 100.
        // Every amount with its two places at least, as the receipts print money.
        {"dues.rpt",
         {"2,500.50", "1,200.25", "300.75", "4,002.00", "0.50", "99.75", "100.00"},
         {"2,501.00", "1,200.00", "301.00", "2,500.5", "0.5"}},
        // The list shows no months; its totals: 2,500.5 + 0.5 is 2,501 exactly.
        {"dueslist.rpt",
         {"2,500.50", "1,200.25", "300.75", "4,002.00", "0.50", "100.00", "2,501.00", "4,102.00"},
         {"1,200.00", "301.00", "2,500.5"}},
    };
    // The reports are checked in print order, the slips first and then the list, matching cases.
    for (int i = 0; i < 2; ++i) {
        const auto& c = cases[i];
        const PrintedReport& report = PrintLog::all().at(i);
        ASSERT_EQ(report.reportFile, QLatin1String(c.report));
        for (const QString& text : c.printed)
            EXPECT_TRUE(report.texts.contains(text)) << c.report << " lacks " << text.toStdString();
        for (const QString& text : c.notPrinted)
            EXPECT_FALSE(report.texts.contains(text)) << c.report << " has " << text.toStdString();
    }
    EXPECT_TRUE(messages().shown().isEmpty());
}

} // namespace
} // namespace qm::test
