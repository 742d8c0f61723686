/*
 * Checks the program's command table against the menus, tool bars and keys the users know. Helpers
 * turn each menu entry into one line of text: separators, side-bar titles, popups with their
 * entries indented, and commands with their shortcut and target. A whole menu is then compared as
 * a single string, so its first differing line shows in the failure. Further tests count hidden
 * entries, list each tool bar's buttons with their targets, and check that no button shares a key
 * with a menu entry, another button or the window keys.
 */
#include "core/CommandTable.h"

#include <QKeySequence>
#include <QStringList>
#include <gtest/gtest.h>
#include <ostream>

namespace qm {
namespace {

// Gives each main-window command its enumerator's name for the rendered text. A value outside the
// switch renders as ?, which no expected line holds.
QString mainCommandName(MainCommand command) {
    switch (command) {
    case MainCommand::LogOut:
        return QStringLiteral("LogOut");
    case MainCommand::Exit:
        return QStringLiteral("Exit");
    case MainCommand::CompactAndRepair:
        return QStringLiteral("CompactAndRepair");
    case MainCommand::AdmissionRegister:
        return QStringLiteral("AdmissionRegister");
    case MainCommand::TodaysTransactions:
        return QStringLiteral("TodaysTransactions");
    case MainCommand::MonthsTransactions:
        return QStringLiteral("MonthsTransactions");
    case MainCommand::SalariesReport:
        return QStringLiteral("SalariesReport");
    case MainCommand::DuesSlipsOneTime:
        return QStringLiteral("DuesSlipsOneTime");
    case MainCommand::DuesSlips:
        return QStringLiteral("DuesSlips");
    case MainCommand::DuesList:
        return QStringLiteral("DuesList");
    }
    return QStringLiteral("?");
}

// "NewBank" opens a window, "!DuesSlips 8" is a main-window command with its
// month, "nothing" does nothing.
QString target(const Command& command) {
    switch (command.kind) {
    case Command::Kind::Nothing:
        return QStringLiteral("nothing");
    case Command::Kind::OpenWindow:
        return command.window;
    case Command::Kind::Main:
        break;
    }
    // Reached only for main-window commands. A month of zero is left off, so "!DuesSlips 8"
    // carries a month and "!LogOut" does not.
    QString text = QLatin1Char('!') + mainCommandName(command.main);
    if (command.month)
        text += QLatin1Char(' ') + QString::number(command.month);
    return text;
}

// The side bar's title, or the caption marked as malformed.
QString sideBarTitle(const QString& caption) {
    const QString head = QStringLiteral("{SIDEBAR:TEXT|CAPTION:");
    const QString tail =
        QStringLiteral("|Font:Arial|BOLD|Fsize:10|Fcolor:16777215|Bcolor:255|Gradient}");
    if (!caption.startsWith(head) || !caption.endsWith(tail))
        return QStringLiteral("?? ") + caption;
    // The title is what lies between the two, so for the System menu's side bar only "Sys Task" is
    // left.
    return caption.mid(head.size(), caption.size() - head.size() - tail.size());
}

// One line per entry; a popup's entries follow it, indented.
void render(const QList<MenuEntry>& entries, const QString& indent, QStringList& lines) {
    for (const MenuEntry& entry : entries) {
        // Side bars never get the hidden mark; only separators, popups and commands do.
        const QString hidden = entry.hidden ? QStringLiteral(" (hidden)") : QString();
        switch (entry.kind) {
        case MenuEntry::Kind::Separator:
            lines << indent + entry.caption + hidden;
            break;
        case MenuEntry::Kind::SideBar:
            lines << indent + QLatin1Char('[') + sideBarTitle(entry.caption) + QLatin1Char(']');
            break;
        case MenuEntry::Kind::Popup:
            lines << indent + entry.caption + hidden + QLatin1Char(':');
            // Each level of popup adds two spaces before its entries, as the nested Monthly dues
            // slips show.
            render(entry.entries, indent + QStringLiteral("  "), lines);
            break;
        case MenuEntry::Kind::Command: {
            // A command without a shortcut shows no key; with one, the key follows the quoted
            // caption after a space, as in "Log out" F2.
            const QString key =
                entry.shortcut.isEmpty() ? QString() : QLatin1Char(' ') + entry.shortcut;
            lines << indent + QLatin1Char('"') + entry.caption + QLatin1Char('"') + key + hidden +
                         QStringLiteral(" -> ") + target(entry.command);
            break;
        }
        }
    }
}

// Pairs a top-level menu's caption with the text its entries must render to.
struct MenuCase {
    const char* menu;
    const char* expected;
};

// Written from the menus as the users know them, independently of the table.
const MenuCase kMenus[] = {
    {"System", R"m([Sys Task]
"Log out" F2 -> !LogOut
"Exit" F3 -> !Exit)m"},
    {"Add", R"m([Add New]
"New System User" -> NewUser
"New Student" F5 -> newstud
"New Session" -> NewSes
-
"New Non-Teaching Staff" -> NewStaff
"New Teacher" -> teach
"New Task" (hidden) -> nothing
"New Transport Route" -> NewTrans
"New Driver" -> NewDriver
Accounts:
  [Accounts]
  "Bank Account" -> NewBank
  "New Account Type" -> NewAcTyp
  "New Account Name" -> NewAcNm
-
Academics:
  [Academics]
  "New Subject" -> NewSubj
  "New Class/Level" -> NewClass
  "New Examination/Test" -> NewExam
-
Stock (hidden):
  [Stock]
  "New Stock Item" -> nothing)m"},
    {"Modify", R"m([MODIFY DATA]
Students Basic:
  [Basic]
  "Current Students Records" -> Modstud
  "Droped Students Records (Current Session)" (hidden) -> nothing
  "Droped Students Records (Other Session)" (hidden) -> nothing
-
Students Accounts:
  [Accounts]
  "Current Students Records" -> ModStudAcc
  "Droped Students Records (Current Session)" (hidden) -> nothing
  "Droped Students Records (Other Session)" (hidden) -> nothing
-
"Teacher Records" -> ModTeach
-
"Non-Teaching Staff" -> ModStaff
-
"School Info" F6 -> sch
-
"Report Options" -> SelRpt
-
"Bank" -> ModBank
-
"Current Login Password" -> ModPass
-
"Tasks" (hidden) -> nothing
-
"Stock Item" (hidden) -> nothing
-
"Transport Route" -> Mod_Trn_rut
-
"Driver" -> ModDriver
-
"Examination/Test Result" -> ModExam
-
"Change Default Session" -> Change_session)m"},
    {"View", R"m([VIEW]
"Admission/Withdrawl Register" -> !AdmissionRegister
-
"Droped Student Records" (hidden) -> nothing
-
"Report Options" (hidden) -> nothing)m"},
    {"Cash Management", R"m([Cash Management]
"Withdraw From Bank" (hidden) -> nothing
-
"Send To Bank" -> Bank_Send
-
"Expenditure" -> Exp
-
Income:
  [Income]
  "General Income" -> frmMiscIncome
  -
  "Admission/Annual Fee" -> VeFee
  -
  "Monthly Dues" -> Stud_fee
  -
  "Quarterly Dues" -> nothing
  -
  "Yearly Dues" -> nothing)m"},
    {"Academics", R"m([ACADEMICS]
"Marks Entry" -> MarksEntry
-
"Subject-Wise Result" -> Subj_result
-
"Indivisual Student Academic Year Result" -> Stud_result_Year
-
"Class/Level-wise Academic Year Result" -> cls_result_Year
-
"Individual Student Result" -> Stud_reslt
-
"Class/Level-wise Result" -> cls_result)m"},
    {"Reports", R"m([View Reports]
"Class/Level-Wise Reports" -> viewClassrpt
-
Student Absentee Reports (hidden):
  [Student Absentee]
  "Current Day" -> nothing
  -
  "Student [From(Date)  & To(Date)]" -> nothing
  -
  "Classwise" -> nothing
  -
  " Datewise [From(Date)  & To(Date)]" -> nothing
-
Staff Absentee Reports (hidden):
  [Staff Absentee]
  "Current Day" -> nothing
  -
  "Teacher [From(Date)  & To(Date)]" -> nothing
  -
  "Non-Teaching Staff [From(Date)  & To(Date)]" -> nothing
  -
  "Datewise [From(Date)  & To(Date)]" -> nothing
-
Transactions Report:
  [Transactions]
  "Current Day" -> !TodaysTransactions
  -
  "Current Month" -> !MonthsTransactions
  -
  "By Date [From(Date)  & To(Date)]" -> sel_dat_range
  -
  "Account Name" -> sel_acc
  -
  "Account Type" -> sel_acct
  -
  "Detail Transactions Report" -> frmDet_Trns_rep
-
"Transportwise Reports" -> Sel_Trn_rpt
-
Print Dues Slip:
  [View Dues]
  "Admission / Annual" -> !DuesSlipsOneTime
  -
  Monthly:
    [Monthwise Dues Reports]
    "April" -> !DuesSlips 4
    "May" -> !DuesSlips 5
    "June" -> !DuesSlips 6
    "July" -> !DuesSlips 7
    "August" -> !DuesSlips 8
    "September" -> !DuesSlips 9
    "October" -> !DuesSlips 10
    "November" -> !DuesSlips 11
    "December" -> !DuesSlips 12
    "January" -> !DuesSlips 1
    "Febuary" -> !DuesSlips 2
    "March" -> !DuesSlips 3
  -
  Quarterly:
    [Quarterly Dues]
    "1st Term (Apr - Aug)" -> !DuesSlips 8
    "2nd Term (Sep - Dec)" -> !DuesSlips 12
    "3rd Term (Jan - March)" -> !DuesSlips 3
  -
  "Yearly" -> !DuesSlips 3
-
Print Dues List:
  "April" -> !DuesList 4
  "May" -> !DuesList 5
  "June" -> !DuesList 6
  "July" -> !DuesList 7
  "August" -> !DuesList 8
  "September" -> !DuesList 9
  "October" -> !DuesList 10
  "November" -> !DuesList 11
  "December" -> !DuesList 12
  "January" -> !DuesList 1
  "Febuary" -> !DuesList 2
  "March" -> !DuesList 3
-
"Ledger Report" -> sel_acc_Ledger
"Stock Report" (hidden) -> nothing
-
"Salaries Report" -> !SalariesReport)m"},
    {"Tools", R"m([Misc Tools]
Print ID Cards:
  "Single Student" -> ID_Stud
  "Classwise" -> ID_Class
Print Staff Certificate:
  [Staff]
  "Teacher Service Certificate (Existing)" -> teach_cert_exist
  -
  "Teacher Experience Certificate (Old)" -> Teach_cert
-
Print Student Certificate:
  [Student Certificates]
  "General Certificate" -> stud_cert_gen
  -
  "Academics Certificate" -> Stud_Cert
  -
  "Sports Certificate" -> Stud_cert_sports
  -
  "Character Certificate" -> Stud_cert_chr
  -
  "School Leaving Certificate" -> frmDropStud
  -
  "Date Of Birth Certificate" -> stud_cert_birth
-
"Compact & Repair Database" -> !CompactAndRepair
-
"Backup Database" -> FRM_BACK_UP
"Restore Database" -> FRM_RESTORE
-
"Check for Online Updates" -> Update)m"},
    {"Help", R"m("About" -> frmAbout
"Software License Agreement" -> frmAgree)m"},
};

TEST(CommandTable, MenusInOrderWithTheirEntries) {
    const QList<MenuEntry>& menus = CommandTable::menus();
    // The table must hold exactly as many top-level menus as the expected list, in the same order,
    // since the two are matched by index.
    ASSERT_EQ(menus.size(), qsizetype(std::size(kMenus)));
    for (qsizetype i = 0; i < menus.size(); ++i) {
        const MenuCase& expected = kMenus[i];
        SCOPED_TRACE(expected.menu);
        // Every top-level entry must be a visible popup whose caption is the menu bar's text.
        EXPECT_EQ(menus[i].kind, MenuEntry::Kind::Popup);
        EXPECT_FALSE(menus[i].hidden);
        EXPECT_EQ(menus[i].caption.toStdString(), expected.menu);
        QStringList lines;
        // Only the entries are rendered, starting unindented, so each expected text begins with
        // the menu's side bar where it has one; Help has none.
        render(menus[i].entries, QString(), lines);
        EXPECT_EQ(lines.join(QLatin1Char('\n')).toStdString(), std::string(expected.expected));
    }
}

TEST(CommandTable, SideBarCaptionLanguage) {
    // The caption built for a side bar puts the title between the fixed opening and the font and
    // colour ending that sideBarTitle strips again.
    EXPECT_EQ(CommandTable::sideBarCaption(QStringLiteral("Sys Task")),
              QStringLiteral("{SIDEBAR:TEXT|CAPTION:Sys Task|Font:Arial|BOLD|Fsize:10|"
                             "Fcolor:16777215|Bcolor:255|Gradient}"));
    // A caption counts as a side bar from its opening alone, even without the font ending; plain
    // text does not count.
    EXPECT_TRUE(CommandTable::isSideBarCaption(QStringLiteral("{SIDEBAR:TEXT|CAPTION:x}")));
    EXPECT_FALSE(CommandTable::isSideBarCaption(QStringLiteral("Sys Task")));
}

// Walks the whole tree, visible popups included, and adds one for each hidden entry it meets.
void countHidden(const QList<MenuEntry>& entries, int& hidden) {
    for (const MenuEntry& entry : entries) {
        if (entry.hidden)
            ++hidden;
        else
            countHidden(entry.entries, hidden); // a hidden popup takes its entries with it
    }
}

TEST(CommandTable, FourteenHiddenEntries) {
    int hidden = 0;
    countHidden(CommandTable::menus(), hidden);
    // By the expected menus there are two in Add, six in Modify, two in View, one in Cash
    // Management and three in Reports. The two absentee popups count once each.
    EXPECT_EQ(hidden, 14);
}

TEST(CommandTable, ToolBarButtonsTopToBottom) {
    // Holds a tool bar by reference, with its buttons' expected labels and targets from top to
    // bottom.
    struct Case {
        const QList<ToolBarButton>& bar;
        QStringList expected;
    };
    const Case cases[] = {
        {CommandTable::leftToolBar(),
         {"Monthly Fee -> Stud_fee", "Admission Fee -> VeFee", "Misc. Income -> frmMiscIncome",
          "Expence Entries -> Exp", "Student Records -> Modstud",
          "Student Accounts -> ModStudAcc"}},
        {CommandTable::rightToolBar(),
         {"Class Reports -> viewClassrpt", "Transport Reports -> Sel_Trn_rpt",
          "Transaction Reports -> !TodaysTransactions", "Search Records -> Search"}},
    };
    // Each button is rendered as its label plus the same target text the menus use. A button and a
    // menu entry that open the same window therefore show the same name.
    for (const Case& c : cases) {
        QStringList buttons;
        for (const ToolBarButton& button : c.bar)
            buttons << button.label + QStringLiteral(" -> ") + target(button.command);
        EXPECT_EQ(buttons, c.expected);
    }
}

// Collects every shortcut in the tree, including hidden entries and the entries of hidden popups,
// so a key held by a hidden entry still counts as taken.
void menuShortcuts(const QList<MenuEntry>& entries, QList<QKeySequence>& keys) {
    for (const MenuEntry& entry : entries) {
        if (!entry.shortcut.isEmpty())
            keys << QKeySequence(entry.shortcut);
        menuShortcuts(entry.entries, keys);
    }
}

// Every button has a key of its own, shown nowhere else: not a menu entry's,
// nor one the main window or its child windows answer (the menu bar's F10,
// Ctrl+F4 and Ctrl+Tab between windows); a search is the desktop's Find.
TEST(CommandTable, EveryToolBarButtonHasAKeyOfItsOwn) {
    QList<QKeySequence> taken{QKeySequence(Qt::Key_F10), QKeySequence(Qt::CTRL | Qt::Key_F4),
                              QKeySequence(Qt::CTRL | Qt::Key_Tab),
                              QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab)};
    menuShortcuts(CommandTable::menus(), taken);
    // Four window keys plus four menu shortcuts make eight, so a shortcut added to or dropped from
    // the menus changes this count first.
    ASSERT_EQ(taken.size(), 8); // F2, F3, F5, F6 among them
    for (const QList<ToolBarButton>& bar :
         {CommandTable::leftToolBar(), CommandTable::rightToolBar()}) {
        for (const ToolBarButton& button : bar) {
            SCOPED_TRACE(button.label.toStdString());
            // A button's sequence must be a single key combination, not a chord of several.
            ASSERT_EQ(button.keys.count(), 1);
            EXPECT_FALSE(taken.contains(button.keys)) << button.keys.toString().toStdString();
            // Each button's key joins the taken ones, so two buttons with the same key fail as
            // well.
            taken << button.keys;
        }
    }
    // The search button comes last on the right bar and answers the platform's standard Find key.
    EXPECT_EQ(CommandTable::rightToolBar().last().label, QStringLiteral("Search Records"));
    EXPECT_EQ(CommandTable::rightToolBar().last().keys, QKeySequence(QKeySequence::Find));
    // Pins Find to Ctrl+F where this runs, so the check above compared the search button against a
    // known combination.
    EXPECT_EQ(QKeySequence(QKeySequence::Find), QKeySequence(Qt::CTRL | Qt::Key_F));
}

} // namespace
} // namespace qm
