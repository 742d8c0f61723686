/*
 * Tests the main frame built from a window registration and a command registration. The menus and
 * side tool bars must match the command table, and each command must open its registered window or
 * show the one not-available message. The title must follow school, session and the maximised
 * window in front, keys must reach menus and tool-bar commands, and log out, exit and
 * compact-and-repair must treat windows and the database in a set order. FakeForm stands in for
 * registered windows and records, in static lists, which were built and whether the database was
 * open when each was closed. The fixture clears those lists, the captured messages and the shared
 * values before each test.
 */
#include "app/MainWindow.h"

#include "CraftedPages.h"
#include "ScriptedServices.h"
#include "TempProgramFolder.h"
#include "TestFiles.h"
#include "UiTestUtil.h"
#include "core/DbError.h"
#include "core/ProgramFolder.h"
#include "core/SharedValues.h"
#include "db/Compaction.h"
#include "db/Database.h"
#include "storage/FileRefusals.h"
#include "ui/Colors.h"
#include "ui/StyledButton.h"
#include "ui/Twips.h"
#include "ui/WindowRegistry.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QVBoxLayout>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <stdexcept>
#include <sys/stat.h>

// Readable failures: texts as texts, not as bytes.
static void PrintTo(const QStringList& texts, std::ostream* out) {
    *out << '{';
    // Each text goes through the QString printer, so a failure shows readable texts followed by a
    // space, inside braces.
    for (const QString& text : texts) {
        PrintTo(text, out);
        *out << ' ';
    }
    *out << '}';
}

namespace qm {

namespace {

// A stand-in window: a box to type into, and a record of how its closing went.
class FakeForm : public QWidget {
public:
    // The window title is the registered name. The line edit is named "box" so tests can find it
    // and type into it.
    explicit FakeForm(const QString& name, bool refuseClose = false) : m_refuseClose(refuseClose) {
        setWindowTitle(name);
        box = new QLineEdit(this);
        box->setObjectName(QStringLiteral("box"));
    }

    QLineEdit* box = nullptr;
    // Shared by every FakeForm and every test, so the fixture clears it. Each factory call appends
    // one name, so it counts builds, not showings.
    static inline QStringList created;
    // One entry per close event, taken before the form decides whether to refuse. Tests use it to
    // check that windows are closed while the database is still open, or not closed at all.
    static inline QList<bool> databaseOpenAtClose;

protected:
    // Ignoring the event keeps the form open, and the refusal still leaves its entry in
    // databaseOpenAtClose.
    void closeEvent(QCloseEvent* event) override {
        databaseOpenAtClose.append(DbConnection().isOpen());
        if (m_refuseClose)
            event->ignore();
    }

private:
    bool m_refuseClose;
};

// Registers fake windows under the given names.
MainWindow::WindowRegistration fakes(const QStringList& names, bool refuseClose = false) {
    // The names are captured by value, so the registration can outlive the list it was made from.
    // Every factory logs its name in FakeForm::created before building, so a window that is only
    // shown again adds no entry.
    return [names, refuseClose](WindowRegistry& registry) {
        for (const QString& name : names)
            registry.add(name, WindowKind::Work, [name, refuseClose] {
                FakeForm::created.append(name);
                return new FakeForm(name, refuseClose);
            });
    };
}

// Registers no handlers, so every main command reaches the frame without one and gives the
// not-available message.
const MainWindow::CommandRegistration noCommands = [](MainCommands&) {};

// Turns UTF-8 literals into a QStringList. It serves for menu caption paths and for plain name
// lists alike.
QStringList path(std::initializer_list<const char*> captions) {
    QStringList list;
    for (const char* caption : captions)
        list << QString::fromUtf8(caption);
    return list;
}

// Shared values, captured messages and the FakeForm records are static, so each test starts from
// empty ones.
class MainWindowTest : public ::testing::Test {
protected:
    MainWindowTest() {
        test::messages().clear();
        FakeForm::created.clear();
        FakeForm::databaseOpenAtClose.clear();
        Shared() = SharedValues{};
    }
    // Resets the shared values again, so no school, session or user set by a test outlives it.
    ~MainWindowTest() override { Shared() = SharedValues{}; }

