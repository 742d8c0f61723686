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
    const QList<MenuEntry>* entries = &CommandTable::menus();
    for (const QString& caption : path) {
        const MenuEntry* found = nullptr;
        for (const MenuEntry& entry : *entries) {
            if (entry.kind == MenuEntry::Kind::Popup && entry.caption == caption)
                found = &entry;
        }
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

TEST(DuesCommandRuns, TheListCommandsNeverFillHostel) {
    const char* months[] = {"April",   "May",      "June",     "July",    "August",  "September",
                            "October", "November", "December", "January", "Febuary", "March"};
    Runs expected;
    for (int k = 0; k < 12; ++k)
        expected.push_back({QString::fromUtf8(months[k]), {k, false}});
    expectRuns(commandsUnder({"Reports", "Print Dues List"}), expected, &DuesListRun);
    EXPECT_FALSE(DuesListRun(Command::run(MainCommand::DuesList, 0)));
}

class DuesCommandsTest : public DuesFixture {
protected:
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

    static bool printed(const QString& text) {
        for (const QString& t : PrintLog::last().texts) {
            if (t.contains(text))
                return true;
        }
        return false;
    }

    MainReportControls reports;
};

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

TEST_F(DuesCommandsTest, AnEmptyTableStillPrints) {
    sql("DELETE FROM \"2026\"");
    RunDuesList(reports, Command::run(MainCommand::DuesList, 3));
    RunDuesSlips(reports, Command::run(MainCommand::DuesSlipsOneTime));
    ASSERT_EQ(PrintLog::all().size(), 2);
    EXPECT_EQ(PrintLog::all().at(0).reportFile, "dueslist.rpt");
    EXPECT_EQ(PrintLog::all().at(1).reportFile, "dues.rpt");
    EXPECT_TRUE(messages().shown().isEmpty());
}

TEST_F(DuesCommandsTest, AFailedRunSaysWhatFailedAndPrintsNothing) {
    Shared().CurrentSession = QStringLiteral("2031");
    RunDuesSlips(reports, Command::run(MainCommand::DuesSlips, 3));
    RunDuesList(reports, Command::run(MainCommand::DuesList, 3));
    EXPECT_TRUE(PrintLog::all().isEmpty());
    const QString text = "The dues could not be worked out, so nothing was printed. Reason: The "
                         "fee table of session 2031 is missing.";
    EXPECT_EQ(messages().texts(), (QStringList{text, text}));
}

} // namespace
} // namespace qm::test
