/*
 * Exercises the entry-box helpers on real, active widgets: the "-empty-" and money placeholders,
 * whole-text selection or caret-after-text on focus, the digits-only filter with its note label,
 * and the note's lifetime. Most tests use TwoBoxes, where the box under test and a second box swap
 * the focus so each case begins with a real focus change. The window tests switch sub-windows of a
 * QMdiArea to show what happens when a box's window comes back. Keys go in through QTest, and
 * settle() runs queued calls before selections or notes are checked.
 */
#include "UiTestUtil.h"
#include "ui/BoxNote.h"
#include "ui/DigitsOnly.h"
#include "ui/EmptyPlaceholder.h"
#include "ui/MultiLineBox.h"
#include "ui/SelectAllOnFocus.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace qm {
namespace {

// Two boxes in an active window: the one under test and another to take the focus.
class TwoBoxes : public ::testing::Test {
protected:
    // The layout puts both boxes under the window, which deletes them. The other box takes the
    // focus last, so the box under test starts without it.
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
    // The multi-line placeholder ends in "\r\n", unlike the line box's plain "-empty-".
    EXPECT_EQ(EmptyPlaceholder::multiLineText(), QStringLiteral("-empty-\r\n"));

    QPlainTextEdit plain;
    EmptyPlaceholder::start(&plain);
    QTextEdit rich;
    EmptyPlaceholder::start(&rich);
    EXPECT_EQ(boxText(&plain), QStringLiteral("-empty-\r\n")); // saved as it started
    EXPECT_EQ(boxText(&rich), QStringLiteral("-empty-\r\n"));
    plain.setPlainText(QStringLiteral("12 Hill Road\r\nShimla"));
    // A text set with "\r\n" line ends comes back from boxText unchanged.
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
    // The helper is installed once; each case then comes to the box again in a different way.
    SelectAllOnFocus(box);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start.toStdString());
        // The focus goes away first, so every case is a new arrival at the box and not a box that
        // already has the focus.
        other->setFocus();
        box->setText(c.start);
        // A click in the middle would normally place the caret there; the checks below require the
        // whole text to be selected anyway.
        if (c.how == Qt::MouseFocusReason)
            QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
        else
            box->setFocus(c.how);
        test::settle();
        EXPECT_EQ(box->selectionStart(), 0);
        EXPECT_EQ(box->selectedText(), c.start);
        // The caret sits at 0 while the selection covers the whole text, so the selection runs
        // from the end back to the start.
        EXPECT_EQ(box->cursorPosition(), 0);
        // One key replaces the whole selected text, e.g. "-empty-" becomes "A".
        QTest::keyClicks(box, QStringLiteral("A"));
        EXPECT_EQ(box->text(), QStringLiteral("A"));
    }
}

TEST_F(TwoBoxes, MultiLineBoxesSelectTheirWholeTextOnFocus) {
    struct Case {
        bool caretAfterText;
        QString start;
        Qt::FocusReason how;
        QString after; // the text once "A" is typed
    };
    const Case cases[] = {
        {false, EmptyPlaceholder::multiLineText(), Qt::MouseFocusReason, QStringLiteral("A")},
        {false, QStringLiteral("12 Hill Road\nShimla"), Qt::TabFocusReason, QStringLiteral("A")},
        {false, QStringLiteral("12 Hill Road"), Qt::MouseFocusReason, QStringLiteral("A")},
        {false, EmptyPlaceholder::text(), Qt::OtherFocusReason, QStringLiteral("A")},
        // A text that starts what is typed is kept, the caret after it.
        {true, QStringLiteral("Deposited Amount in\r\n"), Qt::MouseFocusReason,
         QStringLiteral("Deposited Amount in\nA")},
        {true, QStringLiteral("Deposited Amount in\r\n"), Qt::TabFocusReason,
         QStringLiteral("Deposited Amount in\nA")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start.toStdString());
        // A new box for each case, parented to the window and deleted at the end of the case, so
        // no helper stays on for the next case.
        auto* plain = new QPlainTextEdit(&window);
        window.layout()->addWidget(plain);
        plain->show();
        if (c.caretAfterText)
            CaretAfterTextOnFocus(plain);
        else
            SelectAllOnFocus(plain);
        plain->setPlainText(c.start);
        other->setFocus();
        // The caret is put at the opposite end from where the helper should leave it, so a passing
        // case shows that the helper moved it.
        plain->moveCursor(c.caretAfterText ? QTextCursor::Start : QTextCursor::End);
        test::settle();
        if (c.how == Qt::MouseFocusReason)
            QTest::mouseClick(plain->viewport(), Qt::LeftButton, {}, QPoint(4, 4));
        else
            plain->setFocus(c.how);
        QTest::keyClicks(plain, QStringLiteral("A"));
        // The "\r\n" that was set reads back from toPlainText as one "\n", with "A" typed after
        // it.
        EXPECT_EQ(plain->toPlainText(), c.after);
        delete plain;
    }
}

