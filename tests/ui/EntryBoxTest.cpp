#include "UiTestUtil.h"
#include "ui/DigitsOnly.h"
#include "ui/EmptyPlaceholder.h"
#include "ui/MultiLineBox.h"
#include "ui/SelectAllOnFocus.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace qm {
namespace {

// Two boxes in an active window: the one under test and another to take the focus.
class TwoBoxes : public ::testing::Test {
protected:
    void SetUp() override {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(other = new QLineEdit);
        layout->addWidget(box = new QLineEdit);
        test::showActive(&window);
        other->setFocus();
    }

    QWidget window;
    QLineEdit* other = nullptr;
    QLineEdit* box = nullptr;
};

TEST_F(TwoBoxes, PlaceholdersStartTheBoxes) {
    EmptyPlaceholder::start(box);
    EXPECT_EQ(box->text(), QStringLiteral("-empty-"));
    EmptyPlaceholder::startMoney(other);
    EXPECT_EQ(other->text(), QStringLiteral("0"));
    EXPECT_EQ(EmptyPlaceholder::multiLineText(), QStringLiteral("-empty-\r\n"));

    QPlainTextEdit plain;
    EmptyPlaceholder::start(&plain);
    QTextEdit rich;
    EmptyPlaceholder::start(&rich);
    EXPECT_EQ(boxText(&plain), QStringLiteral("-empty-\r\n")); // saved as it started
    EXPECT_EQ(boxText(&rich), QStringLiteral("-empty-\r\n"));
    plain.setPlainText(QStringLiteral("12 Hill Road\r\nShimla"));
    EXPECT_EQ(boxText(&plain), QStringLiteral("12 Hill Road\r\nShimla"));
}

TEST_F(TwoBoxes, FirstKeyAfterFocusReplacesTheWholeText) {
    struct Case {
        QString start;
        Qt::FocusReason how;
    };
    const Case cases[] = {
        {QStringLiteral("-empty-"), Qt::OtherFocusReason},
        {QStringLiteral("0"), Qt::TabFocusReason},
        {QStringLiteral("-empty-"), Qt::MouseFocusReason},
    };
    SelectAllOnFocus(box);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start.toStdString());
        other->setFocus();
        box->setText(c.start);
        if (c.how == Qt::MouseFocusReason)
            QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
        else
            box->setFocus(c.how);
        test::settle();
        EXPECT_EQ(box->selectionStart(), 0);
        EXPECT_EQ(box->selectedText(), c.start);
        EXPECT_EQ(box->cursorPosition(), 0);
        QTest::keyClicks(box, QStringLiteral("A"));
        EXPECT_EQ(box->text(), QStringLiteral("A"));
    }
}

TEST_F(TwoBoxes, MultiLineBoxesSelectTheirWholeTextOnFocus) {
    struct Case {
        bool placeholderOnly;
        QString start;
        Qt::FocusReason how;
        QString after; // the text once "A" is typed
    };
    const Case cases[] = {
        {false, EmptyPlaceholder::multiLineText(), Qt::MouseFocusReason, QStringLiteral("A")},
        {false, QStringLiteral("12 Hill Road\nShimla"), Qt::TabFocusReason, QStringLiteral("A")},
        {true, EmptyPlaceholder::multiLineText(), Qt::MouseFocusReason, QStringLiteral("A")},
        {true, EmptyPlaceholder::text(), Qt::TabFocusReason, QStringLiteral("A")},
        // Only the placeholder: a typed address is not thrown away.
        {true, QStringLiteral("12 Hill Road"), Qt::TabFocusReason, QStringLiteral("12 Hill RoadA")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start.toStdString());
        auto* plain = new QPlainTextEdit(&window);
        window.layout()->addWidget(plain);
        plain->show();
        if (c.placeholderOnly)
            SelectPlaceholderOnFocus(plain);
        else
            SelectAllOnFocus(plain);
        plain->setPlainText(c.start);
        other->setFocus();
        plain->moveCursor(QTextCursor::End);
        test::settle();
        if (c.how == Qt::MouseFocusReason)
            QTest::mouseClick(plain->viewport(), Qt::LeftButton, {}, QPoint(4, 4));
        else
            plain->setFocus(c.how);
        test::settle();
        QTest::keyClicks(plain, QStringLiteral("A"));
        EXPECT_EQ(plain->toPlainText(), c.after);
        delete plain;
    }
}

TEST_F(TwoBoxes, WithoutTheHelperTypingAppends) {
    box->setText(QStringLiteral("-empty-"));
    box->setFocus(Qt::OtherFocusReason);
    test::settle();
    box->end(false);
    QTest::keyClicks(box, QStringLiteral("A"));
    EXPECT_EQ(box->text(), QStringLiteral("-empty-A"));
}

TEST_F(TwoBoxes, DigitsOnlyRefusesEveryOtherCharacter) {
    DigitsOnly(box);
    struct Case {
        QString start;
        QString typed;
        QString result;
    };
    const Case cases[] = {
        {QString(), QStringLiteral("-1.5 2"), QStringLiteral("152")},
        {QString(), QStringLiteral("+e,9"), QStringLiteral("9")},
        {QStringLiteral("0"), QStringLiteral("x7"), QStringLiteral("07")},
        // Text put in by code stays editable: digits still go in.
        {QStringLiteral("-empty-"), QStringLiteral("4a"), QStringLiteral("-empty-4")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        box->setText(c.start);
        box->end(false);
        QTest::keyClicks(box, c.typed);
        EXPECT_EQ(box->text(), c.result);
    }

    box->setText(QStringLiteral("-empty-"));
    QTest::keyClick(box, Qt::Key_Backspace);
    EXPECT_EQ(box->text(), QStringLiteral("-empty"));
}

TEST_F(TwoBoxes, DigitsOnlyRefusesPastedNonDigits) {
    DigitsOnly(box);
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("2024"), QStringLiteral("2024")},
        {QStringLiteral("12.50"), QString()},
        {QStringLiteral("-3"), QString()},
    };
    for (const auto& [pasted, result] : cases) {
        box->clear();
        QApplication::clipboard()->setText(pasted);
        box->paste();
        EXPECT_EQ(box->text(), result) << pasted.toStdString();
    }
}

} // namespace
} // namespace qm