    // The registry's list of open windows. Tests compare it with names in the order the windows
    // were opened.
    static QStringList openNames(MainWindow& window) { return window.registry().openWindows(); }
};

// The menus as built must be the command table, entry for entry.
void compareMenu(QMenu* menu, const QList<MenuEntry>& entries, const QString& where) {
    SCOPED_TRACE(where.toStdString());
    // Separators must not collapse, or three in a row would show as one.
    EXPECT_FALSE(menu->separatorsCollapsible());
    const QList<QAction*> actions = menu->actions();
    // Fatal here only for this call, and it keeps the indexing below within both lists.
    ASSERT_EQ(actions.size(), entries.size());
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const MenuEntry& entry = entries[i];
        QAction* action = actions[i];
        SCOPED_TRACE(entry.caption.toStdString());
        const bool separator = entry.kind == MenuEntry::Kind::Separator;
        EXPECT_EQ(action->isSeparator(), separator);
        if (!separator) {
            // Qt doubles a literal ampersand in action text, so "&&" is turned back into "&"
            // before comparing; a caption such as "Compact & Repair Database" is held as "Compact
            // && Repair Database".
            EXPECT_EQ(action->text().replace(QStringLiteral("&&"), QStringLiteral("&")),
                      entry.caption);
        }
        // SideBar entries are built as actions but stay invisible, like hidden ones.
        EXPECT_EQ(action->isVisible(), !entry.hidden && entry.kind != MenuEntry::Kind::SideBar);
        EXPECT_EQ(action->shortcut(), QKeySequence(entry.shortcut));
        // Only popup entries carry a submenu. The recursion extends the trace path, for example
        // "Reports/Print Dues List".
        EXPECT_EQ(action->menu() != nullptr, entry.kind == MenuEntry::Kind::Popup);
        if (action->menu())
            compareMenu(action->menu(), entry.entries, where + QLatin1Char('/') + entry.caption);
    }
}

// Captions on the bar are compared as they are, with no ampersand undoing.
TEST_F(MainWindowTest, MenusAreTheCommandTable) {
    MainWindow window(fakes({}), noCommands);
    const QList<QAction*> bar = window.menuBar()->actions();
    const QList<MenuEntry>& menus = CommandTable::menus();
    ASSERT_EQ(bar.size(), menus.size());
    for (qsizetype i = 0; i < menus.size(); ++i) {
        EXPECT_EQ(bar[i]->text(), menus[i].caption);
        compareMenu(bar[i]->menu(), menus[i].entries, menus[i].caption);
    }
}

// "Report Options" is visible under Modify but present and hidden under View. The Modify popup
// keeps three visible separators together.
TEST_F(MainWindowTest, ModifyShowsReportOptionsAndThreeSeparatorsInARow) {
    MainWindow window(fakes({}), noCommands);
    EXPECT_TRUE(window.menuAction(path({"Modify", "Report Options"}))->isVisible());
    EXPECT_FALSE(window.menuAction(path({"View", "Report Options"}))->isVisible());

    QStringList shown;
    for (QAction* action : window.menuAction(path({"Modify"}))->menu()->actions()) {
        if (action->isVisible())
            shown << (action->isSeparator() ? QStringLiteral("-") : action->text());
    }
    // Only visible actions are collected, with "-" for each separator, so the five items from the
    // password entry must read entry, separator, separator, separator, entry.
    const qsizetype at = shown.indexOf(QStringLiteral("Current Login Password"));
    ASSERT_GE(at, 0);
    EXPECT_EQ(shown.mid(at, 5), path({"Current Login Password", "-", "-", "-", "Transport Route"}));
}

// Walks every entry that can be chosen, with the captions leading to it.
void commandEntries(const QList<MenuEntry>& entries, const QStringList& at,
                    QList<QPair<QStringList, MenuEntry>>& found) {
    // A hidden entry is skipped with its whole subtree. Separators and SideBar entries are neither
    // popups nor commands, so they are dropped as well.
    for (const MenuEntry& entry : entries) {
        if (entry.hidden)
            continue;
        const QStringList here = at + QStringList{entry.caption};
        if (entry.kind == MenuEntry::Kind::Popup)
            commandEntries(entry.entries, here, found);
        else if (entry.kind == MenuEntry::Kind::Command)
            found.append({here, entry});
    }
}

// Log out, Exit and Compact and Repair act on the frame itself, by hiding it, closing everything
// or replacing the database. The walk leaves them out, and they have their own tests.
bool runsInTheMainWindow(const Command& command) {
    return command.kind == Command::Kind::Main &&
           (command.main == MainCommand::LogOut || command.main == MainCommand::Exit ||
            command.main == MainCommand::CompactAndRepair);
}

// What choosing a command must give: its window in front, or the one message.
void expectReached(MainWindow& window, const Command& command, const QStringList& registered,
                   const std::function<void()>& choose) {
    // Open windows are recorded first, so any change caused by the choice can be seen.
    const QStringList openBefore = window.registry().openWindows();
    // Messages are cleared so that only the ones raised by this choice are counted.
    test::messages().clear();
    choose();
    switch (command.kind) {
    case Command::Kind::Nothing:
        EXPECT_TRUE(test::messages().texts().isEmpty());
        EXPECT_EQ(window.registry().openWindows(), openBefore);
        break;
    case Command::Kind::OpenWindow:
        // A registered window must come up in front with no message. An unregistered one falls
        // through and must be treated like a main command.
        if (registered.contains(command.window)) {
            EXPECT_TRUE(test::messages().texts().isEmpty());
            ASSERT_NE(window.registry().subWindow(command.window), nullptr);
            EXPECT_EQ(window.area()->activeSubWindow(),
                      window.registry().subWindow(command.window));
            break;
        }
        [[fallthrough]];
    // With noCommands no main command has a handler, so each must show exactly the not-available
    // text and open nothing.
    case Command::Kind::Main:
        EXPECT_EQ(test::messages().texts(), QStringList{NotAvailableText()});
        EXPECT_EQ(window.registry().openWindows(), openBefore);
        break;
    }
}

TEST_F(MainWindowTest, EveryCommandReachesItsWindowOrItsMessage) {
    // Only four windows are registered. Every other window command is expected to give the
    // not-available message.
    const QStringList registered = path({"NewBank", "sch", "Stud_fee", "Search"});
    MainWindow window(fakes(registered), noCommands);
    window.show();

    QList<QPair<QStringList, MenuEntry>> entries;
    commandEntries(CommandTable::menus(), {}, entries);
    // Entries come in table order, so each registered window is first built by the first entry
    // that reaches it.
    for (const auto& [captions, entry] : entries) {
        if (runsInTheMainWindow(entry.command))
            continue;
        SCOPED_TRACE(captions.join(QLatin1Char('/')).toStdString());
        // The action is looked up by the full caption path, from the bar down to the entry.
        QAction* action = window.menuAction(captions);
        ASSERT_NE(action, nullptr);
        expectReached(window, entry.command, registered, [action] { action->trigger(); });
    }
    // Tool-bar buttons go through the same check, clicked with the mouse instead of triggered.
    for (const QList<ToolBarButton>* bar :
         {&CommandTable::leftToolBar(), &CommandTable::rightToolBar()}) {
        for (const ToolBarButton& button : *bar) {
            SCOPED_TRACE(button.label.toStdString());
            StyledButton* pressed = window.toolButton(button.label);
            expectReached(window, button.command, registered,
                          [pressed] { QTest::mouseClick(pressed, Qt::LeftButton); });
        }
    }
    // Each window was built once, in the order the walk first reached it, even though menus and
    // buttons reach several of them again.
    EXPECT_EQ(FakeForm::created, path({"NewBank", "sch", "Stud_fee", "Search"}));
}

TEST_F(MainWindowTest, TwoCommandsReachTheOneWindow) {
    struct Case {
        QStringList menu;
        const char* button;
        const char* window;
    };
    // Each case pairs a menu path and a tool-bar button that lead to the same window name.
    const Case cases[] = {
        {path({"Cash Management", "Income", "Monthly Dues"}), "Monthly Fee", "Stud_fee"},
        {path({"Cash Management", "Income", "Admission/Annual Fee"}), "Admission Fee", "VeFee"},
        {path({"Cash Management", "Expenditure"}), "Expence Entries", "Exp"},
        {path({"Cash Management", "Income", "General Income"}), "Misc. Income", "frmMiscIncome"},
        {path({"Modify", "Students Basic", "Current Students Records"}), "Student Records",
         "Modstud"},
        {path({"Modify", "Students Accounts", "Current Students Records"}), "Student Accounts",
         "ModStudAcc"},
        {path({"Reports", "Class/Level-Wise Reports"}), "Class Reports", "viewClassrpt"},
        {path({"Reports", "Transportwise Reports"}), "Transport Reports", "Sel_Trn_rpt"},
    };
    QStringList names;
    for (const Case& c : cases)
        names << QString::fromUtf8(c.window);
    MainWindow window(fakes(names), noCommands);
    window.show();

    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        const QString name = QString::fromUtf8(c.window);
        // The menu opens the window first, and the text typed into it then marks that form.
        window.menuAction(c.menu)->trigger();
        auto* form = window.registry().find<QWidget>(name);
        ASSERT_NE(form, nullptr);
        auto* box = form->findChild<QLineEdit*>(QStringLiteral("box"));
        box->setText(QStringLiteral("typed"));
        // The button must bring back the same form, with its text, and not build a second one.
        QTest::mouseClick(window.toolButton(QString::fromUtf8(c.button)), Qt::LeftButton);
        EXPECT_EQ(window.registry().find<QWidget>(name), form);
        EXPECT_EQ(box->text(), QStringLiteral("typed"));
        // One build per name, counted across the menu command and the button.
        EXPECT_EQ(FakeForm::created.count(name), 1);
    }
    EXPECT_TRUE(test::messages().texts().isEmpty());
}

