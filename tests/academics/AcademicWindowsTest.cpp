/*
 * Exercises the academic windows against the fixture's database: creating classes, subjects and
 * examinations, entering marks by keyboard, correcting them in a grid, deleting rows, printing a
 * student's result and registering every academic window. Each test builds a form and finds its
 * child widgets by object name. It drives them with QTest keys and clicks, or through the grid's
 * model directly. It then checks the texts recorded by test::messages() and the rows the database
 * holds afterwards. Several tests depend on where the keyboard focus lands after each step, so
 * they show the form active before typing.
 */
#include "AcademicsFixture.h"
#include "ScriptedServices.h"
#include "UiTestUtil.h"
#include "academics/AcademicsCatalog.h"
#include "academics/MarksCorrectionWindow.h"
#include "academics/MarksEntryWindow.h"
#include "academics/MarksSheet.h"
#include "academics/ResultWindows.h"
#include "academics/VocabularyWindows.h"
#include "app/MainWindow.h"
#include "app/WindowCatalog.h"
#include "core/MainCommands.h"
#include "reports/PrintLog.h"
#include "ui/BoxNote.h"
#include "ui/DigitsOnly.h"
#include "ui/FormKeyboard.h"
#include "ui/Registrar.h"
#include "ui/WindowRegistry.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <gtest/gtest.h>

namespace qm {
namespace {

class AcademicWindowsTest : public test::AcademicsFixture {
protected:
    // Adds two classes and two subjects to the fixture's rows; the lists counted later hold these
    // two. The roll-number label is checked by marks entry.
    AcademicWindowsTest() {
        db().exec(QStringLiteral("INSERT INTO lClass (lLevel) VALUES ('Five'), ('Six');"
                                 "INSERT INTO subject (subject) VALUES ('Urdu'), ('Maths');"
                                 "UPDATE basic SET RollNoLabel = 'Roll No:'"));
        // Whatever the set-up showed is dropped, so each test's message list starts empty.
        test::messages().clear();
    }

