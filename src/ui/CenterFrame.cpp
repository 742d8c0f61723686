/*
 * Frames are centred inside windows, and windows on their screens. A frame's place is worked out
 * in twips from the window's outer size and the frame's size, then turned back into pixels.
 */
#include "ui/CenterFrame.h"

#include "ui/ChildWindow.h"
#include "ui/Twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace qm {

namespace {

// half / 2 rounded to the nearest integer, halves to the even neighbour.
int halfRoundedToEven(int twice) {
    // Integer division truncates toward zero, so negative inputs are adjusted to floor: twice = -3
    // gives -((3 + 1) / 2) = -2, the floor of -1.5.
    const int down = twice >= 0 ? twice / 2 : -((-twice + 1) / 2); // floor
    if (twice % 2 == 0)
        return down;
    // An odd input lies exactly halfway. For 5 the floor is 2, which is even and is kept; for 7
    // the floor is 3, so 4 is returned.
    return down % 2 == 0 ? down : down + 1;
}

} // namespace

QPoint centredFramePosition(QSize windowOuterTwips, QSize frameTwips) {
    // a/2 - b/2 == (a - b)/2: the only fractions are halves.
    return {halfRoundedToEven(windowOuterTwips.width() - frameTwips.width()),
            halfRoundedToEven(windowOuterTwips.height() - frameTwips.height())};
}

void CenterFrame(QWidget* window, QWidget* frame, bool maximiseFirst) {
    QWidget* outer = outerWindow(window);
    if (maximiseFirst && !outer->isMaximized())
        outer->showMaximized();
    // The frame is measured, title bar and border included, and not just the form.
    const QPoint twips = centredFramePosition(pixelsToTwips(outer->frameGeometry().size()),
                                              pixelsToTwips(frame->size()));
    frame->move(twipsToPixels(twips));
}

void CentreOnScreen(QWidget* window) {
    // Falls back to the primary screen when the window has none; with neither, the window is left
    // where it is.
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect frame = window->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
}

} // namespace qm
