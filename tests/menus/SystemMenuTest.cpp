/*
 * Checks the menu bar's owner-drawn menus, above all the System menu, whose list of open work
 * windows changes as windows open and close. The fixture builds a MainWindow with two fake work
 * windows and no commands, resets the shared values around each test, and keeps a pointer to the
 * System menu. openSystemMenu pops that menu up, lets events run so it is laid out and painted,
 * grabs its picture, hides it, flushes deferred deletions and then reads how many item records the
 * registry holds. The tests compare those counts as windows open and close, and check the
 * registry's panel geometry against the grabbed picture.
 */
#include "PinnedLook.h"
#include "UiTestUtil.h"
#include "app/MainWindow.h"
#include "core/SharedValues.h"
#include "menus/OwnerDrawnMenus.h"
#include "ui/WindowRegistry.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <gtest/gtest.h>

namespace qm {

namespace {

// Each name becomes a work window whose factory makes a bare QWidget titled with that name. The
// list and each name are captured by value, so the factories outlive the argument they were built
// from.
MainWindow::WindowRegistration fakes(const QStringList& names) {
    return [names](WindowRegistry& registry) {
        for (const QString& name : names) {
            registry.add(name, WindowKind::Work, [name] {
                auto* form = new QWidget;
                form->setWindowTitle(name);
                return form;
            });
        }
    };
}

// Registers no commands, so the menus hold only what MainWindow adds itself.
const MainWindow::CommandRegistration noCommands = [](MainCommands&) {};

class SystemMenuTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so the pinned look is in place before the window is
    // constructed. The shared values are reset so no earlier test's values carry over.
    SystemMenuTest() : window(fakes({QStringLiteral("Exp"), QStringLiteral("VeFee")}), noCommands) {
        Shared() = SharedValues{};
        window.show();
        system = window.menuAction({QStringLiteral("System")})->menu();
    }
    // Runs before the members are destroyed, so the menu is hidden while the window still exists.
    // The window is then destroyed before the pinned look.
    ~SystemMenuTest() override {
        system->hide();
        Shared() = SharedValues{};
    }

    // The registry belongs to the menu bar's OwnerDrawnMenus, so every menu on the bar reports
    // into this one registry.
    MenuRegistry& registry() { return OwnerDrawnMenus::of(window.menuBar())->registry(); }

    // Opens and closes the System menu once; the records it leaves.
    int openSystemMenu() {
        system->popup(QPoint(10, 10));
        // The popup is laid out and painted only when events run, and the grab below needs that
        // painting.
        QCoreApplication::processEvents();
        lastPicture = system->grab().toImage();
        system->hide();
        // Items hidden with the menu are deleted later; flushing them here drops their records, so
        // the count below holds only live items.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return registry().itemCount();
    }

    void closeWindow(const QString& name) {
        // Closing a sub-window defers its deletion; flushing it removes the window from the list
        // before the next popup.
        window.registry().subWindow(name)->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    test::PinnedLook look;
    MainWindow window;
    QMenu* system = nullptr;
    // The picture of the menu taken by the most recent openSystemMenu.
    QImage lastPicture;
};

// The counts go 3, then 6 with two windows, and stay at 6 over five more openings, so reopening
// replaces the list's records instead of adding to them. Closing one window gives 5, closing both
// gives 3, and the registry ends with one panel.
TEST_F(SystemMenuTest, WindowListRecordsDoNotPileUp) {
    const int bare = openSystemMenu();
    EXPECT_EQ(bare, 3); // the side bar, Log out, Exit
    window.openWindow(QStringLiteral("Exp"));
    window.openWindow(QStringLiteral("VeFee"));
    const int withTwo = openSystemMenu();
    EXPECT_EQ(withTwo, bare + 3); // a separator and two windows
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(openSystemMenu(), withTwo);
    }
    closeWindow(QStringLiteral("VeFee"));
    EXPECT_EQ(openSystemMenu(), bare + 2);
    closeWindow(QStringLiteral("Exp"));
    EXPECT_EQ(openSystemMenu(), bare);
    EXPECT_EQ(registry().panelCount(), 1);
}

// With two windows listed the panel grows taller, while its side bar keeps a width of 32.
TEST_F(SystemMenuTest, SideBarSpansTheWholeListOfWindows) {
    openSystemMenu();
    const PanelRecord before = *registry().panel(system);
    window.openWindow(QStringLiteral("Exp"));
    window.openWindow(QStringLiteral("VeFee"));
    openSystemMenu();
    const PanelRecord& after = *registry().panel(system);
    EXPECT_GT(after.panelHeight, before.panelHeight);
    EXPECT_EQ(after.sideBar.width, 32);
    // The side bar counts once in the width, though the list's entries are new.
    const QFontMetrics metrics(QApplication::font("QMenu"));
    const int shortcuts = std::max(metrics.horizontalAdvance(QStringLiteral("F2")),
                                   metrics.horizontalAdvance(QStringLiteral("F3")));
    // The listed windows' ticks get a box of a picture's width, clear of the captions.
    EXPECT_EQ(after.panelWidth, after.hotKeyEdge + shortcuts + 23 + 32);
    const int frame = OwnerDrawnMenus::kFrameWidth;
    // The grab takes in the frame on both sides, so the picture is the panel's height plus twice
    // the frame.
    EXPECT_EQ(lastPicture.height(), after.panelHeight + 2 * frame);
    // One pixel inside the frame, the panel's bottom row must show the button face, while its top
    // row below must be pure red.
    EXPECT_EQ(lastPicture.pixelColor(frame + 1, frame + after.panelHeight - 1),
              test::PinnedLook::kButtonFace);
    EXPECT_EQ(lastPicture.pixelColor(frame + 1, frame), QColor(255, 0, 0));
}

// Add, Modify, View and Tools must each get a 32-wide side bar; Help must get a panel with no side
// bar at all.
TEST_F(SystemMenuTest, MenusOfTheMainWindowGetTheirSideBars) {
    const QStringList withSideBars = {QStringLiteral("Add"), QStringLiteral("Modify"),
                                      QStringLiteral("View"), QStringLiteral("Tools")};
    for (const QString& caption : withSideBars) {
        SCOPED_TRACE(caption.toStdString());
        QMenu* menu = window.menuAction({caption})->menu();
        menu->popup(QPoint(10, 10));
        QCoreApplication::processEvents();
        menu->hide();
        // Stops this caption's checks when the menu left no panel, since the next line reads
        // through the pointer.
        ASSERT_NE(registry().panel(menu), nullptr);
        EXPECT_EQ(registry().panel(menu)->sideBar.width, 32);
    }
    QMenu* help = window.menuAction({QStringLiteral("Help")})->menu();
    help->popup(QPoint(10, 10));
    QCoreApplication::processEvents();
    help->hide();
    EXPECT_EQ(registry().panel(help)->sideBar.width, 0);
}

} // namespace
} // namespace qm