    // A missing child records a non-fatal failure naming it, and the lookup result is still
    // returned.
    template <class T> static T* child(QWidget* form, const char* name) {
        T* found = form->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // Selects by shown text; a text not in the list makes findText give -1, which clears the
    // selection.
    static void pick(QWidget* form, const char* combo, const char* entry) {
        auto* box = child<QComboBox>(form, combo);
        box->setCurrentIndex(box->findText(QString::fromLatin1(entry)));
    }
    static void press(QWidget* form, const char* button) {
        child<QPushButton>(form, button)->click();
    }
    // The texts of all messages shown since the last clear, oldest first.
    static QStringList texts() { return test::messages().texts(); }
};

// Create with nothing typed stores the placeholder text as the newest class, found by the highest
// rowid.
TEST_F(AcademicWindowsTest, NewClassStoresThePlaceholderAndSaysSo) {
    NewClassWindow form;
    EXPECT_EQ(child<QListWidget>(&form, "List1")->count(), 2);
    press(&form, "Create");
    EXPECT_EQ(texts(), QStringList{"Class Created."});
    EXPECT_EQ(scalar(QStringLiteral("SELECT lLevel FROM lClass ORDER BY rowid DESC LIMIT 1")),
              QStringLiteral("-empty-"));
}

// An emptied name box adds nothing and says nothing; the count stays at the constructor's two
// subjects.
TEST_F(AcademicWindowsTest, NewSubjectWithAnEmptiedBoxDoesNothing) {
    NewSubjectWindow form;
    child<QLineEdit>(&form, "Text1")->clear();
    press(&form, "Add");
    EXPECT_TRUE(texts().isEmpty());
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM subject")), QStringLiteral("2"));
}

// T1 already exists, so the first Add is refused and the form stays shown; the new code T3 saves
// and hides the form.
TEST_F(AcademicWindowsTest, NewExamRefusesACodeInUseAndStaysOpen) {
    NewExamWindow form;
    form.show();
    EXPECT_EQ(child<QListWidget>(&form, "List1")->count(), 2);
    child<QLineEdit>(&form, "Text1")->setText(QStringLiteral("T1"));
    child<QLineEdit>(&form, "Text2")->setText(QStringLiteral("Again"));
    press(&form, "Add");
    EXPECT_EQ(texts(), QStringList{"An examination with this code already exists. Please enter "
                                   "another code."});
    EXPECT_TRUE(form.isVisible());
    child<QLineEdit>(&form, "Text1")->setText(QStringLiteral("T3"));
    press(&form, "Add");
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(scalar(QStringLiteral("SELECT sess FROM exam WHERE ecode = 'T3'")),
              QStringLiteral("2024"));
}

// Walks the Enter chain of marks entry: number box, then marks box, then the row is added and the
// cursor goes back to the number.
TEST_F(AcademicWindowsTest, MarksEntryTakesMarksByEnterAndSavesThem) {
    MarksEntryWindow form;
    test::showActive(&form);
    EXPECT_EQ(child<QComboBox>(&form, "Combo1")->count(), 2);
    EXPECT_EQ(child<QComboBox>(&form, "Combo4")->currentText(), QStringLiteral("25"));
    auto* vno = child<QLineEdit>(&form, "Text1");
    auto* obtained = child<QLineEdit>(&form, "Text2");
    // The first label beside the number box shows the RollNoLabel text set in the constructor.
    EXPECT_EQ(qobject_cast<QLabel*>(vno->parentWidget()->findChildren<QLabel*>().first())->text(),
              QStringLiteral("Roll No:"));
    // Saving before any row is added has nothing to save.
    press(&form, "Save Result");
    EXPECT_EQ(texts(), QStringList{"Nothing to Save"});

    pick(&form, "Combo1", "T1");
    pick(&form, "Combo2", "Five");
    pick(&form, "Combo3", "Urdu");
    // Enter on an empty box does nothing; letters are not taken.
    vno->setFocus();
    QTest::keyClick(vno, Qt::Key_Return);
    EXPECT_TRUE(vno->hasFocus());
    // The digits-only box drops the letter and keeps the "1".
    QTest::keyClicks(vno, QStringLiteral("a1"));
    EXPECT_EQ(vno->text(), QStringLiteral("1"));
    QTest::keyClick(vno, Qt::Key_Return);
    EXPECT_TRUE(obtained->hasFocus());
    QTest::keyClick(obtained, Qt::Key_Return);
    QTest::keyClicks(obtained, QStringLiteral("20"));
    QTest::keyClick(obtained, Qt::Key_Return);
    // Enter in the marks box with 20 adds one row to the sheet, clears the number box and puts the
    // cursor back in it.
    EXPECT_EQ(form.sheet().rowCount(), 1);
    EXPECT_TRUE(vno->text().isEmpty());
    EXPECT_TRUE(vno->hasFocus());
    // A mark above the paper's total is refused and the boxes keep their text.
    QTest::keyClicks(vno, QStringLiteral("2"));
    QTest::keyClick(vno, Qt::Key_Return);
    // 26 is over the default total of 25 in Combo4.
    QTest::keyClicks(obtained, QStringLiteral("26"));
    QTest::keyClick(obtained, Qt::Key_Return);
    EXPECT_EQ(texts().last(), QStringLiteral("The Marks Obtained cannot be more than the Total "
                                             "Marks."));
    EXPECT_EQ(obtained->text(), QStringLiteral("26"));
    press(&form, "Save Result");
    // Only the accepted row is stored, with the total 25 beside it.
    EXPECT_EQ(rows(QStringLiteral("SELECT * FROM marks")), QStringList{"1|T1|20|Urdu|Five|25"});
}

// The message about a mark takes the focus as a real one does; the box it is
// about gets it back with its whole text selected, so what is typed next
// replaces the refused text.
TEST_F(AcademicWindowsTest, MarksEntryPutsTheCursorInTheRefusedBoxWithItsTextSelected) {
    // Each case types a row that is refused in one box, then gives the text that replaces the
    // refused one.
    const struct {
        const char* vno;
        const char* obtained;
        const char* refusedBox;
        const char* retyped;
    } cases[] = {
        {"2", "120", "Text2", "50"}, // over the total: the obtained marks
        {"9", "20", "Text1", "4"},   // no such student: the number
    };
    MarksEntryWindow form;
    test::showActive(&form);
    pick(&form, "Combo1", "T1");
    pick(&form, "Combo2", "Five");
    pick(&form, "Combo3", "Urdu");
    // A total of 100 makes 120 too high and 20 acceptable.
    child<QComboBox>(&form, "Combo4")->setEditText(QStringLiteral("100"));
    auto* vno = child<QLineEdit>(&form, "Text1");
    auto* obtained = child<QLineEdit>(&form, "Text2");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refusedBox);
        test::messages().clear();
        // The recorded message takes the focus as a real box would, so the form must get its
        // active state and focus back.
        test::messages().setTakesFocus(true);
        vno->setFocus();
        QTest::keyClicks(vno, QLatin1String(c.vno));
        QTest::keyClick(vno, Qt::Key_Return);
        QTest::keyClicks(obtained, QLatin1String(c.obtained));
        QTest::keyClick(obtained, Qt::Key_Return);
        ASSERT_EQ(texts().size(), 1);
        test::messages().clear();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        test::settle();
        auto* refused = child<QLineEdit>(&form, c.refusedBox);
        ASSERT_TRUE(refused->hasFocus()) << texts().first().toStdString();
        EXPECT_EQ(refused->selectedText(), refused->text());
        EXPECT_FALSE(refused->text().isEmpty());
        QTest::keyClicks(refused, QLatin1String(c.retyped));
        EXPECT_EQ(refused->text(), QLatin1String(c.retyped));
        // Enter goes on from the number to the marks, and adds from there.
        if (refused == vno)
            QTest::keyClick(vno, Qt::Key_Return);
        QTest::keyClick(obtained, Qt::Key_Return);
    }
    // Both retyped rows are added with no further message: student 2 with 50, and student 4 with
    // the 20 still in the marks box.
    EXPECT_EQ(texts(), QStringList());
    ASSERT_EQ(form.sheet().rowCount(), 2);
    EXPECT_EQ(form.sheet().rows()[0].vno, 2);
    EXPECT_EQ(form.sheet().rows()[0].marks, 50);
    EXPECT_EQ(form.sheet().rows()[1].vno, 4);
    EXPECT_EQ(form.sheet().rows()[1].marks, 20);
}

// Student 1 has two marks in this paper, so the grid lists three rows.
TEST_F(AcademicWindowsTest, CorrectionEditsChecksTypesAndDeletesARow) {
    mark(2, "T1", "40", "Urdu", "Five", "50");
    mark(1, "T1", "30", "Urdu", "Five", "50");
    mark(1, "T1", "35", "Urdu", "Five", "50");
    MarksCorrectionWindow form;
    test::showActive(&form);
    pick(&form, "Combo1", "T1");
    pick(&form, "Combo2", "Six");
    pick(&form, "Combo3", "Urdu");
    press(&form, "Show Result");
    // Class Six has no marks in T1; the refusal leaves Show Result usable.
    EXPECT_EQ(texts(), QStringList{"No Data to Display for Modification."});
    EXPECT_TRUE(child<QPushButton>(&form, "Show Result")->isEnabled());

    pick(&form, "Combo2", "Five");
    press(&form, "Show Result");
    EXPECT_EQ(child<QGroupBox>(&form, "Frame3")->title(), QStringLiteral("3 Records found."));
    // While a paper is shown, the examination cannot be changed.
    EXPECT_FALSE(child<QComboBox>(&form, "Combo1")->isEnabled());
    auto* grid = child<QTableView>(&form, "DataGrid1");
    QAbstractItemModel* model = grid->model();
    EXPECT_EQ(model->index(0, 0).data().toString(), QStringLiteral("1"));
    // The first column shown holds the student number; the column after it is read-only.
    EXPECT_FALSE(model->flags(model->index(0, 1)) & Qt::ItemIsEditable);

    // The mark column takes digits only; the number column refuses a fraction.
    EXPECT_TRUE(model->setData(model->index(0, 2), QStringLiteral("32")));
    EXPECT_FALSE(model->setData(model->index(0, 2), QStringLiteral("thirty")));
    EXPECT_FALSE(model->setData(model->index(0, 0), QStringLiteral("1.5")));
    // A number that would give the student a second mark in the paper.
    EXPECT_FALSE(model->setData(model->index(0, 0), QStringLiteral("2")));
    // The refused number leaves the grid showing 1.
    EXPECT_EQ(form.findChild<QTableView*>()->model()->index(0, 0).data().toString(),
              QStringLiteral("1"));
    // A free number is taken, and the mark edited earlier in the row stays.
    EXPECT_TRUE(model->setData(model->index(0, 0), QStringLiteral("4")));
    EXPECT_EQ(model->index(0, 2).data().toString(), QStringLiteral("32"));
    // The grid's own editor reports a refusal in a message.
    grid->setCurrentIndex(model->index(2, 5));
    grid->edit(model->index(2, 5));
    auto* editor = qobject_cast<QLineEdit*>(grid->indexWidget(model->index(2, 5)));
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("x"));
    QTest::keyClick(editor, Qt::Key_Return);
    test::settle();
    EXPECT_EQ(texts().last(),
              QStringLiteral("Marks are whole numbers of at most nine digits, typed "
                             "in digits only: \"x\" was not saved."));