// Typing goes on where it was left when the clerk comes back to a window
// (from a report's preview, another window); a click or Tab selects again.
TEST(SelectAllOnFocusWindows, ComingBackToAWindowKeepsTheBoxAsItWasLeft) {
    QMdiArea area;
    area.resize(600, 400);
    test::showActive(&area);
    auto* box = new QPlainTextEdit;
    SelectAllOnFocus(box);
    auto* mine = area.addSubWindow(box);
    auto* other = area.addSubWindow(new QLineEdit);
    mine->show();
    other->show();
    area.setActiveSubWindow(mine);
    // The box starts empty, so the focus by Tab selects nothing and "Electricity" is typed at the
    // start.
    box->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(box, QStringLiteral("Electricity"));
    area.setActiveSubWindow(other);
    // Coming back to the sub-window is neither a Tab nor a click, so the caret stays after
    // "Electricity" and " bill" is appended.
    area.setActiveSubWindow(mine);
    ASSERT_TRUE(box->hasFocus());
    QTest::keyClicks(box, QStringLiteral(" bill"));
    EXPECT_EQ(box->toPlainText(), QStringLiteral("Electricity bill"));

    area.setActiveSubWindow(other);
    // A click after coming back selects the whole text again, so "Water" replaces "Electricity
    // bill".
    QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, QPoint(4, 4));
    QTest::keyClicks(box, QStringLiteral("Water"));
    EXPECT_EQ(box->toPlainText(), QStringLiteral("Water"));
}

// A box left with its whole text selected is found so again: a line box
// forgets its selection as the focus goes to another window.  A text
// changed meanwhile is selected whole.
TEST(SelectAllOnFocusWindows, ABoxLeftSelectedIsSelectedWhenItsWindowComesBack) {
    QMdiArea area;
    area.resize(600, 400);
    test::showActive(&area);
    auto* box = new QLineEdit;
    SelectAllOnFocus(box);
    EmptyPlaceholder::start(box);
    auto* mine = area.addSubWindow(box);
    auto* other = area.addSubWindow(new QLineEdit);
    mine->show();
    other->show();
    area.setActiveSubWindow(mine);
    // Focus for any other reason also selects the whole placeholder, which the next line asserts.
    box->setFocus(Qt::OtherFocusReason);
    ASSERT_EQ(box->selectedText(), QStringLiteral("-empty-"));
    area.setActiveSubWindow(other);
    area.setActiveSubWindow(mine);
    ASSERT_TRUE(box->hasFocus());
    QTest::keyClicks(box, QStringLiteral("T-1"));
    EXPECT_EQ(box->text(), QStringLiteral("T-1"));

    // Part of it selected, the caret at its start: as it was.
    box->setSelection(3, -2);
    area.setActiveSubWindow(other);
    area.setActiveSubWindow(mine);
    EXPECT_EQ(box->selectedText(), QStringLiteral("-1"));
    EXPECT_EQ(box->cursorPosition(), 1);

    area.setActiveSubWindow(other);
    // The text is changed while the window is away, so on return the new text is selected whole,
    // not the old range.
    box->setText(QStringLiteral("T-2"));
    area.setActiveSubWindow(mine);
    EXPECT_EQ(box->selectedText(), QStringLiteral("T-2"));
}

TEST_F(TwoBoxes, WithoutTheHelperTypingAppends) {
    box->setText(QStringLiteral("-empty-"));
    box->setFocus(Qt::OtherFocusReason);
    test::settle();
    // end(false) puts the caret after the text without selecting it, so with no helper the key is
    // appended.
    box->end(false);
    QTest::keyClicks(box, QStringLiteral("A"));
    EXPECT_EQ(box->text(), QStringLiteral("-empty-A"));
}

