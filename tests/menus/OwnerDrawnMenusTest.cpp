/*
 * Drives OwnerDrawnMenus on a real QMenu under pinned colours and font, then checks the sizes it
 * records against pixels grabbed from the painted popup. The fixture gives a main window a
 * "System" menu. Each test adds entries, attaches the painter and opens the popup. A side bar is
 * asked for by a hidden entry whose caption is written in the side-bar language. Sizes are
 * measured when the popup opens, so entries added later are picked up on the next opening.
 */
#include "menus/OwnerDrawnMenus.h"

#include "PinnedLook.h"
#include "UiTestUtil.h"
#include "core/CommandTable.h"
#include "menus/CaptionLanguage.h"

#include <QAction>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QImage>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <gtest/gtest.h>

namespace qm {

namespace {

using test::PinnedLook;

// Width of the popup's border. Every item and strip coordinate in these tests is offset by it.
constexpr int kFrame = OwnerDrawnMenus::kFrameWidth;

// Opens a popup, lets it paint and takes its picture.
QImage openAndGrab(QMenu* menu) {
    // Processing events lets the popup lay out and paint before it is grabbed. The popup is left
    // open, and the fixture's destructor hides it.
    menu->popup(QPoint(20, 20));
    QCoreApplication::processEvents();
    // RGB32 makes every pixel opaque, so pixelColor compares exactly with the pinned colours.
    QImage image = menu->grab().toImage().convertToFormat(QImage::Format_RGB32);
    return image;
}

QColor at(const QImage& image, int x, int y) {
    return image.pixelColor(x, y);
}

// Pixels in a row between two x (end excluded) that differ from `background`.
int inkIn(const QImage& image, int y0, int y1, int x0, int x1, const QColor& background) {
    // The count runs over the whole rectangle, so zero means every pixel in it is the background
    // colour.
    int ink = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            ink += image.pixelColor(x, y) != background ? 1 : 0;
    return ink;
}

class OwnerDrawnMenusTest : public ::testing::Test {
protected:
    OwnerDrawnMenusTest() {
        window.resize(600, 400);
        menu = window.menuBar()->addMenu(QStringLiteral("System"));
        // Separators the menu would otherwise collapse are kept, so the counted rows match the
        // entries that were added.
        menu->setSeparatorsCollapsible(false);
    }
    // openAndGrab leaves the popup shown, so it is closed here.
    ~OwnerDrawnMenusTest() override { menu->hide(); }

    QAction* addSideBar(const QString& title) {
        QAction* action = menu->addAction(CommandTable::sideBarCaption(title));
        // The entry only carries the request and must not show up as an item of its own.
        action->setVisible(false);
        return action;
    }
    void attach() { AttachOwnerDrawnMenus(window.menuBar()); }
    OwnerDrawnMenus& menus() { return *OwnerDrawnMenus::of(window.menuBar()); }
    PanelRecord& panel() { return *menus().registry().panel(menu); }
    QFontMetrics metrics() const { return QFontMetrics(QApplication::font("QMenu")); }
    // The row height is the font height, but at least 10, plus 6. A font 15 pixels high gives 21,
    // and any font under 10 pixels gives 16.
    int itemHeight() const { return std::max(metrics().height(), 10) + 6; }

