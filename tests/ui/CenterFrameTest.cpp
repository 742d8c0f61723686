/*
 * Tests centredFramePosition and CenterFrame. The table checks the arithmetic: half the size
 * difference, with halves rounded to even, negative when the frame is larger. The fixture puts a
 * form holding a 300 by 200 frame inside a 500 by 400 WorkWindow in an 800 by 600 MDI area. It
 * then checks that CenterFrame centres the frame against the outer window, maximising it first
 * when asked.
 */
#include "ui/CenterFrame.h"

#include "UiTestUtil.h"
#include "ui/Twips.h"
#include "ui/WorkWindow.h"

#include <QFrame>
#include <QMdiArea>
#include <gtest/gtest.h>

namespace qm {
namespace {

// The sizes are in twips, as expectedFor shows by converting pixels before the call and back after
// it.
TEST(CenterFrame, PositionIsHalfTheDifferenceRoundedHalvesToEven) {
    struct Case {
        QSize window, frame;
        QPoint expected;
    };
    const Case cases[] = {
        {{12000, 9000}, {6000, 3000}, {3000, 3000}}, // even difference: exact
        {{1001, 1003}, {0, 0}, {500, 502}},          // 500.5 -> 500, 501.5 -> 502
        {{15, 45}, {0, 0}, {8, 22}},                 // 7.5 -> 8, 22.5 -> 22
        {{4000, 3000}, {6000, 3001}, {-1000, 0}},    // frame wider: negative; -0.5 -> 0
        {{4000, 3000}, {4003, 3005}, {-2, -2}},      // -1.5 -> -2, -2.5 -> -2
        {{10980, 8115}, {10965, 7500}, {8, 308}},    // one-pixel odd difference: 7.5 -> 8
    };
    for (const Case& c : cases) {
        EXPECT_EQ(centredFramePosition(c.window, c.frame), c.expected)
            << c.window.width() << "x" << c.window.height() << " / " << c.frame.width() << "x"
            << c.frame.height();
    }
}

class CenterFrameWindow : public ::testing::Test {
protected:
    // The area is shown and made active first, so the sub-window added later is laid out in a live
    // window.
    void SetUp() override {
        area.resize(800, 600);
        test::showActive(&area);
        form = new QWidget;
        frame = new QFrame(form);
        frame->resize(300, 200);
        window = new WorkWindow(form, false);
        area.addSubWindow(window);
        window->resize(500, 400);
        window->show();
    }

    // Mirrors CenterFrame's expected path: the outer frame size and the frame size go to twips,
    // the position is centred there, and it comes back in pixels.
    QPoint expectedFor(QWidget* outer) const {
        return twipsToPixels(centredFramePosition(pixelsToTwips(outer->frameGeometry().size()),
                                                  pixelsToTwips(frame->size())));
    }

    QMdiArea area;
    QWidget* form = nullptr;
    QFrame* frame = nullptr;
    WorkWindow* window = nullptr;
};

// The form lies inside the window's frame and title bar, so using its size would give a smaller y
// than 100.
TEST_F(CenterFrameWindow, MeasuresTheOuterWindowNotItsInside) {
    CenterFrame(form, frame, false);
    EXPECT_FALSE(window->isMaximized());
    EXPECT_EQ(frame->pos(), QPoint(100, 100));   // (500 - 300) / 2, (400 - 200) / 2
    EXPECT_GT(window->height(), form->height()); // the title bar is counted
}

TEST_F(CenterFrameWindow, MaximisesFirstWhenAsked) {
    CenterFrame(form, frame, true);
    EXPECT_TRUE(window->isMaximized());
    EXPECT_EQ(frame->pos(), expectedFor(window));
    // Maximised, the window fills the area's viewport, and the frame is centred in that larger
    // size.
    EXPECT_EQ(window->size(), area.viewport()->size());
}

TEST_F(CenterFrameWindow, FrameLargerThanTheWindowGoesNegative) {
    frame->resize(700, 500);
    CenterFrame(form, frame, false);
    // (500 - 700) / 2 = -100 and (400 - 500) / 2 = -50, with no clamping to zero.
    EXPECT_EQ(frame->pos(), QPoint(-100, -50));
}

} // namespace
} // namespace qm
