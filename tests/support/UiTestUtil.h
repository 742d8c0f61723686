#pragma once

#include "QtPrinting.h"

#include <QString>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace qm::test {

// Shows a window and waits until it is the active one, so focus events flow.
inline void showActive(QWidget* window) {
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
}

// Lets queued calls (deferred selection, re-maximise) run.
inline void settle() {
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

} // namespace qm::test