    // Declared first, so the pinned look is in place before the window is built and is restored
    // only after the window is gone.
    PinnedLook look;
    QMainWindow window;
    QMenu* menu = nullptr;
};

TEST_F(OwnerDrawnMenusTest, ItemsTakeTheirMeasuredSizes) {
    addSideBar(QStringLiteral("Sys Task"));
    QAction* logOut = menu->addAction(QStringLiteral("Log out"));
    logOut->setShortcut(QKeySequence(QStringLiteral("F2")));
    menu->addSeparator();
    menu->addAction(QStringLiteral("Exit"))->setShortcut(QKeySequence(QStringLiteral("F3")));
    attach();
    const QImage image = openAndGrab(menu);

    const int widest = metrics().size(Qt::TextShowMnemonic, QStringLiteral("Log out")).width();
    const int shortcut = std::max(metrics().size(0, QStringLiteral("F2")).width(),
                                  metrics().size(0, QStringLiteral("F3")).width());
    // The caption column is the widest caption plus 12. The panel adds the widest shortcut, 5 more
    // and the 32-pixel bar. A caption of 40 and a shortcut of 14 give an edge of 52 and a width of
    // 103. The separator accounts for the extra 5 in the height.
    EXPECT_EQ(panel().hotKeyEdge, widest + 12);
    EXPECT_EQ(panel().sideBar.width, 32);
    EXPECT_EQ(panel().panelWidth, widest + 12 + shortcut + 5 + 32);
    EXPECT_EQ(panel().panelHeight, 2 * itemHeight() + 5);
    EXPECT_EQ(menu->actionGeometry(logOut).height(), itemHeight());
    // The first item's rectangle starts just inside the frame even with a side bar, so the strip
    // lies inside the item geometry.
    EXPECT_EQ(menu->actionGeometry(logOut).topLeft(), QPoint(kFrame, kFrame));
    // The grabbed popup is 16 pixels wider than the panel, plus the frame on each side.
    EXPECT_EQ(image.size(),
              QSize(panel().panelWidth + 16 + 2 * kFrame, panel().panelHeight + 2 * kFrame));
}

TEST_F(OwnerDrawnMenusTest, CaptionAndShortcutStandInTheirColumns) {
    menu->addAction(QStringLiteral("Log out"))->setShortcut(QKeySequence(QStringLiteral("F2")));
    menu->addAction(QStringLiteral("Exit"))->setShortcut(QKeySequence(QStringLiteral("F3")));
    attach();
    const QImage image = openAndGrab(menu);
    const int textLeft = kFrame + 10; // no side bar, no pictures
    const int shortcutLeft = textLeft + panel().hotKeyEdge;
    // The item's right edge is the frame plus panel width plus the registry's margin.
    const int right = kFrame + menus().registry().itemWidth(menu);
    for (int row = 0; row < 2; ++row) {
        SCOPED_TRACE(row);
        const int top = kFrame + row * itemHeight();
        // The gutter left of the text column stays blank, and the caption draws between the text
        // column and the shortcut column.
        EXPECT_EQ(inkIn(image, top, top + itemHeight(), kFrame, textLeft, PinnedLook::kMenu), 0);
        EXPECT_GT(inkIn(image, top, top + itemHeight(), textLeft, shortcutLeft, PinnedLook::kMenu),
                  0);
        // The shortcut is drawn whole, short of the item's right edge.
        EXPECT_GT(inkIn(image, top, top + itemHeight(), shortcutLeft, right, PinnedLook::kMenu), 0);
        // The last 4 pixels of the item carry no ink.
        EXPECT_EQ(inkIn(image, top, top + itemHeight(), right - 4, right, PinnedLook::kMenu), 0);
    }
}

TEST_F(OwnerDrawnMenusTest, HighlightedAndDisabledItems) {
    addSideBar(QStringLiteral("Sys"));
    QAction* chosen = menu->addAction(QStringLiteral("Chosen"));
    QAction* off = menu->addAction(QStringLiteral("Off"));
    off->setEnabled(false);
    menu->addAction(QStringLiteral("Other entry"));
    attach();
    menu->popup(QPoint(20, 20));
    QCoreApplication::processEvents();
    // The active action is set after the popup opens, and the grab is taken directly, because
    // openAndGrab would not highlight anything.
    menu->setActiveAction(chosen);
    QImage image = menu->grab().toImage().convertToFormat(QImage::Format_RGB32);

    // Items are drawn starting 3 pixels past the 32-pixel bar.
    const int itemLeft = kFrame + 32 + 3;
    const int right = kFrame + menus().registry().itemWidth(menu);
    const int top = kFrame;
    // Highlighted from the item's left edge past the side bar to its right edge.
    EXPECT_EQ(at(image, itemLeft, top), PinnedLook::kHighlight);
    EXPECT_EQ(at(image, right - 1, top + itemHeight() - 1), PinnedLook::kHighlight);
    // The gap between the bar and the item keeps the menu colour.
    EXPECT_NE(at(image, itemLeft - 1, top + 2), PinnedLook::kHighlight);
    EXPECT_GT(inkIn(image, top, top + itemHeight(), itemLeft, right, PinnedLook::kHighlight), 0);

    // A disabled item is never highlighted and is engraved in the grey text colour.
    menu->setActiveAction(off);
    image = menu->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const int offTop = kFrame + itemHeight();
    // inkIn counts pixels that differ from the highlight colour. A count equal to the whole area
    // means no pixel of the disabled row is highlighted.
    EXPECT_EQ(inkIn(image, offTop, offTop + itemHeight(), itemLeft, right, PinnedLook::kHighlight),
              (right - itemLeft) * itemHeight());
    int grey = 0;
    int light = 0;
    for (int y = offTop; y < offTop + itemHeight(); ++y) {
        for (int x = itemLeft; x < right; ++x) {
            grey += at(image, x, y) == PinnedLook::kGrayText ? 1 : 0;
            light += at(image, x, y) == PinnedLook::kHighlightText ? 1 : 0;
        }
    }
    // Both the grey text and a light copy in the highlighted-text colour must appear, the light
    // copy making the engraved look.
    EXPECT_GT(grey, 0);
    EXPECT_GT(light, 0);
}

TEST_F(OwnerDrawnMenusTest, SeparatorIsATwoPixelLine) {
    menu->addAction(QStringLiteral("Above"));
    menu->addSeparator();
    menu->addAction(QStringLiteral("Below"));
    attach();
    const QImage image = openAndGrab(menu);
    // The separator row begins one item below the frame. The right edge here is the item width,
    // without the frame.
    const int top = kFrame + itemHeight();
    const int right = menus().registry().itemWidth(menu);
    // Highlight over shadow, the shadow closing the line's right end.
    EXPECT_EQ(at(image, kFrame + 1, top + 2), PinnedLook::kMenu);
    EXPECT_EQ(at(image, kFrame + 2, top + 3), PinnedLook::kButtonHighlight);
    for (int x = 3; x <= right - 6; ++x) {
        SCOPED_TRACE(x);
        // With an item width of 100, the upper row is highlight from x 3 to 93 with a shadow pixel
        // at 94. The lower row is shadow from 3 to 94, and x 95 is plain menu.
        ASSERT_EQ(at(image, kFrame + x, top + 2),
                  x < right - 6 ? PinnedLook::kButtonHighlight : PinnedLook::kShadow);
        ASSERT_EQ(at(image, kFrame + x, top + 3), PinnedLook::kShadow);
    }
    EXPECT_EQ(at(image, kFrame + right - 5, top + 2), PinnedLook::kMenu);
    EXPECT_EQ(at(image, kFrame + right - 5, top + 3), PinnedLook::kMenu);
    // The separator row is 5 pixels tall, and only its third and fourth rows are drawn.
    for (int y : {top, top + 1, top + 4})
        EXPECT_EQ(at(image, kFrame + 10, y), PinnedLook::kMenu);
}

TEST_F(OwnerDrawnMenusTest, SideBarStripIsARedGradientUnderAnUpwardTitle) {
    // The wide letters and then the full stops let the checks below tell which end of the title is
    // which. Twelve entries make the popup tall enough for the title at its asked size.
    addSideBar(QStringLiteral("WWWW........"));
    for (int i = 0; i < 12; ++i)
        menu->addAction(QStringLiteral("Entry %1").arg(i));
    attach();
    const QImage image = openAndGrab(menu);
    const SideBar& bar = panel().sideBar;
    const int height = panel().panelHeight;
    ASSERT_EQ(bar.width, 32);
    ASSERT_EQ(bar.fore, QColor(Qt::white));
    ASSERT_TRUE(bar.gradient);
    // Away from the title: pure red at the top, darker downward, the button face at the bottom.
    EXPECT_EQ(at(image, kFrame + 1, kFrame), QColor(255, 0, 0));
    const QColor middle = at(image, kFrame + 1, kFrame + height / 2);
    EXPECT_LT(middle.red(), 255);
    EXPECT_GT(middle.red(), at(image, kFrame + 1, kFrame + height - 2).red());
    EXPECT_EQ(at(image, kFrame + 1, kFrame + height - 1), PinnedLook::kButtonFace);
    // The first column past the 32-pixel strip is plain menu.
    EXPECT_EQ(at(image, kFrame + 32, kFrame + 1), PinnedLook::kMenu);

    // The title reads upward, its letters' feet to the right: the wide letters it
    // begins with at the bottom, the full stops above them, beside the feet.
    const int titleTop = kFrame + (height - bar.titleWidth) / 2;
    const int quarter = bar.titleWidth / 4;
    const int titleBottom = titleTop + bar.titleWidth;
    int sumX = 0;
    // Only pixels with green above 160 count as title. The sum of their x offsets accumulates
    // across calls, so the average has to be taken before the next call.
    auto white = [&](int y0, int y1) {
        int count = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = kFrame; x < kFrame + 32; ++x) {
                if (at(image, x, y).green() > 160) {
                    ++count;
                    sumX += x - kFrame;
                }
            }
        }
        return count;
    };
    const int stops = white(titleTop, titleTop + quarter);
    ASSERT_GT(stops, 0);
    // An average column past 16 of 32 puts the stops on the right half, where the letters' feet
    // lie when the text reads upward.
    EXPECT_GT(sumX / stops, 16);
    // The bottom quarter holds the Ws and must carry more than twice the ink of the stops.
    EXPECT_GT(white(titleBottom - quarter, titleBottom), 2 * stops);
    EXPECT_EQ(white(kFrame, titleTop - 2), 0);
}

