// A multi-line box keeps what the user puts in within what a text column of
// the program's database may hold.
#include "ui/MultiLineBox.h"

#include "UiTestUtil.h"

#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(MultiLineBox, WhatIsTypedOrPastedStaysWithinWhatTheDatabaseHolds) {
    QPlainTextEdit box;
    LimitBoxLength(&box);
    // Set by the program (a record loaded) while the box is elsewhere: whole.
    const QString stored(kMaxBoxCharacters + 10, u'a');
    box.setPlainText(stored);
    EXPECT_TRUE(box.toPlainText() == stored);

    box.clear();
    test::showActive(&box);
    box.setFocus();
    ASSERT_TRUE(box.hasFocus());
    QTest::keyClicks(&box, QStringLiteral("ab"));
    // A paste that would pass the limit keeps its first part, where it was put.
    QApplication::clipboard()->setText(QString(kMaxBoxCharacters, u'x'));
    box.moveCursor(QTextCursor::Start);
    box.paste();
    EXPECT_TRUE(box.toPlainText() == QString(kMaxBoxCharacters - 2, u'x') + QStringLiteral("ab"))
        << box.toPlainText().size();
    // Full: a key typed is dropped; a line break saved as two characters
    // keeps the saved text within twice the limit.
    QTest::keyClick(&box, Qt::Key_Z);
    EXPECT_EQ(box.toPlainText().size(), kMaxBoxCharacters);
    EXPECT_FALSE(box.toPlainText().contains(u'z'));
    EXPECT_LE(boxText(&box).size(), 2 * kMaxBoxCharacters);
}

} // namespace
} // namespace qm
