/*
 * Checks that the main window's command table and the window registry agree. Each window in the
 * case table must be reachable from its menu path and tool-bar button, be registered, open with
 * its caption, and sit in the expected frame class. It must also open only once. Further tests
 * cover where the backup and restore dialogs are placed, hidden entries for unbuilt features,
 * totals over the whole menu tree, and the main-command handlers behind the dues reports. The
 * fixture sets up a temporary program folder, an MDI area, session "2025" and a registry filled by
 * RegisterWindows.
 */
#include "app/WindowCatalog.h"

#include "ScriptedServices.h"
#include "TempProgramFolder.h"
#include "app/MainCommandCatalog.h"
#include "core/CommandTable.h"
#include "core/MainCommands.h"
#include "core/SharedValues.h"
#include "db/Database.h"
#include "db/TableCopy.h"
#include "ui/FixedDialog.h"
#include "ui/WindowRegistry.h"
#include "ui/WorkWindow.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

namespace qm {
namespace {

// The entry at the end of a caption path of the main window's menus, or null.
const MenuEntry* menuEntry(const QStringList& captions) {
    // Searches level by level. The first caption is looked up among the top menus, and each later
    // one among the entries of the previous match. For {"Add", "New Student"}, "Add" is found at
    // the top and "New Student" in its entries. The first entry with an equal caption wins. Any
    // miss, or an empty path, returns null.
    const QList<MenuEntry>* entries = &CommandTable::menus();
    const MenuEntry* found = nullptr;
    for (const QString& caption : captions) {
        // The descent comes at the start of the next round, so the last match's children are never
        // searched.
        if (found)
            entries = &found->entries;
        found = nullptr;
        for (const MenuEntry& entry : *entries) {
            if (entry.caption == caption) {
                found = &entry;
                break;
            }
        }
        if (!found)
            return nullptr;
    }
    return found;
}

// Searches the left bar before the right and returns the first button with that label, or null.
const ToolBarButton* toolButton(const QString& label) {
    for (const QList<ToolBarButton>* bar :
         {&CommandTable::leftToolBar(), &CommandTable::rightToolBar()}) {
        for (const ToolBarButton& button : *bar) {
            if (button.label == label)
                return &button;
        }
    }
    return nullptr;
}

// Which frame class the registry is expected to wrap a form in.
enum class Shown { Work, Fixed };

struct Case {
    const char* window;
    // Null means the caption is not checked, as for forms whose title is set elsewhere.
    const char* caption;
    Shown shown;
    QStringList menu;   // empty: reached by a button only
    const char* button; // the tool-bar button that opens it too, or null
};

// Turns UTF-8 literals into a caption path, so tables can be written with plain string literals.
QStringList path(std::initializer_list<const char*> captions) {
    QStringList list;
    for (const char* caption : captions)
        list << QString::fromUtf8(caption);
    return list;
}

// Every window the other subsystems are opened by, with the entry and the
// button that open it, its caption and how it is shown.
const std::vector<Case>& cases() {
    // Built once on first call. The returned reference stays valid for every later test.
    static const std::vector<Case> all = {
        // Students
        {"newstud", nullptr, Shown::Work, path({"Add", "New Student"}), nullptr},
        {"Search", "Search", Shown::Work, {}, "Search Records"},
        {"frmDropStud", "Drop Student", Shown::Work,
         path({"Tools", "Print Student Certificate", "School Leaving Certificate"}), nullptr},
        {"Stud_Cert", "Student Certificate for Education", Shown::Work,
         path({"Tools", "Print Student Certificate", "Academics Certificate"}), nullptr},
        {"stud_cert_gen", "Issue Student General Certificate", Shown::Work,
         path({"Tools", "Print Student Certificate", "General Certificate"}), nullptr},
        {"Stud_cert_sports", "Issue Student Certificate For Sports", Shown::Work,
         path({"Tools", "Print Student Certificate", "Sports Certificate"}), nullptr},
        {"Stud_cert_chr", "Issue Student Character Certificate", Shown::Work,
         path({"Tools", "Print Student Certificate", "Character Certificate"}), nullptr},
        {"stud_cert_birth", "Issue Student Birth Certificate", Shown::Work,
         path({"Tools", "Print Student Certificate", "Date Of Birth Certificate"}), nullptr},
        {"ID_Stud", "Print ID Card", Shown::Fixed,
         path({"Tools", "Print ID Cards", "Single Student"}), nullptr},
        {"ID_Class", "Print Classwise ID Cards", Shown::Fixed,
         path({"Tools", "Print ID Cards", "Classwise"}), nullptr},
        {"Modstud", nullptr, Shown::Work,
         path({"Modify", "Students Basic", "Current Students Records"}), "Student Records"},
        // Fees
        {"Stud_fee", "Receive Student Fees", Shown::Work,
         path({"Cash Management", "Income", "Monthly Dues"}), "Monthly Fee"},
        {"VeFee", nullptr, Shown::Work, path({"Cash Management", "Income", "Admission/Annual Fee"}),
         "Admission Fee"},
        {"ModStudAcc", "Modify Student Account Data", Shown::Work,
         path({"Modify", "Students Accounts", "Current Students Records"}), "Student Accounts"},
        // Cash book
        {"NewBank", "New Bank Account", Shown::Work, path({"Add", "Accounts", "Bank Account"}),
         nullptr},
        {"NewAcTyp", "New Account Type", Shown::Fixed,
         path({"Add", "Accounts", "New Account Type"}), nullptr},
        {"NewAcNm", "New Account Name", Shown::Fixed, path({"Add", "Accounts", "New Account Name"}),
         nullptr},
        {"ModBank", "Modify Bank Account", Shown::Work, path({"Modify", "Bank"}), nullptr},
        {"Bank_Send", "Send Cash to Bank", Shown::Work, path({"Cash Management", "Send To Bank"}),
         nullptr},
        {"Exp", "Expenditure Entry Form", Shown::Work, path({"Cash Management", "Expenditure"}),
         "Expence Entries"},
        {"frmMiscIncome", "Misc Income", Shown::Work,
         path({"Cash Management", "Income", "General Income"}), "Misc. Income"},
        {"sel_dat_range", "Transactions Report", Shown::Fixed,
         path({"Reports", "Transactions Report", "By Date [From(Date)  & To(Date)]"}), nullptr},
        {"sel_acc", "Transactions Report by Account", Shown::Fixed,
         path({"Reports", "Transactions Report", "Account Name"}), nullptr},
        {"sel_acct", "Transactions Report by Account Type", Shown::Fixed,
         path({"Reports", "Transactions Report", "Account Type"}), nullptr},
        {"frmDet_Trns_rep", "Detail Transactions Report", Shown::Fixed,
         path({"Reports", "Transactions Report", "Detail Transactions Report"}), nullptr},
        {"sel_acc_Ledger", "Select Ledger Account", Shown::Fixed,
         path({"Reports", "Ledger Report"}), nullptr},
        // Academics
        {"NewSubj", "Add New Subject", Shown::Fixed, path({"Add", "Academics", "New Subject"}),
         nullptr},
        {"NewClass", "Create New Class/Level", Shown::Fixed,
         path({"Add", "Academics", "New Class/Level"}), nullptr},
        {"NewExam", "Add New Exam", Shown::Fixed,
         path({"Add", "Academics", "New Examination/Test"}), nullptr},
        {"ModExam", "Modify Exam/Test Results", Shown::Work,
         path({"Modify", "Examination/Test Result"}), nullptr},
        {"MarksEntry", "Marks Entry Form", Shown::Work, path({"Academics", "Marks Entry"}),
         nullptr},
        {"Subj_result", "View Subject-Wise Result", Shown::Fixed,
         path({"Academics", "Subject-Wise Result"}), nullptr},
        {"Stud_result_Year", "Indivisual Student Academic Year Result", Shown::Fixed,
         path({"Academics", "Indivisual Student Academic Year Result"}), nullptr},
        {"cls_result_Year", "View Result for Current Session", Shown::Fixed,
         path({"Academics", "Class/Level-wise Academic Year Result"}), nullptr},
        {"Stud_reslt", "View/Print Student Result", Shown::Fixed,
         path({"Academics", "Individual Student Result"}), nullptr},
        {"cls_result", "Select Class/Level", Shown::Fixed,
         path({"Academics", "Class/Level-wise Result"}), nullptr},
        {"viewClassrpt", "View Class/Level -Wise Report", Shown::Fixed,
         path({"Reports", "Class/Level-Wise Reports"}), "Class Reports"},
        // Staff and transport
        {"teach", "Add New Teaching Staff", Shown::Work, path({"Add", "New Teacher"}), nullptr},
        {"ModTeach", "Modify Teacher's Data", Shown::Work, path({"Modify", "Teacher Records"}),
         nullptr},
        {"NewStaff", "Add Non-Teaching Staff", Shown::Work, path({"Add", "New Non-Teaching Staff"}),
         nullptr},
        {"ModStaff", "Modify Staff Data", Shown::Work, path({"Modify", "Non-Teaching Staff"}),
         nullptr},
        {"NewTrans", "Create New Transport Route", Shown::Fixed,
         path({"Add", "New Transport Route"}), nullptr},
        {"NewDriver", "Create New Driver", Shown::Fixed, path({"Add", "New Driver"}), nullptr},
        {"Mod_Trn_rut", "Modify Transport Route", Shown::Fixed, path({"Modify", "Transport Route"}),
         nullptr},
        {"ModDriver", "Modify Driver", Shown::Fixed, path({"Modify", "Driver"}), nullptr},
        {"Sel_Trn_rpt", "View Routewise Reports", Shown::Fixed,
         path({"Reports", "Transportwise Reports"}), "Transport Reports"},
        {"Teach_cert", "Issue Teacher Experience Certificate", Shown::Fixed,
         path({"Tools", "Print Staff Certificate", "Teacher Experience Certificate (Old)"}),
         nullptr},
        {"teach_cert_exist", "Issue Service Certificate for Teacher", Shown::Fixed,
         path({"Tools", "Print Staff Certificate", "Teacher Service Certificate (Existing)"}),
         nullptr},
    };
    return all;
}

class WindowCatalogTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so the area exists before the registry takes its
    // address, and the registry is destroyed before it. The session is in place before
    // RegisterWindows runs.
    WindowCatalogTest() : registry(&area) {
        test::messages().clear();
        SelectInto(DbConnection(), QStringLiteral("2025"), QStringLiteral("SesData"));
        Shared().CurrentSession = QStringLiteral("2025");
        RegisterWindows(registry);
    }
    // Clears the shared session so later tests do not inherit "2025".
    ~WindowCatalogTest() override { Shared().CurrentSession.clear(); }