TEST_F(MainWindowTest, TitleIsSchoolAndSession) {
    struct Case {
        const char* school;
        const char* session;
        const char* title;
    };
    // The title is "<school>:  Session <session>", with two spaces and no trimming. Empty values
    // leave their place empty, and spaces are kept, as " A " shows.
    const Case cases[] = {
        {"Green Hill School", "2024", "Green Hill School:  Session 2024"},
        {"", "2024", ":  Session 2024"},
        {"Green Hill School", "", "Green Hill School:  Session "},
        {" A ", " 2025 ", " A :  Session  2025 "},
    };
    for (const Case& c : cases) {
        Shared().SchoolName = QString::fromUtf8(c.school);
        Shared().CurrentSession = QString::fromUtf8(c.session);
        MainWindow window(fakes({}), noCommands);
        window.show();
        EXPECT_EQ(window.windowTitle(), QString::fromUtf8(c.title));
    }
}

TEST_F(MainWindowTest, TitleIsRewrittenOnlyWhenAsked) {
    // The title is taken from the shared values when the frame is first shown. Changing them and
    // showing the frame again does not reread them.
    Shared().SchoolName = QStringLiteral("Old");
    Shared().CurrentSession = QStringLiteral("2023");
    MainWindow window(fakes(path({"Exp"})), noCommands);
    window.show();
    Shared().SchoolName = QStringLiteral("New");
    Shared().CurrentSession = QStringLiteral("2024");
    window.hide();
    window.show();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Old:  Session 2023"));
    // A maximised child window shows its caption in the frame's title, as it always has.
    window.openWindow(QStringLiteral("Exp"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Old:  Session 2023 - [Exp]"));
    // Only this call rereads school and session, and the suffix for the window in front is kept.
    window.RefreshMainCaption();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("New:  Session 2024 - [Exp]"));
    window.registry().subWindow(QStringLiteral("Exp"))->close();
    // With no maximised window left, the suffix goes.
    EXPECT_EQ(window.windowTitle(), QStringLiteral("New:  Session 2024"));
}

TEST_F(MainWindowTest, DialogsOpenSteppedFromTheTopLeftOverTheBackdrop) {
    // Builds a plain widget of the given size for each registered kind, so that only placement is
    // tested.
    const auto sized = [](int width, int height) {
        auto* form = new QWidget;
        form->resize(width, height);
        return form;
    };
    MainWindow window(
        [&](WindowRegistry& registry) {
            // A dashboard filling the middle, which the area's own placement would avoid.
            registry.add(QStringLiteral("info"), WindowKind::Backdrop,
                         [&] { return sized(600, 400); });
            registry.add(QStringLiteral("Exp"), WindowKind::Work, [&] { return sized(300, 200); });
            for (const char* name : {"NewClass", "sel_acc"})
                registry.add(QString::fromLatin1(name), WindowKind::FixedDialog,
                             [&] { return sized(240, 150); });
            registry.add(QStringLiteral("FRM_BACK_UP"), WindowKind::FixedDialogAtTopLeft,
                         [&] { return sized(260, 160); });
        },
        noCommands);
    // Gives the area room for both dialogs, so stepping them down stays inside the viewport.
    window.resize(900, 700);
    test::showActive(&window);
    for (const char* name : {"Exp", "NewClass", "sel_acc", "FRM_BACK_UP"})
        window.openWindow(QString::fromLatin1(name));
    // Placement is checked only after pending events have run.
    test::settle();

    const auto sub = [&](const char* name) {
        return window.registry().subWindow(QString::fromLatin1(name));
    };
    // "info" was never opened by name; as a backdrop it opens when the frame is first shown, at
    // the top left.
    ASSERT_NE(sub("info"), nullptr);
    EXPECT_EQ(sub("info")->pos(), QPoint(0, 0));
    EXPECT_TRUE(sub("Exp")->isMaximized());
    const QRect workArea = window.area()->viewport()->rect();
    // The first fixed dialog goes to the top left, even though the dashboard covers it.
    EXPECT_EQ(sub("NewClass")->pos(), QPoint(0, 0));
    // The next one is stepped down and right by the same amount, and by less than half the first
    // dialog's height, which is 75 pixels here.
    const QPoint second = sub("sel_acc")->pos();
    EXPECT_GT(second.x(), 0);
    EXPECT_EQ(second.y(), second.x());
    EXPECT_LT(second.y(), sub("NewClass")->height() / 2); // a title bar's step, not a jump
    for (const char* name : {"NewClass", "sel_acc"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(sub(name)->isMaximized());
        EXPECT_TRUE(workArea.contains(sub(name)->geometry()))
            << sub(name)->geometry().x() << ',' << sub(name)->geometry().y();
    }
    // A FixedDialogAtTopLeft kind goes to (0, 0) whatever is already open.
    EXPECT_EQ(sub("FRM_BACK_UP")->pos(), QPoint(0, 0));
}

TEST_F(MainWindowTest, TitleNamesOnlyTheMaximisedWindowInFront) {
    Shared().SchoolName = QStringLiteral("S");
    Shared().CurrentSession = QStringLiteral("1");
    MainWindow window(
        [](WindowRegistry& registry) {
            for (const char* name : {"A", "B"})
                registry.add(QString::fromLatin1(name), WindowKind::Work,
                             [name] { return new FakeForm(QString::fromLatin1(name)); });
            registry.add(QStringLiteral("D"), WindowKind::FixedDialog,
                         [] { return new FakeForm(QStringLiteral("D")); });
        },
        noCommands);
    window.show();
    const auto sub = [&](const char* name) {
        return window.registry().subWindow(QString::fromLatin1(name));
    };
    struct Step {
        std::function<void()> act;
        const char* title;
    };
    // The steps run in order on one frame, so each expected title depends on all the steps before
    // it. A fixed dialog never names itself, and a minimised window or a normal-sized one is not
    // named.
    const Step steps[] = {
        {[&] { window.openWindow(QStringLiteral("A")); }, "S:  Session 1 - [A]"},
        {[&] { window.openWindow(QStringLiteral("D")); }, "S:  Session 1 - [A]"},
        {[&] { window.openWindow(QStringLiteral("B")); }, "S:  Session 1 - [B]"},
        {[&] {
             Shared().CurrentSession = QStringLiteral("2");
             window.RefreshMainCaption();
         },
         "S:  Session 2 - [B]"},
        {[&] { sub("A")->close(); }, "S:  Session 2 - [B]"},
        {[&] { sub("B")->close(); }, "S:  Session 2"},
        {[&] { window.openWindow(QStringLiteral("A")); }, "S:  Session 2 - [A]"},
        {[&] { sub("D")->close(); }, "S:  Session 2 - [A]"},
        {[&] { sub("A")->showNormal(); }, "S:  Session 2"},
        {[&] { sub("A")->showMaximized(); }, "S:  Session 2 - [A]"},
        {[&] { window.openWindow(QStringLiteral("B")); }, "S:  Session 2 - [B]"},
        {[&] { sub("B")->showMinimized(); }, "S:  Session 2 - [A]"},
        {[&] { sub("B")->setWindowTitle(QStringLiteral("B2")); }, "S:  Session 2 - [A]"},
        {[&] { sub("A")->setWindowTitle(QStringLiteral("A2")); }, "S:  Session 2 - [A2]"},
        // Whatever else writes the title, the caption and the window in front stay.
        {[&] { window.setWindowTitle(QStringLiteral("S:  Session 1 - [B]")); },
         "S:  Session 2 - [A2]"},
        {[&] {
             sub("A")->close();
             sub("B")->close();
         },
         "S:  Session 2"},
    };
    // The number traces which step failed.
    int number = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(++number);
        step.act();
        EXPECT_EQ(window.windowTitle(), QString::fromLatin1(step.title));
        // The title is checked at once and again after pending events, so neither a direct update
        // nor a late one may leave it different.
        test::settle();
        EXPECT_EQ(window.windowTitle(), QString::fromLatin1(step.title));
    }
}

TEST_F(MainWindowTest, DashboardOpensOnceWhenThereIsOne) {
    struct Case {
        QStringList registered;
        QStringList openAfterLoad;
    };
    // With "info" registered it opens exactly once over two showings; without it nothing opens and
    // no message is shown.
    const Case cases[] = {
        {path({"info"}), path({"info"})},
        {{}, {}},
    };
    for (const Case& c : cases) {
        FakeForm::created.clear();
        MainWindow window(fakes(c.registered), noCommands);
        // The dashboard waits for the first showing, not for construction.
        EXPECT_TRUE(openNames(window).isEmpty()); // nothing before the first showing
        window.show();
        window.hide();
        window.show();
        EXPECT_EQ(openNames(window), c.openAfterLoad);
        EXPECT_EQ(FakeForm::created, c.openAfterLoad);
    }
    EXPECT_TRUE(test::messages().texts().isEmpty());
}

TEST_F(MainWindowTest, LogOutHidesTheFrameWithItsWindows) {
    Shared().SchoolName = QStringLiteral("School");
    Shared().CurrentSession = QStringLiteral("2024");
    MainWindow window(fakes(path({"info", "Exp"})), noCommands);
    // Counts loggedOut emissions over the whole test.
    QSignalSpy loggedOut(&window, &MainWindow::loggedOut);
    window.show();
    window.openWindow(QStringLiteral("Exp"));
    auto* box = window.registry().find(QStringLiteral("Exp"))->findChild<QLineEdit*>();
    box->setText(QStringLiteral("half typed"));

    // Log out hides the frame and its windows without closing them: the frame must be hidden and
    // the form's box no longer visible.
    window.menuAction(path({"System", "Log out"}))->trigger();
    EXPECT_EQ(loggedOut.count(), 1);
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(box->isVisible());

    Shared().LoginUser = QStringLiteral("another");
    Shared().SchoolName = QStringLiteral("Renamed");
    // Showing again brings back the same windows with their half-typed text and the old title. The
    // new user and new school name are not read.
    window.show();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("School:  Session 2024 - [Exp]"));
    EXPECT_EQ(openNames(window), path({"info", "Exp"}));
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->text(), QStringLiteral("half typed"));
    EXPECT_EQ(FakeForm::created, path({"info", "Exp"}));
    // No form got a close event, which shows that the windows were hidden rather than closed.
    EXPECT_TRUE(FakeForm::databaseOpenAtClose.isEmpty());
}