    grid->setCurrentIndex(model->index(1, 3));
    // Deletes the row of the current cell; the frame title counts the rows left.
    press(&form, "Delete Row");
    EXPECT_EQ(child<QGroupBox>(&form, "Frame3")->title(), QStringLiteral("2 Records found."));
    // Save Changes writes the value still being typed.
    grid->setCurrentIndex(model->index(0, 2));
    grid->edit(model->index(0, 2));
    auto* typing = qobject_cast<QLineEdit*>(grid->indexWidget(model->index(0, 2)));
    ASSERT_NE(typing, nullptr);
    typing->setText(QStringLiteral("31"));
    // Save Changes commits the editor still open with 31 and unlocks the selection combos.
    press(&form, "Save Changes");
    EXPECT_TRUE(child<QComboBox>(&form, "Combo1")->isEnabled());
    // Left are student 2's row and the edited row, renumbered 4 and marked 31; the database gives
    // marks back as reals.
    EXPECT_EQ(rows(QStringLiteral("SELECT vno, Marks, TM FROM marks ORDER BY rowid")),
              (QStringList{"2|40|50", "4|31|50"}));
    // Cancel leaves the value still being typed unwritten.
    press(&form, "Show Result");
    QAbstractItemModel* again = grid->model();
    grid->setCurrentIndex(again->index(0, 2));
    grid->edit(again->index(0, 2));
    auto* dropped = qobject_cast<QLineEdit*>(grid->indexWidget(again->index(0, 2)));
    ASSERT_NE(dropped, nullptr);
    dropped->setText(QStringLiteral("1"));
    // Cancel drops the "1" in the open editor, so the stored marks stay 40 and 31.
    press(&form, "Cancel");
    EXPECT_EQ(scalar(QStringLiteral("SELECT group_concat(Marks) FROM marks")),
              QStringLiteral("40.0,31.0"));
}