TEST_F(TwoBoxes, DigitsOnlyRefusesEveryOtherCharacterAndSaysSoAtTheBox) {
    DigitsOnly(box);
    struct Case {
        QString start;
        QString typed;
        QString result;
        bool noted; // a key was refused: the note shows once the typing is done
    };
    // e.g. "-1.5 2" keeps only 1, 5 and 2; the minus, the point and the space are refused, so the
    // note is due.
    const Case cases[] = {
        {QString(), QStringLiteral("2024"), QStringLiteral("2024"), false},
        {QString(), QStringLiteral("-1.5 2"), QStringLiteral("152"), true},
        {QString(), QStringLiteral("+e,9"), QStringLiteral("9"), true},
        {QStringLiteral("0"), QStringLiteral("x7"), QStringLiteral("07"), true},
        // Text put in by code stays editable: digits still go in.
        {QStringLiteral("-empty-"), QStringLiteral("4"), QStringLiteral("-empty-4"), false},
        {QStringLiteral("-empty-"), QStringLiteral("4a"), QStringLiteral("-empty-4"), true},
    };
    box->setFocus();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // The note from the last case is cleared, so each case checks only its own keys.
        HideBoxNote(box);
        box->setText(c.start);
        // The caret goes to the end, so typed digits follow the start text ("0" then "7" gives
        // "07").
        box->end(false);
        test::settle();
        EXPECT_EQ(BoxNoteText(box), QString()); // text set by code is no refusal
        QTest::keyClicks(box, c.typed);
        test::settle();
        EXPECT_EQ(box->text(), c.result);
        EXPECT_EQ(BoxNoteText(box), c.noted ? DigitsOnlyNote() : QString());
    }
    EXPECT_EQ(DigitsOnlyNote(), QStringLiteral("Only digits (0 to 9) can be typed here."));

    // The note stands just above the box, over the window, and goes with the
    // next key the box takes, or when the box is left.
    window.resize(300, 300);
    test::settle();
    QTest::keyClicks(box, QStringLiteral("."));
    test::settle();
    // The note is a QLabel named "BoxNote", found among the window's children.
    auto* note = window.findChild<QLabel*>(QStringLiteral("BoxNote"));
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isVisible());
    // The note's bottom edge is the row just above the box's top edge.
    EXPECT_EQ(note->geometry().bottom(), box->geometry().top() - 1);
    QTest::keyClicks(box, QStringLiteral("5"));
    // An accepted digit clears the note at once, with no settle needed.
    EXPECT_FALSE(note->isVisible());
    EXPECT_EQ(BoxNoteText(box), QString());
    QTest::keyClicks(box, QStringLiteral("x"));
    test::settle();
    EXPECT_EQ(BoxNoteText(box), DigitsOnlyNote());
    other->setFocus();
    // Moving the focus to the other box also clears the note.
    EXPECT_EQ(BoxNoteText(box), QString());
    box->setFocus();

    box->setText(QStringLiteral("-empty-"));
    QTest::keyClick(box, Qt::Key_Backspace);
    // Backspace still removes the placeholder's last character, so editing keys other than
    // characters are not filtered.
    EXPECT_EQ(box->text(), QStringLiteral("-empty"));
}