TEST_F(MainWindowTest, FunctionKeysReachTheirCommandsUntilLogOut) {
    struct Case {
        Qt::Key key;
        QStringList openAfter;
        int logOuts;
    };
    // The cases run in order on one frame: F5 and F6 open their windows, F2 logs out, and F3
    // reaches nothing because the frame is hidden.
    const Case cases[] = {
        {Qt::Key_F5, path({"newstud"}), 0},
        {Qt::Key_F6, path({"newstud", "sch"}), 0},
        {Qt::Key_F2, path({"newstud", "sch"}), 1},
        {Qt::Key_F3, path({"newstud", "sch"}), 1}, // the hidden frame takes no keys
    };
    MainWindow window(fakes(path({"newstud", "sch"})), noCommands);
    QSignalSpy loggedOut(&window, &MainWindow::loggedOut);
    window.show();
    window.activateWindow();
    // Keys reach the frame's shortcuts only once it is the active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    for (const Case& c : cases) {
        SCOPED_TRACE(QKeySequence(c.key).toString().toStdString());
        QTest::keyClick(&window, c.key);
        EXPECT_EQ(openNames(window), c.openAfter);
        EXPECT_EQ(loggedOut.count(), c.logOuts);
    }
    // No window is ever closed, including at log out.
    EXPECT_EQ(FakeForm::databaseOpenAtClose, QList<bool>());
}

// The side tool bars' buttons take no focus: each is run by its key from any
// box of a window inside (a line, a multi-line box, a list one types into, a
// number box), and its tooltip tells the key.  "Search Records" is Ctrl+F.
TEST_F(MainWindowTest, ToolBarCommandsRunByTheirKeysFromAnyBox) {
    // Collects every window a button opens, plus "Exp", which is the host whose boxes take the
    // keys. Duplicates are skipped.
    QList<ToolBarButton> buttons = CommandTable::leftToolBar() + CommandTable::rightToolBar();
    QStringList windows{QStringLiteral("Exp")};
    for (const ToolBarButton& button : buttons) {
        if (button.command.kind == Command::Kind::OpenWindow &&
            !windows.contains(button.command.window))
            windows << button.command.window;
    }
    QList<Command> received;
    // Only TodaysTransactions gets a handler, and it records each command it receives. Any button
    // that does not open a window must arrive there as its own command.
    MainWindow window(fakes(windows), [&received](MainCommands& commands) {
        commands.set(MainCommand::TodaysTransactions,
                     [&received](MainFrame&, const Command& c) { received.append(c); });
    });
    test::showActive(&window);
    // The boxes of one window, from which every key is pressed.
    window.openWindow(QStringLiteral("Exp"));
    test::settle();
    auto* form = dynamic_cast<FakeForm*>(window.registry().find(QStringLiteral("Exp")));
    ASSERT_NE(form, nullptr);
    // The form's existing box joins a layout with three other kinds of box, so each key is also
    // pressed from a multi-line box, an editable list and a number box.
    auto* layout = new QVBoxLayout(form);
    auto* many = new QPlainTextEdit(form);
    auto* list = new QComboBox(form);
    list->setEditable(true);
    auto* number = new QSpinBox(form);
    const QList<QWidget*> boxes{form->box, many, list, number};
    for (QWidget* box : boxes)
        layout->addWidget(box);

    EXPECT_EQ(window.toolButton(QStringLiteral("Search Records"))->toolTip(),
              QStringLiteral("Search Records (Ctrl+F)"));
    for (const ToolBarButton& button : buttons) {
        SCOPED_TRACE(button.label.toStdString());
        // The tooltip shows the key in the platform's native text, for example "Search Records
        // (Ctrl+F)".
        const QString key = button.keys.toString(QKeySequence::NativeText);
        EXPECT_EQ(window.toolButton(button.label)->toolTip(),
                  button.label + QStringLiteral(" (") + key + QLatin1Char(')'));
        for (QWidget* box : boxes) {
            SCOPED_TRACE(box->metaObject()->className());
            // Each window closed again, so each key is seen to open it.
            for (const QString& name : windows) {
                if (name != QStringLiteral("Exp") && window.registry().find(name))
                    window.registry().subWindow(name)->close();
            }
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            window.openWindow(QStringLiteral("Exp"));
            // Focus is set on each box in turn, after reopening the host window brings it back to
            // the front.
            box->setFocus(Qt::TabFocusReason);
            test::settle();
            // An editable combo box or a spin box passes focus to an inner line edit, so a focused
            // child also counts.
            ASSERT_TRUE(box->hasFocus() || box->isAncestorOf(QApplication::focusWidget()));
            received.clear();
            // Sent as the keyboard sends it, to the box with the focus.
            QTest::keyClick(static_cast<QWidget*>(nullptr), button.keys[0].key(),
                            button.keys[0].keyboardModifiers());
            test::settle();
            if (button.command.kind == Command::Kind::OpenWindow)
                EXPECT_NE(window.registry().find(button.command.window), nullptr);
            else
                EXPECT_EQ(received, QList<Command>{button.command});
        }
    }
    // No key may raise any message.
    EXPECT_EQ(test::messages().texts(), QStringList());
}