// A mark typed in the grid: the editor opened on the cell by F2, as a user does.
void typeMark(QTableView* grid, int row, int column, const char* text) {
    const QModelIndex cell = grid->model()->index(row, column);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
    QTest::keyClick(grid, Qt::Key_F2);
    auto* editor = qobject_cast<QLineEdit*>(grid->indexWidget(cell));
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->hasFocus());
    QTest::keyClicks(editor, QLatin1String(text));
}

TEST_F(AcademicWindowsTest, CorrectionWritesARowWhenLeftAndCancelDropsIt) {
    mark(1, "T1", "30", "Urdu", "Five", "50");
    mark(2, "T1", "40", "Urdu", "Five", "50");
    MarksCorrectionWindow form;
    test::showActive(&form);
    pick(&form, "Combo1", "T1");
    pick(&form, "Combo2", "Five");
    pick(&form, "Combo3", "Urdu");
    auto* grid = child<QTableView>(&form, "DataGrid1");
    auto clickButton = [&](const char* name) {
        QTest::mouseClick(child<QPushButton>(&form, name), Qt::LeftButton);
        test::settle();
    };
    // Four ways to end an edit of student 1's mark; only leaving the row or saving writes it.
    enum class End { Cancel, EnterThenCancel, EnterThenOtherRow, Save };
    const struct {
        End end;
        const char* stored; // student 1's mark afterwards
    } cases[] = {
        {End::Cancel, "30"},
        {End::EnterThenCancel, "30"},
        {End::EnterThenOtherRow, "9"},
        {End::Save, "9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.end));
        // Every case starts again from a stored mark of 30.
        db().exec(QStringLiteral("UPDATE marks SET Marks = 30 WHERE vno = 1"));
        clickButton("Show Result");
        ASSERT_EQ(grid->model()->rowCount(), 2);
        typeMark(grid, 0, 2, "9");
        // Enter commits the cell to the grid's model but not yet to the database.
        if (c.end != End::Cancel && c.end != End::Save) {
            QTest::keyClick(grid->focusWidget(), Qt::Key_Return);
            test::settle();
            // A finished cell waits for the row to be left.
            EXPECT_EQ(scalar(QStringLiteral("SELECT Marks FROM marks WHERE vno = 1")),
                      QStringLiteral("30"));
            EXPECT_EQ(grid->model()->index(0, 2).data().toString(), QStringLiteral("9"));
        }
        if (c.end == End::EnterThenOtherRow) {
            const QModelIndex other = grid->model()->index(1, 2);
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                              grid->visualRect(other).center());
        }
        // Save writes the pending row; Cancel drops it unless the row was left first.
        clickButton(c.end == End::Save ? "Save Changes" : "Cancel");
        EXPECT_EQ(scalar(QStringLiteral("SELECT Marks FROM marks WHERE vno = 1")),
                  QLatin1String(c.stored));
        EXPECT_EQ(scalar(QStringLiteral("SELECT Marks FROM marks WHERE vno = 2")),
                  QStringLiteral("40"));
        EXPECT_TRUE(child<QPushButton>(&form, "Show Result")->isEnabled());
    }
    EXPECT_TRUE(texts().isEmpty());
}

