/*
 * Holds the single main-window pointer that setCurrent records and current returns.
 */
#include "ui/MainFrame.h"

namespace qm {

namespace {
MainFrame* currentFrame = nullptr;
}

MainFrame* MainFrame::current() {
    return currentFrame;
}

void MainFrame::setCurrent(MainFrame* frame) {
    currentFrame = frame;
}

} // namespace qm