// Keys as the keyboard sends them: to the popup open, else to the focus.
void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(static_cast<QWidget*>(nullptr), key, modifiers);
}

// Alt pressed and released alone, with nothing between.
void altAlone() {
    // The release carries no modifier, as a keyboard sends Alt let go on its own.
    QTest::keyPress(static_cast<QWidget*>(nullptr), Qt::Key_Alt, Qt::AltModifier);
    QTest::keyRelease(static_cast<QWidget*>(nullptr), Qt::Key_Alt, Qt::NoModifier);
}

QString highlighted(MainWindow& window) {
    // The text of the bar entry the keys are on, or empty when none is highlighted.
    QAction* active = window.menuBar()->activeAction();
    return active ? active->text() : QString();
}

QString openPopup() {
    // The caption of the open popup, taken from its menu action, or empty when no popup is open.
    auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    return popup ? popup->menuAction()->text() : QString();
}

// The menu bar by key alone: Alt highlights System without opening it, F10
// opens it; Left and Right walk the bar, Down or Enter opens a popup on its
// first entry, the arrows walk the entries past separators and hidden ones,
// Enter runs one, Esc closes the popup and then leaves the bar.
TEST_F(MainWindowTest, MenusAreReachedByAltOrF10AndWalkedWithTheArrows) {
    // Registers the windows behind the entries walked below, so choosing them gives no message.
    MainWindow window(fakes(path({"NewUser", "newstud", "NewSes", "Exp"})), noCommands);
    QSignalSpy loggedOut(&window, &MainWindow::loggedOut);
    test::showActive(&window);
    window.openWindow(QStringLiteral("Exp"));
    test::settle();
    auto* box = window.registry().find(QStringLiteral("Exp"))->findChild<QLineEdit*>();
    // The focus starts in a form's box, so the test can check that leaving the bar returns it
    // there.
    box->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), box);

    struct Step {
        std::function<void()> keys;
        const char* what;
        const char* bar;   // the menu highlighted on the bar
        const char* popup; // the menu open, if any
        const char* entry; // the popup's entry highlighted
    };
    // The steps run in order, each starting from the state the one before left. Down skips the
    // separator after "New Session", and Enter or Down opens a popup on its first entry without
    // running it.
    const Step steps[] = {
        {altAlone, "Alt", "System", "", ""},
        {[] { press(Qt::Key_Right); }, "Right", "Add", "", ""},
        {[] { press(Qt::Key_Right); }, "Right", "Modify", "", ""},
        {[] { press(Qt::Key_Left); }, "Left", "Add", "", ""},
        {[] { press(Qt::Key_Down); }, "Down", "Add", "Add", "New System User"},
        {[] { press(Qt::Key_Down); }, "Down", "Add", "Add", "New Student"},
        {[] { press(Qt::Key_Down); }, "Down", "Add", "Add", "New Session"},
        {[] { press(Qt::Key_Down); }, "Down past a separator", "Add", "Add",
         "New Non-Teaching Staff"},
        {[] { press(Qt::Key_Up); }, "Up", "Add", "Add", "New Session"},
        {[] { press(Qt::Key_Escape); }, "Esc closes the popup", "Add", "", ""},
        {[] { press(Qt::Key_Escape); }, "a second Esc leaves the bar", "", "", ""},
        {[] { press(Qt::Key_F10); }, "F10 opens the first menu", "System", "System", "Log out"},
        {[] { press(Qt::Key_Right); }, "Right", "Add", "Add", "New System User"},
        {[] { press(Qt::Key_Left); }, "Left", "System", "System", "Log out"},
        {[] { press(Qt::Key_Escape); }, "Esc", "System", "", ""},
        {[] { press(Qt::Key_Return); }, "Enter", "System", "System", "Log out"},
        {[] { press(Qt::Key_Escape); }, "Esc", "System", "", ""},
        {[] { press(Qt::Key_Escape); }, "Esc", "", "", ""},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.keys();
        test::settle();
        EXPECT_EQ(highlighted(window), QString::fromUtf8(step.bar));
        EXPECT_EQ(openPopup(), QString::fromUtf8(step.popup));
        auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        const QAction* entry = popup ? popup->activeAction() : nullptr;
        // The highlighted entry inside the open popup, or empty when there is none.
        EXPECT_EQ(entry ? entry->text() : QString(), QString::fromUtf8(step.entry));
    }
    // The menu the keys are on is marked on the bar, and only while they are.
    QMenuBar* bar = window.menuBar();
    // Only the System cell of the bar is grabbed.
    const QRect system = bar->actionGeometry(bar->actions().first());
    // A pixel three pixels in from the left edge of the cell, at half its height, must be the
    // palette's highlight colour while the keys are on the bar.
    const auto marked = [&] {
        const QImage shot = bar->grab(system).toImage();
        return QColor(shot.pixel(3, shot.height() / 2)) ==
               bar->palette().color(QPalette::Highlight);
    };
    EXPECT_FALSE(marked());
    altAlone();
    test::settle();
    EXPECT_TRUE(marked());
    press(Qt::Key_Escape);
    test::settle();
    EXPECT_FALSE(marked());
    // Out of the bar, the cursor is back where it was.
    EXPECT_EQ(QApplication::focusWidget(), box);
    // Only "Exp" is open: none of the key steps above ran an entry.
    EXPECT_TRUE(openNames(window).size() == 1);

    // Enter runs the entry: a window opens, and another time the System menu logs out.
    altAlone();
    // Alt and Right reach Add, the first Down opens it on "New System User", the second moves to
    // "New Student", and Return runs that entry, which opens "newstud".
    for (Qt::Key key : {Qt::Key_Right, Qt::Key_Down, Qt::Key_Down, Qt::Key_Return})
        press(key);
    test::settle();
    EXPECT_EQ(openNames(window), path({"Exp", "newstud"}));
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(highlighted(window), QString());
    EXPECT_EQ(loggedOut.count(), 0);
    // F10 opens System on "Log out", and Return runs it.
    press(Qt::Key_F10);
    test::settle();
    press(Qt::Key_Return);
    test::settle();
    EXPECT_EQ(loggedOut.count(), 1);
    EXPECT_TRUE(test::messages().texts().isEmpty());
}

