#pragma once

#include <QString>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <ostream>

// Readable QString values in failure messages.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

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
