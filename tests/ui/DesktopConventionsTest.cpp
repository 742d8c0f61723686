/*
 * Tests the desktop conventions that the test main installs. Return or keypad Enter presses the
 * focused push button, whether styled or plain, with no default button involved. The program icon
 * is set on the application and is picked up by each new window. A prepared message box is wide
 * enough for its whole title.
 */
#include "ui/DesktopConventions.h"

#include "UiTestUtil.h"
#include "ui/Keys.h"
#include "ui/ProgramIcon.h"
#include "ui/QtMessageSink.h"
#include "ui/StyledButton.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace qm {
namespace {

// The test main installs the conventions, as the program's main does.
TEST(EnterOnAButton, PressesTheFocusedButtonOnly) {
    // One row per key: the key, its modifiers, whether the buttons are enabled, and how many
    // clicks each button should get.
    struct Case {
        const char* what;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool enabled;
        int clicks;
    };
    const Case cases[] = {
        {"Return", Qt::Key_Return, Qt::NoModifier, true, 1},
        {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, true, 1},
        {"Space still", Qt::Key_Space, Qt::NoModifier, true, 1},
        {"Ctrl+Return", Qt::Key_Return, Qt::ControlModifier, true, 0},
        {"disabled button", Qt::Key_Return, Qt::NoModifier, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget window; // a plain window, not a dialog with a default button
        auto* layout = new QVBoxLayout(&window);
        // The line box is here to show that its own Enter rule takes the key instead of a button.
        auto* box = new QLineEdit;
        auto* styled = new StyledButton(QStringLiteral("Update"));
        auto* plain = new QPushButton(QStringLiteral("..."));
        layout->addWidget(box);
        layout->addWidget(styled);
        layout->addWidget(plain);
        // Counters written by the lambdas below; they live for the whole case, as the window and
        // its buttons do.
        int styledClicks = 0;
        int plainClicks = 0;
        QObject::connect(styled, &QPushButton::clicked, [&] { ++styledClicks; });
        QObject::connect(plain, &QPushButton::clicked, [&] { ++plainClicks; });
        test::showActive(&window);
        // Buttons are enabled or disabled after showing, so the disabled case tests a window that
        // is already up.
        styled->setEnabled(c.enabled);
        plain->setEnabled(c.enabled);

        // The same key goes to each button in turn while it holds the focus, so each counter shows
        // the presses for that button alone.
        for (QPushButton* button : {static_cast<QPushButton*>(styled), plain}) {
            button->setFocus();
            QTest::keyClick(button, c.key, c.modifiers);
        }
        EXPECT_EQ(styledClicks, c.clicks);
        EXPECT_EQ(plainClicks, c.clicks);

        // A box keeps its own Enter rule; the buttons are not pressed by it.
        int boxRuns = 0;
        // After the buttons are tested, the box gets its own Enter action, which should run once
        // for one Return.
        EnterRuns(
            box, [&] { ++boxRuns; }, false);
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Return);
        EXPECT_EQ(boxRuns, 1);
        // The styled count is unchanged, so the Return typed in the box pressed no button.
        EXPECT_EQ(styledClicks, c.clicks);
    }
}

TEST(ProgramIcon, EveryWindowShowsTheProgramsOwnIcon) {
    const QIcon icon = QApplication::windowIcon();
    ASSERT_FALSE(icon.isNull());
    // At least four sizes are expected in the icon.
    EXPECT_GE(icon.availableSizes().size(), 4);
    QWidget window;
    // Equal cache keys show that a new plain window carries the same icon as the application.
    EXPECT_EQ(window.windowIcon().cacheKey(), icon.cacheKey());

    // Drawn, not blank: the corner is clear and the middle is painted.
    const QImage emblem = ProgramEmblemImage(64);
    // A transparent corner and an opaque centre show that the emblem is really painted.
    EXPECT_EQ(qAlpha(emblem.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(emblem.pixel(32, 32)), 255);
}

TEST(MessageBoxWidth, ShowsTheWholeTitle) {
    // The titles include long ones that are wider than the short text in the box.
    for (const QString& title :
         {QStringLiteral("Quillmere"), QStringLiteral("Drive not Accessed ..."),
          QStringLiteral("Select Backup Path ...")}) {
        SCOPED_TRACE(title.toStdString());
        QMessageBox box;
        MessageRequest request;
        request.text = QStringLiteral("OK.");
        request.title = title;
        PrepareMessageBox(box, request);
        box.show();
        EXPECT_EQ(box.windowTitle(), title);
        EXPECT_GE(box.width(), MessageBoxMinimumWidth(title));
        // The minimum width is strictly wider than the title's text alone.
        EXPECT_GT(MessageBoxMinimumWidth(title), QFontMetrics(box.font()).horizontalAdvance(title));
        box.close();
    }
    // No title of its own: the program's, and wide enough for it.
    QMessageBox box;
    MessageRequest request;
    request.text = QStringLiteral("Unable to load file.");
    // No title is set on this request, so PrepareMessageBox gives the box the program's name.
    PrepareMessageBox(box, request);
    box.show();
    EXPECT_EQ(box.windowTitle(), QStringLiteral("Quillmere"));
    EXPECT_GE(box.width(), MessageBoxMinimumWidth(QStringLiteral("Quillmere")));
}

} // namespace
} // namespace qm