// A form that asks before it goes, as its close button would have it ask.
class AskingForm : public FakeForm {
public:
    using FakeForm::FakeForm;

protected:
    // Asks through Messages::show, so the test can queue the answer. Any answer but Yes keeps the
    // form open.
    void closeEvent(QCloseEvent* event) override {
        MessageRequest question;
        question.text = QStringLiteral("Close without saving?");
        question.buttons = MessageButtons::YesNo;
        if (Messages::show(question) != MessageAnswer::Yes)
            event->ignore();
    }
};

// Ctrl+F4 closes the window in front by its own close, which may ask; never
// the dashboard behind the others.
TEST_F(MainWindowTest, CtrlF4ClosesTheWindowInFrontAsItsCloseButtonDoes) {
    // Every form gets the same small size.
    const auto sized = [](FakeForm* form) {
        form->resize(240, 150);
        return form;
    };
    MainWindow window(
        [&](WindowRegistry& registry) {
            registry.add(QStringLiteral("info"), WindowKind::Backdrop,
                         [&] { return sized(new FakeForm(QStringLiteral("info"))); });
            registry.add(QStringLiteral("Exp"), WindowKind::Work,
                         [&] { return sized(new FakeForm(QStringLiteral("Exp"))); });
            registry.add(QStringLiteral("frmMiscIncome"), WindowKind::FixedDialog,
                         [&] { return sized(new AskingForm(QStringLiteral("frmMiscIncome"))); });
        },
        noCommands);
    test::showActive(&window);
    window.openWindow(QStringLiteral("Exp"));
    window.openWindow(QStringLiteral("frmMiscIncome"));
    test::settle();
    // "info" is listed first because the backdrop opens when the frame is first shown.
    ASSERT_EQ(openNames(window), path({"info", "Exp", "frmMiscIncome"}));

    struct Step {
        MessageAnswer answer;
        QStringList openAfter;
        int questions;
    };
    // No keeps the asking form and Yes closes it. Exp then closes without asking, and a last
    // Ctrl+F4 leaves the dashboard open, with no new question.
    const Step steps[] = {
        {MessageAnswer::No, path({"info", "Exp", "frmMiscIncome"}), 1},
        {MessageAnswer::Yes, path({"info", "Exp"}), 2},
        {MessageAnswer::Ok, path({"info"}), 2}, // Exp asks nothing
        {MessageAnswer::Ok, path({"info"}), 2}, // the dashboard stays
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(openNames(window).join(u' ').toStdString());
        // Ok marks the steps where no question is expected, so nothing is queued for them.
        if (step.answer != MessageAnswer::Ok)
            test::messages().queueAnswer(step.answer);
        press(Qt::Key_F4, Qt::ControlModifier);
        // Closed subwindows leave the registry only after their deferred deletion.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        test::settle();
        EXPECT_EQ(openNames(window), step.openAfter);
        EXPECT_EQ(test::messages().texts().size(), step.questions);
    }
}

TEST_F(MainWindowTest, ExitClosesEveryWindowThenTheDatabase) {
    test::TempProgramFolder folder;
    // Exit closes every window and then the database.
    auto window = std::make_unique<MainWindow>(fakes(path({"Exp", "VeFee"})), noCommands);
    window->show();
    window->openWindow(QStringLiteral("Exp"));
    window->openWindow(QStringLiteral("VeFee"));

    window->menuAction(path({"System", "Exit"}))->trigger();
    // Both forms were closed while the database was still open, one entry each.
    EXPECT_EQ(FakeForm::databaseOpenAtClose, QList<bool>({true, true}));
    EXPECT_FALSE(DbConnection().isOpen());
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(openNames(*window).isEmpty());
    EXPECT_TRUE(test::messages().texts().isEmpty());
}

TEST_F(MainWindowTest, AWindowThatRefusesToCloseKeepsTheProgramRunning) {
    test::TempProgramFolder folder;
    // Every form built from this registration refuses to close.
    MainWindow window(fakes(path({"Exp"}), true), noCommands);
    window.show();
    window.openWindow(QStringLiteral("Exp"));
    // close() returns false because a child refused, and the database and the window stay as they
    // were.
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(DbConnection().isOpen());
    EXPECT_EQ(openNames(window), path({"Exp"}));
}

// Records each refresh switch in order, so a test can check that refresh was turned off first and
// back on last.
class RecordingDashboard : public DashboardControl {
public:
    void setRefreshEnabled(bool enabled) override { states.append(enabled); }
    QList<bool> states;
};

TEST_F(MainWindowTest, CompactAndRepairReplacesTheDataUnderTheWindowsAndKeepsTheTitle) {
    test::TempProgramFolder folder;
    RecordingDashboard dashboard;
    // The recording dashboard is installed for this test and taken out again right after the
    // command runs.
    SetDashboard(&dashboard);
    // The name in the database is changed after the title is made, so the title and the shared
    // value can be told apart later.
    DbConnection().exec(QStringLiteral("UPDATE basic SET SchoolName = 'Old School'"));
    Shared().SchoolName = QStringLiteral("Old School");
    const QString title = QStringLiteral("Old School:  Session ") + Shared().CurrentSession;
    MainWindow window(fakes(path({"Exp"})), noCommands);
    window.show();
    window.openWindow(QStringLiteral("Exp"));
    DbConnection().exec(QStringLiteral("UPDATE basic SET SchoolName = 'Renamed School'"));

    window.menuAction(path({"Tools", "Compact & Repair Database"}))->trigger();
    SetDashboard(nullptr);

    EXPECT_TRUE(test::messages().texts().isEmpty());
    // Windows are closed while the database is still open, once for the single form.
    EXPECT_TRUE(openNames(window).isEmpty())
        << "the copy renumbers rows, so windows holding row ids go as after a restore";
    EXPECT_EQ(FakeForm::databaseOpenAtClose, QList<bool>({true}));
    EXPECT_TRUE(window.isVisible());
    // The title stays as it was, while the shared school name is reread from the compacted data.
    EXPECT_EQ(window.windowTitle(), title);
    EXPECT_TRUE(DbConnection().isOpen());
    EXPECT_EQ(Shared().SchoolName, QStringLiteral("Renamed School"));
    // Refresh must be off at the start of the compaction and on at its end.
    ASSERT_FALSE(dashboard.states.isEmpty());
    EXPECT_FALSE(dashboard.states.first());
    EXPECT_TRUE(dashboard.states.last());
}