    test::TempProgramFolder folder;
    QMdiArea area;
    WindowRegistry registry;
};

// For each case, the menu entry must exist, be visible and carry Command::open for the window. A
// listed button must carry the same command. A second open must return the same form rather than a
// new one. Each frame is closed before the next case.
TEST_F(WindowCatalogTest, EveryEntryAndButtonOpensItsWindowAsDesigned) {
    for (const Case& c : cases()) {
        const QString name = QString::fromUtf8(c.window);
        SCOPED_TRACE(c.window);
        if (!c.menu.isEmpty()) {
            const MenuEntry* entry = menuEntry(c.menu);
            ASSERT_NE(entry, nullptr) << c.menu.join(QLatin1Char('/')).toStdString();
            EXPECT_EQ(entry->command, Command::open(name));
            EXPECT_FALSE(entry->hidden);
        }
        if (c.button) {
            const ToolBarButton* button = toolButton(QString::fromUtf8(c.button));
            ASSERT_NE(button, nullptr) << c.button;
            EXPECT_EQ(button->command, Command::open(name));
        }
        ASSERT_TRUE(registry.knows(name));
        QWidget* form = registry.open(name);
        ASSERT_NE(form, nullptr);
        if (c.caption) {
            EXPECT_EQ(form->windowTitle(), QString::fromUtf8(c.caption));
        }
        QMdiSubWindow* frame = registry.subWindow(name);
        if (c.shown == Shown::Fixed)
            EXPECT_NE(qobject_cast<FixedDialog*>(frame), nullptr);
        else
            EXPECT_NE(qobject_cast<WorkWindow*>(frame), nullptr);
        EXPECT_EQ(registry.open(name), form) << "opened once";
        frame->close();
    }
    // These names are registered though no case opens them from a menu entry or button here.
    EXPECT_TRUE(registry.knows(QStringLiteral("frmImageCapture")));
    EXPECT_TRUE(registry.knows(QStringLiteral("Modstud")));
    EXPECT_TRUE(registry.knows(QStringLiteral("info")));
}

// The area is sized and shown so sub-windows get real positions. NewClass opens at the origin and
// sel_acc is stepped away from it. Backup and restore still open at the origin after those
// dialogs.
TEST_F(WindowCatalogTest, BackupAndRestoreOpenAtTheTopLeftWhileOtherDialogsStep) {
    area.resize(900, 700);
    area.show();
    for (const char* name : {"NewClass", "sel_acc"})
        registry.open(QString::fromLatin1(name));
    const QPoint stepped = registry.subWindow(QStringLiteral("sel_acc"))->pos();
    EXPECT_NE(stepped, QPoint(0, 0));
    EXPECT_EQ(registry.subWindow(QStringLiteral("NewClass"))->pos(), QPoint(0, 0));
    for (const char* name : {"FRM_BACK_UP", "FRM_RESTORE"}) {
        SCOPED_TRACE(name);
        registry.open(QString::fromLatin1(name));
        QMdiSubWindow* frame = registry.subWindow(QString::fromLatin1(name));
        EXPECT_NE(qobject_cast<FixedDialog*>(frame), nullptr);
        EXPECT_EQ(frame->pos(), QPoint(0, 0));
        frame->close();
    }
}

// Entries for features without a window stay in the tree but are hidden and carry
// Command::nothing(). The last check dereferences without a null check, relying on the same path
// found in the catalog test above.
TEST_F(WindowCatalogTest, EntriesOfFeaturesNotBuiltAreHiddenAndOpenNothing) {
    for (const QStringList& captions :
         {path({"Cash Management", "Withdraw From Bank"}), path({"Add", "New Task"}),
          path({"Modify", "Tasks"}), path({"Modify", "Stock Item"})}) {
        SCOPED_TRACE(captions.join(QLatin1Char('/')).toStdString());
        const MenuEntry* entry = menuEntry(captions);
        ASSERT_NE(entry, nullptr);
        EXPECT_TRUE(entry->hidden);
        EXPECT_EQ(entry->command, Command::nothing());
    }
    EXPECT_EQ(menuEntry(path({"Add", "New Student"}))->shortcut, QStringLiteral("F5"));
}

// Totals gathered over every level of the menu tree.
struct MenuCounts {
    int sideBars = 0;
    int separators = 0;
    QStringList shortcuts;
    int pictures = 0;
};

// Walks depth first, counting an entry and then all its descendants. One entry can add to several
// totals. A separator counts only when its caption is "-", and a picture only when its caption
// starts with the "{IMG:" prefix.
void count(const QList<MenuEntry>& entries, MenuCounts& counts) {
    for (const MenuEntry& entry : entries) {
        if (entry.kind == MenuEntry::Kind::SideBar)
            ++counts.sideBars;
        if (entry.kind == MenuEntry::Kind::Separator && entry.caption == QStringLiteral("-"))
            ++counts.separators;
        if (!entry.shortcut.isEmpty())
            counts.shortcuts << entry.shortcut;
        if (entry.caption.startsWith(QStringLiteral("{IMG:")))
            ++counts.pictures;
        count(entry.entries, counts);
    }
}

// What the owner-drawn menus are handed: side bars, separators, four keys, no pictures.
TEST(MenuTree, AsTheOwnerDrawnMenusReceiveIt) {
    // The exact totals pin down the tree as built. Shortcuts are sorted so their order in the tree
    // does not matter.
    MenuCounts counts;
    count(CommandTable::menus(), counts);
    EXPECT_EQ(counts.sideBars, 22);
    EXPECT_EQ(counts.separators, 62);
    counts.shortcuts.sort();
    EXPECT_EQ(counts.shortcuts, path({"F2", "F3", "F5", "F6"}));
    EXPECT_EQ(counts.pictures, 0);
}

// Registers the main commands into a fresh table and checks each dues command has a handler. The
// "Print Dues List" submenu must hold twelve visible month entries, April through March in that
// order. Each one issues a Main command of DuesList.
TEST_F(WindowCatalogTest, DuesSlipsAndListsHaveTheirHandlers) {
    MainCommands commands;
    RegisterMainCommands(commands);
    for (MainCommand command :
         {MainCommand::DuesSlipsOneTime, MainCommand::DuesSlips, MainCommand::DuesList})
        EXPECT_TRUE(commands.has(command));

    const MenuEntry* slips = menuEntry(path({"Reports", "Print Dues Slip"}));
    ASSERT_NE(slips, nullptr);
    const MenuEntry* list = menuEntry(path({"Reports", "Print Dues List"}));
    ASSERT_NE(list, nullptr);
    QStringList months;
    for (const MenuEntry& entry : list->entries) {
        months << entry.caption;
        EXPECT_EQ(entry.command.kind, Command::Kind::Main);
        EXPECT_EQ(entry.command.main, MainCommand::DuesList);
        EXPECT_FALSE(entry.hidden);
    }
    EXPECT_EQ(months, path({"April", "May", "June", "July", "August", "September", "October",
                            "November", "December", "January", "Febuary", "March"}));
}

} // namespace
} // namespace qm