// By keyboard alone: the paper shown, the cursor is on its first mark, not on
// Exit (where the disabled button would hand it); saved, it is back on the
// examination for the next paper.
TEST_F(AcademicWindowsTest, CorrectionByKeyboardGoesToTheFirstMarkAndBackToThePaper) {
    mark(1, "T1", "30", "Urdu", "Five", "50");
    mark(2, "T1", "40", "Urdu", "Five", "50");
    MarksCorrectionWindow form;
    test::showActive(&form);
    pick(&form, "Combo1", "T1");
    pick(&form, "Combo2", "Five");
    pick(&form, "Combo3", "Urdu");
    auto* grid = child<QTableView>(&form, "DataGrid1");
    auto* show = child<QPushButton>(&form, "Show Result");
    // Space on the focused button clicks it, as a keyboard user would.
    show->setFocus(Qt::TabFocusReason);
    QTest::keyClick(show, Qt::Key_Space);
    test::settle();
    ASSERT_EQ(QApplication::focusWidget(), grid);
    // The cursor lands on the first mark cell (column 2), not on Exit.
    EXPECT_EQ(grid->currentIndex(), grid->model()->index(0, 2));
    // Each key to where the focus is: the first opens the cell's editor.
    for (const char key : {'4', '2'})
        QTest::keyClick(QApplication::focusWidget(), key);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    test::settle();

    auto* save = child<QPushButton>(&form, "Save Changes");
    save->setFocus(Qt::TabFocusReason);
    QTest::keyClick(save, Qt::Key_Space);
    test::settle();
    EXPECT_EQ(scalar(QStringLiteral("SELECT Marks FROM marks WHERE vno = 1")),
              QStringLiteral("42"));
    // Once saved, the cursor is back on the examination combo, ready for the next paper.
    EXPECT_EQ(QApplication::focusWidget(), child<QComboBox>(&form, "Combo1"));
    EXPECT_TRUE(texts().isEmpty());
}

// A mark edited, Tab goes on to the button that keeps it, not to the one
// that throws it away; Save Changes comes before Cancel whatever is enabled.
TEST_F(AcademicWindowsTest, CorrectionTabAfterAnEditedMarkReachesSaveChangesBeforeCancel) {
    mark(1, "T1", "30", "Urdu", "Five", "50");
    MarksCorrectionWindow form;
    // Installs the keyboard conventions whose Tab order is checked below.
    FollowKeyboardConventions(&form);
    test::showActive(&form);
    pick(&form, "Combo1", "T1");
    pick(&form, "Combo2", "Five");
    pick(&form, "Combo3", "Urdu");
    press(&form, "Show Result");
    test::settle();
    auto* grid = child<QTableView>(&form, "DataGrid1");
    ASSERT_EQ(QApplication::focusWidget(), grid);
    QTest::keyClick(grid, '4');
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    test::settle();
    ASSERT_EQ(QApplication::focusWidget(), grid);
    QStringList reached;
    // Four Tab presses, recording each button's text, or the object name of any other widget, or
    // "-" when nothing has the focus.
    for (int step = 0; step < 4; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        test::settle();
        QWidget* now = QApplication::focusWidget();
        auto* button = qobject_cast<QPushButton*>(now);
        reached << (button ? button->text() : now ? now->objectName() : QStringLiteral("-"));
    }
    EXPECT_EQ(reached, (QStringList{"Save Changes", "Delete Row", "Cancel", "Exit"}));
}