// Damage below the file system: a page changed in place, the file's time of
// last change kept, so that the file looks as it did when it was checked.
// The compaction finds it; the clerk is told once, with what to do, and the
// program does not go on with the file as if it were checked.
TEST_F(MainWindowTest, CompactAndRepairTellsOfDamageAndDoesNotRunOnTheFile) {
    test::TempProgramFolder folder;
    const QString database = ProgramFolder::database();
    // Opened afresh: the file is checked whole and remembered as checked.
    CloseDatabase();
    OpenDatabase();
    CloseDatabase();
    // The times are read before the damage and restored afterwards, so the file's access and
    // change times show no change.
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(database).constData(), &before), 0);
    test::damagePage(database, 2);
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(database).constData(), times, 0), 0);
    // The damaged bytes are kept, to show the compaction never rewrote the file.
    const QByteArray damaged = test::readFile(database);
    MainWindow window(fakes(path({"Exp"})), noCommands);
    window.show();

    window.menuAction(path({"Tools", "Compact & Repair Database"}))->trigger();

    // Exactly one message: the damaged-page text, then "\r\n" and what to do.
    EXPECT_EQ(test::messages().texts(),
              QStringList{DamagedPageMessage(database, 2) +
                          QStringLiteral("\r\nThe database was not compacted. Restore the latest "
                                         "backup: Restore Database in the Tools menu.")});
    // Reopening reads the whole file and refuses it, so the database stays closed.
    EXPECT_FALSE(DbConnection().isOpen()) << "the reopen reads the file whole and refuses it";
    EXPECT_EQ(test::readFile(database), damaged) << "a damaged file is never compacted";
    // No compaction target file is left behind.
    EXPECT_FALSE(QFile::exists(ProgramFolder::compactionTarget()));
    EXPECT_TRUE(window.isVisible());
}

// A copy that fails its check, either way, is the copy's failure: the clerk
// is told the database could not be compacted and is as it was, never that
// it is damaged, and the program goes on with it.
TEST_F(MainWindowTest, CompactAndRepairWhoseCopyFailsLeavesTheDatabaseAsItWas) {
    test::TempProgramFolder folder;
    // Adds 300 rows, each with 400 hex characters from 200 random bytes, so the copy spans many
    // pages.
    DbConnection().exec(QStringLiteral(
        "INSERT INTO Bank (bank_name, address) SELECT 'Bank ' || n, hex(randomblob(200)) FROM "
        "(WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < 300) SELECT n "
        "FROM c)"));
    // The file is read while the database is closed, so its bytes can be compared at the end.
    CloseDatabase();
    const QString database = ProgramFolder::database();
    const QByteArray before = test::readFile(database);
    OpenDatabase();
    MainWindow window(fakes(path({"Exp"})), noCommands);
    window.show();
    // A disk that loses the last write of page 2 of each copy.
    const CopyPageFault lose =
        SetCopyPageFault([](std::uint32_t page, unsigned char* data, int size) {
            if (page == 2)
                std::fill(data, data + size, 0);
        });

    window.menuAction(path({"Tools", "Compact & Repair Database"}))->trigger();
    SetCopyPageFault(lose);

    // One message: the copy failed its check and the database is as it was, and it never says
    // "damaged".
    const QStringList shown = test::messages().texts();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith(
        QStringLiteral("The database could not be compacted: the copy did not pass its check: ")))
        << shown[0].toStdString();
    EXPECT_TRUE(shown[0].endsWith(QStringLiteral("\r\nThe database is as it was.")));
    EXPECT_FALSE(shown[0].contains(QStringLiteral("damaged")));
    // The program goes on with the same open database and all 300 rows.
    EXPECT_TRUE(DbConnection().isOpen());
    EXPECT_EQ(DbConnection().scalar(QStringLiteral("SELECT count(*) FROM Bank")).toInt(), 300);
    // The file on disk must be byte for byte as it was before.
    CloseDatabase();
    EXPECT_EQ(test::readFile(database), before);
    EXPECT_FALSE(QFile::exists(ProgramFolder::compactionTarget()));
}

TEST_F(MainWindowTest, SystemMenuListsTheOpenWindows) {
    MainWindow window(fakes(path({"Exp", "VeFee"})), noCommands);
    window.show();
    // The list is empty until a window is opened by name.
    EXPECT_TRUE(window.windowListActions().isEmpty());
    window.openWindow(QStringLiteral("Exp"));
    window.openWindow(QStringLiteral("VeFee"));

    // One action per open window, titled and ordered as opened, with the last one opened checked.
    QList<QAction*> list = window.windowListActions();
    QStringList titles;
    for (QAction* action : list)
        titles << action->text();
    EXPECT_EQ(titles, path({"Exp", "VeFee"}));
    EXPECT_TRUE(list[1]->isChecked());
    // Triggering an entry brings its window to the front.
    list[0]->trigger();
    EXPECT_EQ(window.area()->activeSubWindow(), window.registry().subWindow(QStringLiteral("Exp")));

    window.registry().subWindow(QStringLiteral("Exp"))->close();
    // A closed window drops from the list after its deferred deletion.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window.windowListActions().size(), 1);
}

TEST_F(MainWindowTest, OwnCommandsGoToTheirHandlers) {
    QList<Command> received;
    // Three main commands get a handler that records the commands it receives, in order.
    MainWindow window(fakes({}), [&received](MainCommands& commands) {
        for (MainCommand command :
             {MainCommand::DuesSlips, MainCommand::DuesList, MainCommand::TodaysTransactions})
            commands.set(command,
                         [&received](MainFrame&, const Command& c) { received.append(c); });
    });
    window.show();
    window.menuAction(path({"Reports", "Print Dues Slip", "Quarterly", "2nd Term (Sep - Dec)"}))
        ->trigger();
    window.menuAction(path({"Reports", "Print Dues List", "Febuary"}))->trigger();
    QTest::mouseClick(window.toolButton(QStringLiteral("Transaction Reports")), Qt::LeftButton);
    // Salaries Report has no handler, so it is the only command that gives the message.
    window.menuAction(path({"Reports", "Salaries Report"}))->trigger(); // no handler

    // Each handler receives the command with the argument the table gives its entry, compared as a
    // whole.
    EXPECT_EQ(received, QList<Command>({Command::run(MainCommand::DuesSlips, 12),
                                        Command::run(MainCommand::DuesList, 2),
                                        Command::run(MainCommand::TodaysTransactions)}));
    EXPECT_EQ(test::messages().texts(), QStringList{NotAvailableText()});
}

