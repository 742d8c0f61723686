#pragma once

#include <QPoint>
#include <QSize>

class QWidget;

namespace qm {

// Where a frame goes to stand in the middle of its window, in twips:
// (window outer size / 2) - (frame size / 2) on each axis, rounded to the
// nearest twip with halves to the even neighbour.  Negative when the frame
// is larger than the window.
QPoint centredFramePosition(QSize windowOuterTwips, QSize frameTwips);

// Moves `frame` to the middle of `window`, measured against the window's
// outer size (border and title bar included).  With maximiseFirst the window
// is maximised before it is measured.
void CenterFrame(QWidget* window, QWidget* frame, bool maximiseFirst);

// Centres a top-level window on its screen (login, wizard pages, start-up window).
void CentreOnScreen(QWidget* window);

} // namespace qm