// F2 is the grid's only where its current cell can be edited: in marks
// correction it edits the mark; from a list that edits nothing it logs out,
// as from any other box.
TEST_F(AcademicWindowsTest, F2EditsACorrectedMarkAndLogsOutFromAListThatEditsNothing) {
    mark(1, "T1", "30", "Urdu", "Five", "50");
    // The whole main window with the real window catalog; the spy counts logouts caused by F2.
    MainWindow shell(RegisterWindows, [](MainCommands&) {});
    QSignalSpy loggedOut(&shell, &MainWindow::loggedOut);
    test::showActive(&shell);
    shell.openWindow(QStringLiteral("ModExam"));
    QWidget* correction = shell.registry().find(QStringLiteral("ModExam"));
    ASSERT_NE(correction, nullptr);
    pick(correction, "Combo1", "T1");
    pick(correction, "Combo2", "Five");
    pick(correction, "Combo3", "Urdu");
    press(correction, "Show Result");
    test::settle();
    auto* grid = child<QTableView>(correction, "DataGrid1");
    ASSERT_EQ(QApplication::focusWidget(), grid);
    // On the grid, F2 opens the current mark's editor instead of logging out.
    QTest::keyClick(grid, Qt::Key_F2);
    EXPECT_EQ(loggedOut.count(), 0);
    auto* editor = qobject_cast<QLineEdit*>(grid->indexWidget(grid->currentIndex()));
    ASSERT_NE(editor, nullptr);
    // F2 again inside the editor stays the grid's.
    QTest::keyClick(editor, Qt::Key_F2);
    EXPECT_EQ(loggedOut.count(), 0);
    QTest::keyClick(editor, Qt::Key_Escape);
    test::settle();

    shell.openWindow(QStringLiteral("SelRpt"));
    test::settle();
    auto* types = shell.registry().find(QStringLiteral("SelRpt"))->findChild<QListWidget*>();
    ASSERT_NE(types, nullptr);
    types->setFocus(Qt::TabFocusReason);
    types->setCurrentRow(0);
    // The report-type list edits nothing, so F2 there logs out as from any other box.
    QTest::keyClick(types, Qt::Key_F2);
    EXPECT_EQ(loggedOut.count(), 1);
}