TEST_F(OwnerDrawnMenusTest, SideBarTitleFitsThePopupHeight) {
    // With five entries the popup is too short for this title at 13 pixels, the size its caption
    // asks for, so the font shrinks until the title fits.
    addSideBar(QStringLiteral("Student Certificates"));
    for (int i = 0; i < 5; ++i)
        menu->addAction(QStringLiteral("Entry %1").arg(i));
    attach();
    openAndGrab(menu);
    const SideBar& few = panel().sideBar;
    ASSERT_GT(few.width, 0);
    EXPECT_LT(few.font.pixelSize(), 13);
    EXPECT_LE(few.titleWidth, panel().panelHeight);
    menu->hide();

    // Grown popups get the title at its asked size again.
    for (int i = 0; i < 10; ++i)
        menu->addAction(QStringLiteral("More %1").arg(i));
    // Reopening measures again with fifteen entries, so the title returns to 13 pixels.
    openAndGrab(menu);
    EXPECT_EQ(panel().sideBar.font.pixelSize(), 13);
}

TEST_F(OwnerDrawnMenusTest, OneEntryDropsItsSideBar) {
    addSideBar(QStringLiteral("Monthwise Dues Reports"));
    menu->addAction(QStringLiteral("Yearly"));
    attach();
    const QImage image = openAndGrab(menu);
    EXPECT_EQ(panel().sideBar.width, 0);
    const int widest = metrics().size(Qt::TextShowMnemonic, QStringLiteral("Yearly")).width();
    // Without a bar or any shortcut, the width is just the caption column plus 5.
    EXPECT_EQ(panel().panelWidth, widest + 12 + 5);
    // The top-left pixel inside the frame is menu colour, so no strip is painted.
    EXPECT_EQ(at(image, kFrame + 1, kFrame + 1), PinnedLook::kMenu);
}

