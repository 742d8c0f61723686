/*
 * Builds the main window's menus and its two tool bars as tables of MenuEntry and ToolBarButton.
 * Small helpers make entries that open a window by name, run a MainCommand with an optional month,
 * do nothing, or stay hidden. popup puts a side-bar caption first when given a title, and
 * separated puts separators between entries. Each table is built on the first call and kept for
 * the program's life. Side-bar captions travel as one encoded string that isSideBarCaption
 * recognises by its prefix.
 */
#include "core/CommandTable.h"

#include <QStringList>

namespace qm {

namespace {

using Kind = MenuEntry::Kind;

// Every caption, window name and shortcut here comes from a UTF-8 literal.
QString text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// The shortcut defaults to none; the entry is shown and has no child entries.
MenuEntry open(const char* caption, const char* window, const char* shortcut = "") {
    return {Kind::Command, text(caption), text(shortcut), false, Command::open(text(window)), {}};
}

// Month 0 is the default. The dues slips and dues lists pass calendar months 1 to 12.
MenuEntry run(const char* caption, MainCommand command, int month = 0, const char* shortcut = "") {
    return {Kind::Command, text(caption), text(shortcut), false, Command::run(command, month), {}};
}

// An entry that does nothing when chosen.
MenuEntry inert(const char* caption) {
    return {Kind::Command, text(caption), {}, false, Command::nothing(), {}};
}

// An entry of a feature that is not built: never shown, so it carries no command.
MenuEntry hidden(const char* caption) {
    MenuEntry entry = inert(caption);
    entry.hidden = true;
    return entry;
}

MenuEntry separator() {
    // A separator carries "-" as its caption and no command.
    return {Kind::Separator, QStringLiteral("-"), {}, false, {}, {}};
}

// A popup; a non-empty side-bar title puts the side bar first.
MenuEntry popup(const char* caption, const char* sideBar, QList<MenuEntry> entries) {
    // An empty side-bar title adds nothing, as in the "Print Dues List", "Print ID Cards" and
    // "Help" popups, which pass "".
    if (*sideBar)
        entries.prepend(
            {Kind::SideBar, CommandTable::sideBarCaption(text(sideBar)), {}, false, {}, {}});
    return {Kind::Popup, text(caption), {}, false, {}, std::move(entries)};
}

MenuEntry hiddenPopup(const char* caption, const char* sideBar, QList<MenuEntry> entries) {
    // Each direct child's command becomes nothing, and only the popup itself is marked hidden; the
    // children of a nested popup keep their commands.
    for (MenuEntry& entry : entries)
        entry.command = Command::nothing();
    MenuEntry entry = popup(caption, sideBar, std::move(entries));
    entry.hidden = true;
    return entry;
}

// Entries separated from each other by separators.
QList<MenuEntry> separated(std::initializer_list<MenuEntry> entries) {
    // No separator goes before the first entry or after the last; e.g. three entries give entry,
    // separator, entry, separator, entry.
    QList<MenuEntry> list;
    for (const MenuEntry& entry : entries) {
        if (!list.isEmpty())
            list.append(separator());
        list.append(entry);
    }
    return list;
}

// April to March, the school year; month numbers are calendar months.
struct SchoolMonth {
    const char* caption;
    int month;
};
// The array's order is the menu's order, April first. The month passed to the command is the
// calendar number, so "January" runs with 1.
constexpr SchoolMonth kSchoolMonths[] = {
    {"April", 4},     {"May", 5},       {"June", 6},     {"July", 7},
    {"August", 8},    {"September", 9}, {"October", 10}, {"November", 11},
    {"December", 12}, {"January", 1},   {"Febuary", 2},  {"March", 3},
};

// Twelve entries that run the same command, one for each month, in school-year order.
QList<MenuEntry> monthEntries(MainCommand command) {
    QList<MenuEntry> list;
    for (const SchoolMonth& m : kSchoolMonths)
        list.append(run(m.caption, command, m.month));
    return list;
}

QList<MenuEntry> buildMenus() {
    const MenuEntry system = popup("System", "Sys Task",
                                   {
                                       run("Log out", MainCommand::LogOut, 0, "F2"),
                                       run("Exit", MainCommand::Exit, 0, "F3"),
                                   });

    // Window names are passed exactly as written, case and spelling included, because open carries
    // them as the name of the window to open.
    const MenuEntry add = popup("Add", "Add New",
                                {
                                    open("New System User", "NewUser"),
                                    open("New Student", "newstud", "F5"),
                                    open("New Session", "NewSes"),
                                    separator(),
                                    open("New Non-Teaching Staff", "NewStaff"),
                                    open("New Teacher", "teach"),
                                    hidden("New Task"),
                                    open("New Transport Route", "NewTrans"),
                                    open("New Driver", "NewDriver"),
                                    popup("Accounts", "Accounts",
                                          {
                                              open("Bank Account", "NewBank"),
                                              open("New Account Type", "NewAcTyp"),
                                              open("New Account Name", "NewAcNm"),
                                          }),
                                    separator(),
                                    popup("Academics", "Academics",
                                          {
                                              open("New Subject", "NewSubj"),
                                              open("New Class/Level", "NewClass"),
                                              open("New Examination/Test", "NewExam"),
                                          }),
                                    separator(),
                                    hiddenPopup("Stock", "Stock", {inert("New Stock Item")}),
                                });

    // Built as a list so that separated places a separator between each of the fourteen items,
    // around the hidden ones too; popup then adds the "MODIFY DATA" side bar in front.
    QList<MenuEntry> modifyEntries = separated({
        popup("Students Basic", "Basic",
              {
                  open("Current Students Records", "Modstud"),
                  hidden("Droped Students Records (Current Session)"),
                  hidden("Droped Students Records (Other Session)"),
              }),
        popup("Students Accounts", "Accounts",
              {
                  open("Current Students Records", "ModStudAcc"),
                  hidden("Droped Students Records (Current Session)"),
                  hidden("Droped Students Records (Other Session)"),
              }),
        open("Teacher Records", "ModTeach"),
        open("Non-Teaching Staff", "ModStaff"),
        open("School Info", "sch", "F6"),
        open("Report Options", "SelRpt"),
        open("Bank", "ModBank"),
        open("Current Login Password", "ModPass"),
        hidden("Tasks"),
        hidden("Stock Item"),
        open("Transport Route", "Mod_Trn_rut"),
        open("Driver", "ModDriver"),
        open("Examination/Test Result", "ModExam"),
        open("Change Default Session", "Change_session"),
    });
    const MenuEntry modify = popup("Modify", "MODIFY DATA", modifyEntries);

    const MenuEntry view =
        popup("View", "VIEW",
              separated({
                  run("Admission/Withdrawl Register", MainCommand::AdmissionRegister),
                  hidden("Droped Student Records"),
                  hidden("Report Options"),
              }));

    const MenuEntry cash = popup("Cash Management", "Cash Management",
                                 separated({
                                     hidden("Withdraw From Bank"),
                                     open("Send To Bank", "Bank_Send"),
                                     open("Expenditure", "Exp"),
                                     popup("Income", "Income",
                                           separated({
                                               open("General Income", "frmMiscIncome"),
                                               open("Admission/Annual Fee", "VeFee"),
                                               open("Monthly Dues", "Stud_fee"),
                                               inert("Quarterly Dues"),
                                               inert("Yearly Dues"),
                                           })),
                                 }));

    const MenuEntry academics =
        popup("Academics", "ACADEMICS",
              separated({
                  open("Marks Entry", "MarksEntry"),
                  open("Subject-Wise Result", "Subj_result"),
                  open("Indivisual Student Academic Year Result", "Stud_result_Year"),
                  open("Class/Level-wise Academic Year Result", "cls_result_Year"),
                  open("Individual Student Result", "Stud_reslt"),
                  open("Class/Level-wise Result", "cls_result"),
              }));

    // The dues slips pass one month per period: the three terms run with 8, 12 and 3, and "Yearly"
    // also runs with 3.
    QList<MenuEntry> reportEntries = separated({
        open("Class/Level-Wise Reports", "viewClassrpt"),
        hiddenPopup("Student Absentee Reports", "Student Absentee",
                    separated({
                        inert("Current Day"),
                        inert("Student [From(Date)  & To(Date)]"),
                        inert("Classwise"),
                        inert(" Datewise [From(Date)  & To(Date)]"),
                    })),
        hiddenPopup("Staff Absentee Reports", "Staff Absentee",
                    separated({
                        inert("Current Day"),
                        inert("Teacher [From(Date)  & To(Date)]"),
                        inert("Non-Teaching Staff [From(Date)  & To(Date)]"),
                        inert("Datewise [From(Date)  & To(Date)]"),
                    })),
        popup("Transactions Report", "Transactions",
              separated({
                  run("Current Day", MainCommand::TodaysTransactions),
                  run("Current Month", MainCommand::MonthsTransactions),
                  open("By Date [From(Date)  & To(Date)]", "sel_dat_range"),
                  open("Account Name", "sel_acc"),
                  open("Account Type", "sel_acct"),
                  open("Detail Transactions Report", "frmDet_Trns_rep"),
              })),
        open("Transportwise Reports", "Sel_Trn_rpt"),
        popup("Print Dues Slip", "View Dues",
              separated({
                  run("Admission / Annual", MainCommand::DuesSlipsOneTime),
                  popup("Monthly", "Monthwise Dues Reports", monthEntries(MainCommand::DuesSlips)),
                  popup("Quarterly", "Quarterly Dues",
                        {
                            run("1st Term (Apr - Aug)", MainCommand::DuesSlips, 8),
                            run("2nd Term (Sep - Dec)", MainCommand::DuesSlips, 12),
                            run("3rd Term (Jan - March)", MainCommand::DuesSlips, 3),
                        }),
                  run("Yearly", MainCommand::DuesSlips, 3),
              })),
        popup("Print Dues List", "", monthEntries(MainCommand::DuesList)),
    });
    // "Ledger Report" and the hidden "Stock Report" share one group.
    reportEntries.append(separator());
    reportEntries.append(open("Ledger Report", "sel_acc_Ledger"));
    reportEntries.append(hidden("Stock Report"));
    reportEntries.append(separator());
    // "Salaries Report" stands alone in the last group, after the closing separator.
    reportEntries.append(run("Salaries Report", MainCommand::SalariesReport));
    const MenuEntry reports = popup("Reports", "View Reports", reportEntries);

    // Separators here are placed by hand, keeping pairs and longer runs of entries together in one
    // group, which separated would split.
    QList<MenuEntry> toolEntries = {
        popup("Print ID Cards", "",
              {
                  open("Single Student", "ID_Stud"),
                  open("Classwise", "ID_Class"),
              }),
        popup("Print Staff Certificate", "Staff",
              separated({
                  open("Teacher Service Certificate (Existing)", "teach_cert_exist"),
                  open("Teacher Experience Certificate (Old)", "Teach_cert"),
              })),
        separator(),
        popup("Print Student Certificate", "Student Certificates",
              separated({
                  open("General Certificate", "stud_cert_gen"),
                  open("Academics Certificate", "Stud_Cert"),
                  open("Sports Certificate", "Stud_cert_sports"),
                  open("Character Certificate", "Stud_cert_chr"),
                  open("School Leaving Certificate", "frmDropStud"),
                  open("Date Of Birth Certificate", "stud_cert_birth"),
              })),
        separator(),
        run("Compact & Repair Database", MainCommand::CompactAndRepair),
        separator(),
        open("Backup Database", "FRM_BACK_UP"),
        open("Restore Database", "FRM_RESTORE"),
        separator(),
        open("Check for Online Updates", "Update"),
    };
    const MenuEntry tools = popup("Tools", "Misc Tools", toolEntries);

    const MenuEntry help = popup("Help", "",
                                 {
                                     open("About", "frmAbout"),
                                     open("Software License Agreement", "frmAgree"),
                                 });

    // This order is the menu bar's order, left to right.
    return {system, add, modify, view, cash, academics, reports, tools, help};
}

ToolBarButton button(const char* label, const Command& command, const QKeySequence& keys) {
    return {text(label), command, keys};
}

// The desktop's key for a search; Ctrl+Shift and a letter of the label for
// the others, none of them a key a box or a list takes for itself (Ctrl+Shift+A
// unmarks a box's text on X11 desktops, Ctrl+Shift+Z redoes, Ctrl+Shift+U
// begins a character by its code under IBus).
QKeySequence ctrlShift(Qt::Key letter) {
    // The three parts form a single key combination; e.g. Qt::Key_M gives Ctrl+Shift+M.
    return QKeySequence(Qt::CTRL | Qt::SHIFT | letter);
}

} // namespace

const QList<MenuEntry>& CommandTable::menus() {
    // A function-local static: it is built on the first call, and every later call returns the
    // same list.
    static const QList<MenuEntry> table = buildMenus();
    return table;
}

const QList<ToolBarButton>& CommandTable::leftToolBar() {
    // Each button opens a cash or student window; the keys are Ctrl+Shift with M, D, I, E, R and
    // S.
    static const QList<ToolBarButton> buttons = {
        button("Monthly Fee", Command::open(QStringLiteral("Stud_fee")), ctrlShift(Qt::Key_M)),
        button("Admission Fee", Command::open(QStringLiteral("VeFee")), ctrlShift(Qt::Key_D)),
        button("Misc. Income", Command::open(QStringLiteral("frmMiscIncome")),
               ctrlShift(Qt::Key_I)),
        button("Expence Entries", Command::open(QStringLiteral("Exp")), ctrlShift(Qt::Key_E)),
        button("Student Records", Command::open(QStringLiteral("Modstud")), ctrlShift(Qt::Key_R)),
        button("Student Accounts", Command::open(QStringLiteral("ModStudAcc")),
               ctrlShift(Qt::Key_S)),
    };
    return buttons;
}

const QList<ToolBarButton>& CommandTable::rightToolBar() {
    // "Transaction Reports" runs today's transactions at once instead of opening a window. "Search
    // Records" takes the platform's Find key rather than a Ctrl+Shift letter.
    static const QList<ToolBarButton> buttons = {
        button("Class Reports", Command::open(QStringLiteral("viewClassrpt")),
               ctrlShift(Qt::Key_C)),
        button("Transport Reports", Command::open(QStringLiteral("Sel_Trn_rpt")),
               ctrlShift(Qt::Key_P)),
        button("Transaction Reports", Command::run(MainCommand::TodaysTransactions),
               ctrlShift(Qt::Key_T)),
        button("Search Records", Command::open(QStringLiteral("Search")),
               QKeySequence(QKeySequence::Find)),
    };
    return buttons;
}

QString CommandTable::sideBarCaption(const QString& title) {
    // Wraps the title in a fixed property string, e.g. "Sys Task" gives "{SIDEBAR:TEXT|CAPTION:Sys
    // Task|Font:Arial|…}"; the colour figures are passed as they stand.
    return QStringLiteral("{SIDEBAR:TEXT|CAPTION:") + title +
           QStringLiteral("|Font:Arial|BOLD|Fsize:10|Fcolor:16777215|Bcolor:255|Gradient}");
}

bool CommandTable::isSideBarCaption(const QString& caption) {
    // Tests only the prefix that sideBarCaption writes, so any caption that begins with
    // "{SIDEBAR:" counts as a side bar.
    return caption.startsWith(QStringLiteral("{SIDEBAR:"));
}

} // namespace qm