// One table of typed marks through both windows that take marks, on a paper
// of 50: marks entry's digits-only box says at once that it refuses a key,
// and the correction grid, which takes any text, reads what is left as marks
// entry reads it, with its limit and its messages, writing nothing it refuses.
TEST_F(AcademicWindowsTest, EntryAndCorrectionReadAMarkAlike) {
    const QString limit = QStringLiteral("The Marks Obtained cannot be more than the Total Marks.");
    const QString empty = QStringLiteral("Please Enter the Marks Obtained by the Student.");
    const auto digits = [](const char* text) {
        return QStringLiteral("Marks are whole numbers of at most nine digits, typed in digits "
                              "only: \"%1\" was not saved.")
            .arg(QLatin1String(text));
    };
    // The mark stored (as the database gives it back), or the refusal.
    struct Outcome {
        QString stored;
        QString refusal;
    };
    const auto kept = [](const char* marks) { return Outcome{QLatin1String(marks), QString()}; };
    const auto refused = [](const QString& why) { return Outcome{QString(), why}; };
    struct Case {
        const char* typed;
        const char* entryBox; // what the digits-only box holds once it is typed
        bool entryNote;       // the box said it refused a key
        Outcome entry;
        Outcome correction;
    };
    // Marks entry drops non-digit keys and shows its note ("1e5" becomes "15", "45.5" becomes
    // "455", over 50), while the grid refuses the whole text. "050" is stored as 50, ten digits
    // exceed the nine-digit limit, and an empty box asks for the marks.
    const Case cases[] = {
        {"45", "45", false, kept("45.0"), kept("45.0")},
        {"050", "050", false, kept("50.0"), kept("50.0")},
        {"0", "0", false, kept("0.0"), kept("0.0")},
        {"60", "60", false, refused(limit), refused(limit)},
        {"1e5", "15", true, kept("15.0"), refused(digits("1e5"))},
        {"45.5", "455", true, refused(limit), refused(digits("45.5"))},
        {"-5", "5", true, kept("5.0"), refused(digits("-5"))},
        {"1234567890", "1234567890", false, refused(digits("1234567890")),
         refused(digits("1234567890"))},
        {"", "", false, refused(empty), refused(empty)},
    };
    // Correction works on T1; entry uses T2, so each case's saved row can be found and deleted on
    // its own.
    mark(1, "T1", "30", "Urdu", "Five", "50");
    mark(2, "T1", "40", "Urdu", "Five", "50");
    MarksCorrectionWindow correction;
    pick(&correction, "Combo1", "T1");
    pick(&correction, "Combo2", "Five");
    pick(&correction, "Combo3", "Urdu");
    auto* grid = child<QTableView>(&correction, "DataGrid1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        {
            test::messages().clear();
            MarksEntryWindow entry;
            test::showActive(&entry);
            pick(&entry, "Combo1", "T2");
            pick(&entry, "Combo2", "Five");
            pick(&entry, "Combo3", "Urdu");
            child<QComboBox>(&entry, "Combo4")->setEditText(QStringLiteral("50"));
            auto* vno = child<QLineEdit>(&entry, "Text1");
            auto* obtained = child<QLineEdit>(&entry, "Text2");
            vno->setFocus();
            QTest::keyClicks(vno, QStringLiteral("1"));
            QTest::keyClick(vno, Qt::Key_Return);
            QTest::keyClicks(obtained, QLatin1String(c.typed));
            test::settle();
            EXPECT_EQ(obtained->text(), QLatin1String(c.entryBox));
            EXPECT_EQ(BoxNoteText(obtained), c.entryNote ? DigitsOnlyNote() : QString());
            press(&entry, "Add");
            press(&entry, "Save Result");
            // With no T2 row, the query's NULL reads "<null>"; otherwise the stored mark over the
            // total of 50.
            EXPECT_EQ(scalar(QStringLiteral("SELECT group_concat(Marks || '/' || TM) FROM marks "
                                            "WHERE ecode = 'T2'")),
                      c.entry.refusal.isEmpty() ? c.entry.stored + QStringLiteral("/50.0")
                                                : QStringLiteral("<null>"));
            // A refused mark leaves the sheet empty.
            const QStringList said =
                c.entry.refusal.isEmpty()
                    ? QStringList()
                    : QStringList{c.entry.refusal, QStringLiteral("Nothing to Save")};
            EXPECT_EQ(texts(), said);
            // Clears T2 so the next case starts with no entry rows.
            db().exec(QStringLiteral("DELETE FROM marks WHERE ecode = 'T2'"));
        }
        test::messages().clear();
        db().exec(QStringLiteral("UPDATE marks SET Marks = 30 WHERE vno = 1"));
        test::showActive(&correction);
        press(&correction, "Show Result");
        typeMark(grid, 0, 2, c.typed);
        if (!*c.typed) // the editor opens with the stored mark selected
            QTest::keyClick(grid->focusWidget(), Qt::Key_Backspace);
        QTest::keyClick(grid->focusWidget(), Qt::Key_Return);
        test::settle();
        // Clicking the second row leaves the first, which writes it or shows the refusal.
        const QModelIndex other = grid->model()->index(1, 2);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(other).center());
        test::settle();
        const bool corrected = c.correction.refusal.isEmpty();
        EXPECT_EQ(scalar(QStringLiteral("SELECT Marks || '/' || TM FROM marks WHERE vno = 1")),
                  (corrected ? c.correction.stored : QStringLiteral("30.0")) +
                      QStringLiteral("/50.0"));
        EXPECT_EQ(texts(), corrected ? QStringList() : QStringList{c.correction.refusal});
        // Cancel ends the shown paper so the next case's Show Result starts fresh.
        press(&correction, "Cancel");
    }

    // The paper's total is read alike and cannot fall below the marks.
    db().exec(QStringLiteral("UPDATE marks SET Marks = 30 WHERE vno = 1"));
    test::messages().clear();
    press(&correction, "Show Result");
    // Totals typed into column 5: 25 falls below the mark of 30 and 1e2 is not digits, so both are
    // refused. An empty total asks for one, and 35 is accepted; the messages come in this order.
    for (const char* total : {"25", "1e2", "", "35"}) {
        typeMark(grid, 0, 5, total);
        if (!*total)
            QTest::keyClick(grid->focusWidget(), Qt::Key_Backspace);
        QTest::keyClick(grid->focusWidget(), Qt::Key_Return);
        test::settle();
    }
    press(&correction, "Save Changes");
    EXPECT_EQ(texts(), (QStringList{limit, digits("1e2"),
                                    QStringLiteral("Please Enter the Total Marks of the Paper.")}));
    EXPECT_EQ(scalar(QStringLiteral("SELECT Marks || '/' || TM FROM marks WHERE vno = 1")),
              QStringLiteral("30.0/35.0"));
}