// A window or a handler that fails is said so; the failure never leaves the menu's signal.
TEST_F(MainWindowTest, FailingWindowsAndHandlersAreShownNotThrown) {
    // The factory throws instead of returning a window.
    const MainWindow::WindowRegistration failing = [](WindowRegistry& registry) {
        registry.add(QStringLiteral("frmFailing"), WindowKind::Work, []() -> QWidget* {
            throw DbError(DbError::FileError, QStringLiteral("disk gone"));
        });
    };
    // The DuesList handler throws a standard exception.
    MainWindow window(failing, [](MainCommands& commands) {
        commands.set(MainCommand::DuesList, [](MainFrame&, const Command&) {
            throw std::overflow_error("amount too large");
        });
    });
    window.show();
    window.openWindow(QStringLiteral("frmFailing"));
    window.menuAction(path({"Reports", "Print Dues List", "Febuary"}))->trigger();

    // The failed window is not left open.
    EXPECT_TRUE(openNames(window).isEmpty());
    const QStringList texts = test::messages().texts();
    ASSERT_EQ(texts.size(), 2);
    // The window's failure is shown with the error's own text. The handler's failure is shown with
    // a fixed sentence and nothing from the exception.
    EXPECT_TRUE(texts[0].startsWith(QStringLiteral("The window could not be opened.")));
    EXPECT_TRUE(texts[0].contains(QStringLiteral("disk gone")));
    EXPECT_EQ(texts[1], QStringLiteral("The command could not be carried out."));
}

TEST_F(MainWindowTest, SevenReportControlsByName) {
    MainWindow window(fakes({}), noCommands);
    // Each name must find a control that reports that same name.
    for (const char* name :
         {"cr1", "due_list", "CR3", "trn_R", "StudCer", "Teach_cer", "Adm_form"}) {
        MainReportControl* control = window.reports().byName(QString::fromUtf8(name));
        ASSERT_NE(control, nullptr) << name;
        EXPECT_EQ(control->name(), QString::fromUtf8(name));
    }
    EXPECT_EQ(window.reports().byName(QStringLiteral("cr2")), nullptr);
    // Looking up "cr1" by name returns the frame's cr1 member itself.
    EXPECT_EQ(&window.reports().cr1, window.reports().byName(QStringLiteral("cr1")));
}

TEST_F(MainWindowTest, SideToolBarsAsDesigned) {
    struct Case {
        const char* bar;
        Qt::ToolBarArea area;
        int buttonWidth; // twips
        QStringList labels;
    };
    // Sizes are in twips: the left bar's buttons are 855 wide and the right bar's 975.
    const Case cases[] = {
        {"CoolBar1", Qt::LeftToolBarArea, 855,
         path({"Monthly Fee", "Admission Fee", "Misc. Income", "Expence Entries", "Student Records",
               "Student Accounts"})},
        {"CoolBar2", Qt::RightToolBarArea, 975,
         path({"Class Reports", "Transport Reports", "Transaction Reports", "Search Records"})},
    };
    MainWindow window(fakes({}), noCommands);
    window.show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bar);
        auto* bar = window.findChild<QToolBar*>(QString::fromUtf8(c.bar));
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(window.toolBarArea(bar), c.area);
        // Both bars stay fixed in their areas.
        EXPECT_FALSE(bar->isMovable());
        for (int k = 0; k < c.labels.size(); ++k) {
            const QString& text = c.labels[k];
            SCOPED_TRACE(text.toStdString());
            StyledButton* button = window.toolButton(text);
            ASSERT_NE(button, nullptr);
            // The button itself has no caption, only a picture. The caption is the label laid over
            // it.
            EXPECT_TRUE(button->text().isEmpty());
            EXPECT_FALSE(button->picture().isNull());
            // Buttons are stacked 960 twips apart from 240, so the second button, at k = 1, starts
            // at 1200.
            EXPECT_EQ(button->geometry(), twipRect(0, 240 + 960 * k, c.buttonWidth, 615));
            EXPECT_EQ(button->faceColor(), colors::kButtonFace);
            // "Transaction Reports" alone has a black caption colour.
            EXPECT_EQ(button->captionColor(), text == QStringLiteral("Transaction Reports")
                                                  ? colors::kBlack
                                                  : colors::kTextDarkGreen);

            auto* label = bar->findChild<QLabel*>(QStringLiteral("label ") + text);
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->text(), text);
            // Each label starts 600 twips below its button's top and is 375 high, so it covers the
            // button's last 15 twips; for k = 1 it starts at 1800.
            EXPECT_EQ(label->geometry(), twipRect(0, 840 + 960 * k, c.buttonWidth, 375));
            EXPECT_EQ(label->palette().color(label->backgroundRole()), colors::kTextDarkGreen);
            EXPECT_EQ(label->palette().color(label->foregroundRole()), colors::kWhite);
            EXPECT_TRUE(label->font().bold());
            EXPECT_EQ(label->alignment(), Qt::AlignCenter);
            // The label lets mouse clicks through to the button under it.
            EXPECT_TRUE(label->testAttribute(Qt::WA_TransparentForMouseEvents));
        }
    }
    EXPECT_EQ(window.area()->background().color(), colors::kMainBackground);
    int panels = 0;
    // Four status-bar panels, Panel1 to Panel4, must be found.
    for (int i = 1; i <= 4; ++i)
        panels += window.statusBar()->findChild<QLabel*>(QStringLiteral("Panel%1").arg(i)) ? 1 : 0;
    EXPECT_EQ(panels, 4);
}

// Renders the window for a look at the layout; the picture lands beside the test binary.
TEST_F(MainWindowTest, RendersAScreenshot) {
    Shared().SchoolName = QStringLiteral("Green Hill Public School");
    Shared().CurrentSession = QStringLiteral("2024");
    MainWindow window(fakes(path({"Exp"})), noCommands);
    window.show();
    // The window state is cleared first, so the resize to 1024 by 768 takes effect.
    window.setWindowState(Qt::WindowNoState);
    window.resize(1024, 768);
    window.openWindow(QStringLiteral("Exp"));
    // Exp opens maximised as a Work window, so it is made normal before it gets its geometry.
    window.registry().subWindow(QStringLiteral("Exp"))->showNormal();
    window.registry().subWindow(QStringLiteral("Exp"))->setGeometry(40, 30, 420, 260);
    // Pending layout and paint events run before the grab.
    QCoreApplication::processEvents();
    const QImage picture = window.grab().toImage();
    EXPECT_EQ(picture.size(), QSize(1024, 768));
    const QString file =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("mainwindow.png"));
    EXPECT_TRUE(picture.save(file));

    QMenu* modify = window.menuAction(path({"Modify"}))->menu();
    // The popup has not been shown, so it is sized to its entries before it is grabbed.
    modify->adjustSize();
    EXPECT_TRUE(modify->grab().save(QDir(QCoreApplication::applicationDirPath())
                                        .filePath(QStringLiteral("mainwindow-modify.png"))));
}

} // namespace
} // namespace qm