// Texts the program puts in, one after another as a window loading a record
// does, are never answered by the note; a key typed right after them still is.
TEST_F(TwoBoxes, DigitsOnlyNotesOnlyTheKeysTheClerkTyped) {
    DigitsOnly(box);
    box->setFocus();
    struct Case {
        QStringList set; // by the program, in this order
        QString typed;   // then typed, the caret at the end
        QString result;
        bool noted;
    };
    const Case cases[] = {
        {{QStringLiteral("-empty-"), QStringLiteral("1207")}, {}, QStringLiteral("1207"), false},
        {{QStringLiteral("-empty-"), QString()}, {}, QString(), false},
        {{QStringLiteral("0"), QStringLiteral("-empty-"), QStringLiteral("12.5")},
         {},
         QStringLiteral("12.5"),
         false},
        {{QStringLiteral("-empty-")}, QStringLiteral("a"), QStringLiteral("-empty-"), true},
        {{QStringLiteral("-empty-")}, QStringLiteral("-"), QStringLiteral("-empty-"), true},
        {{QStringLiteral("12.5")}, QStringLiteral(".7"), QStringLiteral("12.57"), true},
        {{QStringLiteral("-empty-")}, QStringLiteral("3"), QStringLiteral("-empty-3"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set.join(QLatin1Char('|')).toStdString() + " then " + c.typed.toStdString());
        // A digit typed first gives the box a clerk's edit before the program's texts are set.
        QTest::keyClicks(box, QStringLiteral("9")); // the clerk's earlier edit
        // Several texts set in a row, as a record is loaded; none of them may raise the note, even
        // "12.5".
        for (const QString& text : c.set)
            box->setText(text);
        test::settle();
        EXPECT_EQ(BoxNoteText(box), QString());
        // The keys are typed at the end of the last text set, e.g. ".7" after "12.5" keeps the 7
        // and refuses the point.
        QTest::keyClicks(box, c.typed);
        test::settle();
        EXPECT_EQ(box->text(), c.result);
        EXPECT_EQ(BoxNoteText(box), c.noted ? DigitsOnlyNote() : QString());
        HideBoxNote(box);
    }

    // A key or a paste replacing a selected text brings in what it types,
    // whatever characters the text held: "-5" over "-empty-" is no "-5".
    struct Replacing {
        QString typed;
        bool pasted;
        QString result;
    };
    const QString empty = QStringLiteral("-empty-");
    // As the results show, typed "-5" over the selected placeholder ends as "5": the refused "-"
    // leaves the selection as it was and "5" then replaces it. A pasted "-5" is refused whole.
    // Every row expects the note.
    const Replacing replacing[] = {{QStringLiteral("e"), false, empty},
                                   {QStringLiteral("-"), false, empty},
                                   {QStringLiteral("y"), false, empty},
                                   {QStringLiteral("-5"), false, QStringLiteral("5")},
                                   {QStringLiteral("-5"), true, empty}};
    for (const Replacing& r : replacing) {
        SCOPED_TRACE(r.typed.toStdString() + (r.pasted ? " pasted" : " typed"));
        box->setText(QStringLiteral("-empty-"));
        box->selectAll();
        if (r.pasted) {
            QApplication::clipboard()->setText(r.typed);
            box->paste();
        } else {
            QTest::keyClicks(box, r.typed);
        }
        test::settle();
        EXPECT_EQ(box->text(), r.result);
        EXPECT_EQ(BoxNoteText(box), DigitsOnlyNote());
        HideBoxNote(box);
    }
    box->selectAll();
    // Digits typed over a selected placeholder replace it with no note.
    QTest::keyClicks(box, QStringLiteral("42"));
    EXPECT_EQ(box->text(), QStringLiteral("42"));

    // Undo goes back to the program's text, and a key refused after it is
    // still refused.
    box->setText(QStringLiteral("-empty-"));
    // The caret is at the end after setText, so Backspace removes the final "-"; Ctrl+Z then
    // restores the program's text.
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
    test::settle();
    EXPECT_EQ(box->text(), QStringLiteral("-empty-"));
    // Undo brings back the program's text without a note; only the "a" typed after it raises one.
    EXPECT_EQ(BoxNoteText(box), QString());
    QTest::keyClicks(box, QStringLiteral("a"));
    test::settle();
    EXPECT_EQ(box->text(), QStringLiteral("-empty-"));
    EXPECT_EQ(BoxNoteText(box), DigitsOnlyNote());
}

TEST_F(TwoBoxes, DigitsOnlyRefusesPastedNonDigitsVisibly) {
    DigitsOnly(box);
    box->setFocus();
    struct Case {
        QString pasted;
        QString result;
    };
    // A paste with any non-digit in it adds nothing, e.g. "12.50" leaves the cleared box empty and
    // shows the note.
    const Case cases[] = {
        {QStringLiteral("2024"), QStringLiteral("2024")},
        {QStringLiteral("12.50"), QString()},
        {QStringLiteral("-3"), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pasted.toStdString());
        box->clear();
        HideBoxNote(box);
        QApplication::clipboard()->setText(c.pasted);
        box->paste();
        test::settle();
        EXPECT_EQ(box->text(), c.result);
        EXPECT_EQ(BoxNoteText(box), c.result.isEmpty() ? DigitsOnlyNote() : QString());
    }
}

TEST_F(TwoBoxes, ABoxNoteGoesWithItsWindowAndItsBox) {
    ShowBoxNote(box, QStringLiteral("Why"));
    EXPECT_EQ(BoxNoteText(box), QStringLiteral("Why"));
    // A second note on the same box reuses the one label and replaces its text.
    ShowBoxNote(box, QStringLiteral("Why not"));
    EXPECT_EQ(window.findChildren<QLabel*>(QStringLiteral("BoxNote")).size(), 1);
    EXPECT_EQ(BoxNoteText(box), QStringLiteral("Why not"));
    EXPECT_EQ(BoxNoteText(other), QString());
    window.hide();
    // Hiding the window hides the note, so BoxNoteText reads empty.
    EXPECT_EQ(BoxNoteText(box), QString());
    test::showActive(&window);
    ShowBoxNote(box, QStringLiteral("Again"));
    delete box;
    box = nullptr;
    // Once queued events have run, deleting the box has also removed its note label from the
    // window.
    test::settle();
    EXPECT_TRUE(window.findChildren<QLabel*>(QStringLiteral("BoxNote")).isEmpty());
}

} // namespace
} // namespace qm