// Three students; number 9 has no master row, so its question names no student.
TEST_F(AcademicWindowsTest, DeleteRowAsksAndDeletesTheRowOfTheCurrentCell) {
    mark(1, "T1", "30", "Urdu", "Five", "50");
    mark(2, "T1", "40", "Urdu", "Five", "50");
    mark(9, "T1", "20", "Urdu", "Five", "50");
    MarksCorrectionWindow form;
    test::showActive(&form);
    pick(&form, "Combo1", "T1");
    pick(&form, "Combo2", "Five");
    pick(&form, "Combo3", "Urdu");
    press(&form, "Show Result");
    auto* grid = child<QTableView>(&form, "DataGrid1");
    auto* frame = child<QGroupBox>(&form, "Frame3");
    QHeaderView* numbers = grid->verticalHeader();
    // Clicks the row's number in the vertical header, which selects the whole row.
    auto chooseRowByNumber = [&](int row) {
        const QPoint at(numbers->width() / 2,
                        numbers->sectionViewportPosition(row) + numbers->sectionSize(row) / 2);
        QTest::mouseClick(numbers->viewport(), Qt::LeftButton, {}, at);
    };
    auto chooseCell = [&](int row, int column) {
        const QModelIndex cell = grid->model()->index(row, column);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
    };
    // Queues the answer that the recorded question returns, then clicks Delete Row.
    auto deleteRow = [&](MessageAnswer answer) {
        test::messages().queueAnswer(answer);
        QTest::mouseClick(child<QPushButton>(&form, "Delete Row"), Qt::LeftButton);
        test::settle();
    };
    const auto stored = [] { return rows(QStringLiteral("SELECT vno FROM marks ORDER BY vno")); };

    chooseRowByNumber(1);
    // Answered No, the question is asked with Yes and No and all three rows stay.
    deleteRow(MessageAnswer::No);
    EXPECT_EQ(texts(), QStringList{"Delete the marks of student 2 (Bilal) in the paper T1, "
                                   "Five, Urdu?"});
    EXPECT_EQ(test::messages().shown().last().buttons, MessageButtons::YesNo);
    EXPECT_EQ(stored(), (QStringList{"1", "2", "9"}));
    deleteRow(MessageAnswer::Yes);
    EXPECT_EQ(stored(), (QStringList{"1", "9"}));
    EXPECT_EQ(frame->title(), QStringLiteral("2 Records found."));

    // A student with no master row is named by number; a change typed into the row goes with it.
    test::messages().clear();
    // The 7 committed to the model but not saved is deleted along with its row.
    typeMark(grid, 1, 2, "7");
    QTest::keyClick(grid->focusWidget(), Qt::Key_Return);
    test::settle();
    chooseCell(1, 5);
    deleteRow(MessageAnswer::Yes);
    EXPECT_EQ(texts(), QStringList{"Delete the marks of student 9 in the paper T1, Five, Urdu?"});
    EXPECT_EQ(stored(), QStringList{"1"});
    EXPECT_EQ(frame->title(), QStringLiteral("1 Records found."));
    // Saving afterwards writes only the remaining row, still at 30.
    press(&form, "Save Changes");
    EXPECT_EQ(rows(QStringLiteral("SELECT vno, Marks FROM marks")), QStringList{"1|30"});
}

// A student text that is not a plain student number prints nothing and shows no message; the list
// holds four students.
TEST_F(AcademicWindowsTest, AStudentTextThatIsNoStudentNumberPrintsNothing) {
    PrintLog::clear();
    StudentResultWindow form;
    auto* student = child<QComboBox>(&form, "Combo1");
    EXPECT_EQ(student->count(), 4);
    student->setEditText(QStringLiteral("1 or 1=1"));
    child<QComboBox>(&form, "Combo2")->setEditText(QStringLiteral("T1"));
    press(&form, "View Result");
    EXPECT_TRUE(PrintLog::all().isEmpty());
    EXPECT_TRUE(texts().isEmpty());
}

// Registers the academic windows into a bare registry and opens each menu name; every form carries
// its registered name as object name.
TEST_F(AcademicWindowsTest, EveryWindowOfTheMenusIsRegisteredAndOpens) {
    QMdiArea area;
    WindowRegistry registry(&area);
    Registrar registrar(&registry, nullptr);
    RegisterAcademics(registrar);
    for (const char* name :
         {"NewClass", "NewSubj", "NewExam", "MarksEntry", "ModExam", "cls_result", "Subj_result",
          "Stud_reslt", "cls_result_Year", "Stud_result_Year", "viewClassrpt"}) {
        SCOPED_TRACE(name);
        QWidget* form = registry.open(QString::fromLatin1(name));
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->objectName(), QString::fromLatin1(name));
    }
    EXPECT_TRUE(texts().isEmpty());
}

} // namespace
} // namespace qm
