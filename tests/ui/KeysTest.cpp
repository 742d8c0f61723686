/*
 * Checks the keyboard helpers. EnterMovesFocus and EnterRuns react to Return or Enter, optionally
 * only when the box holds text. EscCloses makes Escape close a window from whichever control has
 * the focus, and inside an MDI area it closes only the sub-window it was set on.
 */
#include "ui/Keys.h"

#include "UiTestUtil.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace qm {
namespace {

// A top-level window with two boxes, the first focused.
class EscOnTopLevelWindow : public ::testing::Test {
protected:
    void SetUp() override {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(box = new QLineEdit);
        layout->addWidget(next = new QLineEdit);
        test::showActive(&window);
        box->setFocus();
    }

    QWidget window;
    QLineEdit* box = nullptr;
    QLineEdit* next = nullptr;
};

struct EnterCase {
    QString text;
    bool onlyWhenNotEmpty;
    Qt::Key key;
    bool reacts;
};

// Return and Enter both react, an empty box is passed over only when the flag asks for text, and
// Tab never counts as Enter.
const EnterCase kEnterCases[] = {
    {QStringLiteral("ravi"), true, Qt::Key_Return, true},
    {QStringLiteral("ravi"), true, Qt::Key_Enter, true},
    {QString(), true, Qt::Key_Return, false},
    {QString(), false, Qt::Key_Return, true},
    {QStringLiteral("ravi"), false, Qt::Key_Tab, false},
};

TEST(Enter, MovesTheFocusToTheNextBox) {
    for (const EnterCase& c : kEnterCases) {
        SCOPED_TRACE(c.text.toStdString() + (c.onlyWhenNotEmpty ? " not-empty" : " any"));
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* box = new QLineEdit(c.text);
        auto* next = new QLineEdit;
        layout->addWidget(box);
        layout->addWidget(new QLineEdit); // Tab would go here, not to `next`
        layout->addWidget(next);
        test::showActive(&window);
        box->setFocus();
        EnterMovesFocus(box, next, c.onlyWhenNotEmpty);
        QTest::keyClick(QApplication::focusWidget(), c.key);
        EXPECT_EQ(next->hasFocus(), c.reacts);
        // Neither helper lets the key change the box's text.
        EXPECT_EQ(box->text(), c.text);
    }
}

TEST(Enter, RunsTheAction) {
    for (const EnterCase& c : kEnterCases) {
        SCOPED_TRACE(c.text.toStdString() + (c.onlyWhenNotEmpty ? " not-empty" : " any"));
        QLineEdit box(c.text);
        int runs = 0;
        EnterRuns(
            &box, [&runs] { ++runs; }, c.onlyWhenNotEmpty);
        QTest::keyClick(&box, c.key);
        EXPECT_EQ(runs, c.reacts ? 1 : 0);
        EXPECT_EQ(box.text(), c.text);
    }
}

TEST_F(EscOnTopLevelWindow, ClosesWhicheverControlHasTheFocus) {
    EscCloses(&window);
    // A key other than Escape leaves the window open.
    QTest::keyClick(next, Qt::Key_A);
    EXPECT_TRUE(window.isVisible());
    next->setFocus();
    // Escape is sent from the second box, not the one that had the focus when the window was set
    // up.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
}

TEST(EscCloses, ClosesAChildWindowButNotItsNeighbours) {
    QMdiArea area;
    area.resize(600, 400);
    auto* backup = new QWidget;
    auto* combo = new QComboBox(backup);
    combo->setEditable(true);
    EscCloses(backup);
    // QPointer guards the frame, which closing may delete, so the later check accepts either null
    // or hidden.
    QPointer<QMdiSubWindow> backupFrame = area.addSubWindow(backup);
    auto* other = new QLineEdit;
    QPointer<QMdiSubWindow> otherFrame = area.addSubWindow(other);
    test::showActive(&area);
    backupFrame->show();
    otherFrame->show();

    other->setFocus();
    // Escape from the neighbouring sub-window must not close the backup one.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(backupFrame->isVisible());

    area.setActiveSubWindow(backupFrame);
    // An editable combo box passes the focus to its own line edit, so the Escape starts below the
    // widget EscCloses was set on.
    combo->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(backupFrame.isNull() || !backupFrame->isVisible());
    EXPECT_TRUE(otherFrame->isVisible());
}

} // namespace
} // namespace qm