TEST_F(OwnerDrawnMenusTest, EntriesStillDoWhatTheyDo) {
    addSideBar(QStringLiteral("Sys Task"));
    QAction* exit = menu->addAction(QStringLiteral("Exit"));
    exit->setShortcut(QKeySequence(QStringLiteral("F3")));
    int triggered = 0;
    QObject::connect(exit, &QAction::triggered, &window, [&triggered] { ++triggered; });
    attach();
    openAndGrab(menu);
    // Owner drawing leaves the action's text, shortcut and visibility as they were, and a click
    // still triggers it once.
    EXPECT_EQ(exit->text(), QStringLiteral("Exit"));
    EXPECT_EQ(exit->shortcut(), QKeySequence(QStringLiteral("F3")));
    EXPECT_TRUE(exit->isVisible());
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(exit).center());
    EXPECT_EQ(triggered, 1);
}

TEST_F(OwnerDrawnMenusTest, AttachingTwiceChangesNothing) {
    menu->addAction(QStringLiteral("Entry"));
    attach();
    OwnerDrawnMenus* first = &menus();
    attach();
    EXPECT_EQ(&menus(), first);
    // The painter is a child of the menu bar, and a second attach adds no further one.
    EXPECT_EQ(window.menuBar()->findChildren<OwnerDrawnMenus*>().size(), 1);
}

} // namespace
} // namespace qm
