/*
 * Exercises the student windows (admission, record, drop, search, certificates and ID card)
 * against the fixture's database, through child widgets found by object name. Each test builds a
 * window, changes the database or the controls, and drives the window with clicks, keys or
 * setEditText. It then compares widget texts, rows read back with SQL, and the messages the
 * windows raised. The texts returned by test::messages() pile up until cleared, so tests that
 * count them clear them between phases. The last test calls CertificateTextReady directly, without
 * a window.
 */
#include "CutControls.h"
#include "StudentsFixture.h"
#include "UiTestUtil.h"
#include "core/ProgramFolder.h"
#include "reports/PrintLog.h"
#include "students/AdmissionWindow.h"
#include "students/CertificateWindow.h"
#include "students/DropStudentWindow.h"
#include "students/IdCardWindows.h"
#include "students/SearchWindow.h"
#include "students/StudentRecordWindow.h"
#include "ui/BoxNote.h"
#include "ui/DayPicker.h"
#include "ui/DigitsOnly.h"
#include "ui/FormKeyboard.h"
#include "ui/StudentPicker.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>

namespace qm {
namespace {

// Helpers shared by the tests; folder, db(), value() and addStudent are inherited from
// StudentsFixture.
class StudentWindowsTest : public test::StudentsFixture {
protected:
    // A missing name records a non-fatal failure that names the widget, and the test goes on with
    // nullptr.
    template <class T> static T* child(QWidget* form, const char* name) {
        T* found = form->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // The caption doubles as the object name. ASSERT_TRUE inside this void helper returns only
    // from press, so a disabled button records a failure, is not clicked, and the test continues.
    static void press(QWidget* form, const char* caption) {
        auto* button = child<QPushButton>(form, caption);
        ASSERT_TRUE(button->isEnabled()) << caption;
        button->click();
    }
    // Every message text captured since the last clear of test::messages().
    static QStringList shown() { return test::messages().texts(); }
    // A 20x30 PNG filled with one colour, written into the fixture folder. Tests compare a stored
    // picture column with bytesOf of the returned path.
    QString pictureFile(const char* name, const QColor& color) const {
        QImage image(20, 30, QImage::Format_RGB32);
        image.fill(color);
        const QString path = folder.file(QString::fromLatin1(name));
        image.save(path, "PNG");
        return path;
    }
    // Whole file contents, or an empty array when the file can't be opened.
    static QByteArray bytesOf(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

// With numbers 1, 2 and 7 taken, the window proposes 8, one past the largest, not the gap at 3. At
// the save it skips the 8 taken meanwhile and uses 9.
TEST_F(StudentWindowsTest, AdmissionProposesTheNumberAndTakesTheOneFreeAtTheSave) {
    db().exec(QStringLiteral("INSERT INTO school (vno) VALUES (1), (2), (7)"));
    AdmissionWindow form;
    EXPECT_EQ(child<QLabel>(&form, "Label1(1)")->text(), QStringLiteral("8"));
    EXPECT_EQ(child<QLabel>(&form, "Label1")->text(), QStringLiteral("Roll No:"));
    // Printing waits for a successful save.
    EXPECT_FALSE(child<QPushButton>(&form, "Print Form")->isEnabled());
    // Text18 starts with the words for the date the birth-date picker opens on.
    EXPECT_EQ(child<QLineEdit>(&form, "Text18")->text(),
              QStringLiteral("Fifteenth April Two Thousand Twenty-Four"));

    // Another window took number 8 meanwhile.
    db().exec(QStringLiteral("INSERT INTO school (vno) VALUES (8)"));
    child<QComboBox>(&form, "Combo6")->setEditText(QStringLiteral("september"));
    child<QLineEdit>(&form, "Text8")->setText(QStringLiteral("500"));
    press(&form, "Save Student");
    EXPECT_EQ(shown(),
              QStringList{QStringLiteral(
                  "Student Added to Database. Click on 'Print' to print Admission Form.")});
    EXPECT_EQ(child<QLabel>(&form, "Label1(1)")->text(), QStringLiteral("9"));
    // The fee fills September and TuitionFee; August, the month before, stays 0.0.
    EXPECT_EQ(value("SELECT September || '|' || August || '|' || TuitionFee FROM \"2024\" WHERE "
                    "vno = 9"),
              QStringLiteral("500.0|0.0|500.0"));
    // No photograph given: the missing-picture file's bytes.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT picture FROM school WHERE vno = 9")).toByteArray(),
              bytesOf(folder.file(QStringLiteral("np"))));
    // After the save, Save is disabled and Print is enabled; the keyboard test below depends on
    // this swap.
    EXPECT_FALSE(child<QPushButton>(&form, "Save Student")->isEnabled());
    EXPECT_TRUE(child<QPushButton>(&form, "Print Form")->isEnabled());
}

// Saved by keyboard, the button that disabled itself hands the cursor to
// the next control in reading order, "Print Form" as the message says, and
// not along the order the controls were made in, to Close; also when the
// window is behind its message as the button is disabled.
TEST_F(StudentWindowsTest, SavedByKeyboardTheCursorGoesToPrintForm) {
    // Runs twice: once with Space pressed while the form is active, once with a click while
    // another top-level widget holds activation.
    for (const bool behind : {false, true}) {
        SCOPED_TRACE(behind ? "behind another window" : "in front");
        test::messages().clear();
        AdmissionWindow form;
        // Installs the focus hand-off this test checks.
        FollowKeyboardConventions(&form);
        test::showActive(&form);
        child<QComboBox>(&form, "Combo6")->setEditText(QStringLiteral("April"));
        auto* save = child<QPushButton>(&form, "Save Student");
        // Save must hold focus, so that disabling it makes the form pass focus on.
        save->setFocus(Qt::TabFocusReason);
        // Made active, this plain widget takes activation away from the form while the save runs.
        QWidget message;
        if (behind) {
            test::showActive(&message);
            save->click();
            // Lets queued focus and activation events run before anything is checked.
            test::settle();
            message.hide();
            // Reactivating the form restores its remembered focus widget, which must already be
            // Print Form.
            test::showActive(&form);
        } else {
            QTest::keyClick(save, Qt::Key_Space);
            test::settle();
        }
        // Exactly the one success message.
        ASSERT_EQ(shown().size(), 1);
        EXPECT_EQ(QApplication::focusWidget(), child<QPushButton>(&form, "Print Form"));
    }
}

// "Sept" isn't accepted as a month. The save is refused with one message, no school or session row
// is written, and Accounts keeps the eight rows the fixture made.
TEST_F(StudentWindowsTest, ARefusedAdmissionLeavesNothingAndCanBeSavedAgain) {
    AdmissionWindow form;
    child<QComboBox>(&form, "Combo6")->setEditText(QStringLiteral("Sept"));
    press(&form, "Save Student");
    EXPECT_EQ(shown().size(), 1);
    EXPECT_EQ(value("SELECT (SELECT count(*) FROM school) + (SELECT count(*) FROM \"2024\")"),
              QStringLiteral("0"));
    EXPECT_EQ(value("SELECT count(*) FROM Accounts"), QStringLiteral("8"));
    EXPECT_TRUE(child<QPushButton>(&form, "Save Student")->isEnabled());

    // A session table that is gone: a failure message, still nothing written.
    test::messages().clear();
    child<QComboBox>(&form, "Combo6")->setEditText(QStringLiteral("April"));
    db().exec(QStringLiteral("DROP TABLE \"2024\""));
    press(&form, "Save Student");
    ASSERT_EQ(shown().size(), 1);
    EXPECT_TRUE(shown().first().startsWith(QStringLiteral("The student was not saved.")));
    EXPECT_EQ(value("SELECT count(*) FROM school"), QStringLiteral("0"));
    // Save stays enabled after a refusal, so the clerk can correct and retry.
    EXPECT_TRUE(child<QPushButton>(&form, "Save Student")->isEnabled());
}

TEST_F(StudentWindowsTest, ClickingThePictureChoosesAFileThatTheSaveStores) {
    AdmissionWindow form;
    // The hidden path box starts at the fixture's "np" file, which is what an admission without a
    // picture stores.
    auto* path = child<QLineEdit>(&form, "Text5");
    EXPECT_TRUE(path->isHidden());
    EXPECT_EQ(path->text(), folder.file(QStringLiteral("np")));
    const QString red = pictureFile("red.png", Qt::red);
    // queueChoice answers the next file dialog in place of the user.
    test::files().queueChoice(red);
    // A left-button press on the picture label alone opens the chooser; no release event is sent.
    QMouseEvent click(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(child<QLabel>(&form, "Image1"), &click);
    EXPECT_EQ(path->text(), red);
    // This chosen file doesn't exist; after the load error, the red path stays and the save stores
    // red's bytes.
    test::files().queueChoice(folder.file(QStringLiteral("gone.png")));
    press(&form, "Add Pic");
    EXPECT_EQ(shown(), QStringList{QStringLiteral("Unable to load file.")});
    press(&form, "Save Student");
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT picture FROM school")).toByteArray(),
              bytesOf(red));
}

// The record window opens on the lowest number, 1 (Ali). Student 12 is given guardians separated
// by \r with runs of spaces, and stored birth-date words.
TEST_F(StudentWindowsTest, TheRecordWindowLoadsUpdatesAndRefusesWithoutAStudent) {
    addStudent(1, QStringLiteral("Ali"));
    addStudent(12, QStringLiteral("Zain"));
    db().exec(QStringLiteral("UPDATE school SET guardians = ?, tuition_fee = 500, religion = "
                             "'Islam', birth_date_words = 'Stored' WHERE vno = 12"),
              {QStringLiteral("A     B \rC      D")});
    StudentRecordWindow form;
    EXPECT_EQ(child<QLabel>(&form, "Label1(1)")->text(), QStringLiteral("1"));
    EXPECT_EQ(child<QLineEdit>(&form, "Text1")->text(), QStringLiteral("Ali"));

    auto* picker = child<StudentPicker>(&form, "Combo5");
    picker->setEditText(QStringLiteral("1"));
    // Changing the picker's text loads the student. Text18 shows the stored words "Stored", not
    // words recomputed from a date.
    picker->setEditText(QStringLiteral("12"));
    EXPECT_EQ(child<QLineEdit>(&form, "Text1")->text(), QStringLiteral("Zain"));
    EXPECT_EQ(child<QLineEdit>(&form, "Text18")->text(), QStringLiteral("Stored"));
    child<QLineEdit>(&form, "Text8")->setText(QStringLiteral("600"));
    // The fee is written both to school.tuition_fee and to the session row's TuitionFee.
    press(&form, "Update Records");
    EXPECT_EQ(shown(), QStringList{QStringLiteral("Saved")});
    EXPECT_EQ(value("SELECT tuition_fee || '|' || (SELECT TuitionFee FROM \"2024\" WHERE vno = "
                    "12) FROM school WHERE vno = 12"),
              QStringLiteral("600.0|600.0"));
    // The unedited guardians come back byte for byte.
    EXPECT_EQ(value("SELECT guardians FROM school WHERE vno = 12"),
              QStringLiteral("A     B \rC      D"));

    // A lookup that finds no one clears everything; Update then writes nothing.
    test::messages().clear();
    // An unknown number clears the number label and the fee, and fills the name with "-empty-".
    picker->setEditText(QStringLiteral("99"));
    EXPECT_EQ(child<QLabel>(&form, "Label1(1)")->text(), QString());
    EXPECT_EQ(child<QLineEdit>(&form, "Text8")->text(), QString());
    EXPECT_EQ(child<QLineEdit>(&form, "Text1")->text(), QStringLiteral("-empty-"));
    // Update and Print each refuse with the no-student message, hence two identical texts and no
    // row named "-empty-".
    press(&form, "Update Records");
    press(&form, "Print Form");
    EXPECT_EQ(shown(), QStringList(2, NoStudentLoadedMessage()));
    EXPECT_EQ(value("SELECT count(*) FROM school WHERE name = '-empty-'"), QStringLiteral("0"));
}

// Loading a student fills the digits-only register number box: however he is
// loaded, no note says a key was refused, for none was typed.  A key the
// clerk types there and the box refuses is still answered.
TEST_F(StudentWindowsTest, LoadingAStudentPutsNoNoteAtTheRegisterNumber) {
    addStudent(1, QStringLiteral("Ali"));
    addStudent(12, QStringLiteral("Zain"));
    db().exec(QStringLiteral("UPDATE school SET awrno = 4507 WHERE vno = 12"));
    StudentRecordWindow form;
    test::showActive(&form);
    auto* picker = child<StudentPicker>(&form, "Combo5");
    auto* awrno = child<QLineEdit>(&form, "Text31");
    // The two ways a student gets loaded: typed into the picker and confirmed with Enter, or set
    // from code with setEditText.
    enum class How { TypedThenEnter, SetByCode };
    struct Case {
        const char* vno;
        How how;
        const char* name;
        const char* register_;
    };
    // The order covers every pair of known-to-unknown and unknown-to-known changes, each done both
    // ways.
    const Case cases[] = {
        {"1", How::TypedThenEnter, "Ali", "1"},
        {"12", How::SetByCode, "Zain", "4507"},
        {"99", How::TypedThenEnter, "-empty-", "-empty-"}, // no such student
        {"12", How::TypedThenEnter, "Zain", "4507"},
        {"99", How::SetByCode, "-empty-", "-empty-"},
        {"1", How::SetByCode, "Ali", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vno);
        if (c.how == How::SetByCode) {
            picker->setEditText(QLatin1String(c.vno));
        } else {
            picker->setFocus(Qt::TabFocusReason);
            // Selecting first makes the typed digits replace the previous number.
            picker->lineEdit()->selectAll();
            QTest::keyClicks(picker->lineEdit(), QLatin1String(c.vno));
            QTest::keyClick(picker->lineEdit(), Qt::Key_Return);
        }
        test::settle();
        EXPECT_EQ(child<QLineEdit>(&form, "Text1")->text(), QLatin1String(c.name));
        EXPECT_EQ(awrno->text(), QLatin1String(c.register_));
        // Filling the digits-only box from a loaded record must not raise the refused-key note.
        EXPECT_EQ(BoxNoteText(awrno), QString());
    }

    awrno->setFocus(Qt::TabFocusReason);
    // "7" is accepted and "x" is refused, so the box keeps "7" and shows the digits-only note.
    QTest::keyClicks(awrno, QStringLiteral("7x"));
    test::settle();
    EXPECT_EQ(awrno->text(), QStringLiteral("7"));
    EXPECT_EQ(BoxNoteText(awrno), DigitsOnlyNote());
}

TEST_F(StudentWindowsTest, EditedGuardiansAreSavedWithTheAdmissionsLineEnds) {
    addStudent(12, QStringLiteral("Zain"));
    db().exec(QStringLiteral("UPDATE school SET guardians = ? WHERE vno = 12"),
              {QStringLiteral("A     B \rC      D")});
    StudentRecordWindow form;
    test::showActive(&form);
    child<StudentPicker>(&form, "Combo5")->setEditText(QStringLiteral("12"));
    auto* guardians = child<QPlainTextEdit>(&form, "Text33");
    // The stored \r shows as a line break in the plain-text editor.
    EXPECT_EQ(guardians->toPlainText(), QStringLiteral("A     B \nC      D"));
    // Typed as a user types: a new line at the end and one more guardian.
    guardians->setFocus();
    // Ctrl+End moves the cursor to the very end before the new line is typed.
    QTest::keyClick(guardians, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(guardians, Qt::Key_Return);
    QTest::keyClicks(guardians, QStringLiteral("E"));
    press(&form, "Update Records");
    EXPECT_EQ(shown(), QStringList{QStringLiteral("Saved")});
    // The new line is saved back as \r, matching the separators already stored.
    EXPECT_EQ(value("SELECT guardians FROM school WHERE vno = 12"),
              QStringLiteral("A     B \rC      D\rE"));
}

// The window opens on student 1, so Add Pic applies to Ali and the update stores green. Loading
// student 2 drops that pending choice, so Sara's blue picture survives her update.
TEST_F(StudentWindowsTest, APictureChosenInTheRecordWindowIsSavedAndAnotherLoadDropsIt) {
    addStudent(1, QStringLiteral("Ali"));
    addStudent(2, QStringLiteral("Sara"));
    const QString blue = pictureFile("blue.png", Qt::blue);
    db().exec(QStringLiteral("UPDATE school SET picture = ? WHERE vno = 2"), {bytesOf(blue)});
    StudentRecordWindow form;
    const QString green = pictureFile("green.png", Qt::green);
    test::files().queueChoice(green);
    press(&form, "Add Pic");
    press(&form, "Update Records");
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT picture FROM school WHERE vno = 1")).toByteArray(),
              bytesOf(green));
    child<StudentPicker>(&form, "Combo5")->setEditText(QStringLiteral("2"));
    press(&form, "Update Records");
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT picture FROM school WHERE vno = 2")).toByteArray(),
              bytesOf(blue));
}

TEST_F(StudentWindowsTest, TheDropWindowRefusesWithDuesAndDropsWhenPaid) {
    // Omar is set up with dues of 1000, as Label3 shows; setting AdmPaid to 1000 later clears
    // them.
    addStudent(5, QStringLiteral("Omar"), 1000, 0);
    DropStudentWindow form;
    auto* picker = child<StudentPicker>(&form, "Combo3");
    picker->setEditText(QStringLiteral("5"));
    EXPECT_EQ(child<QLineEdit>(&form, "Text3")->text(), QString()); // typing alone loads nothing
    press(&form, "Search");
    EXPECT_EQ(child<QLabel>(&form, "Label4")->text(), QStringLiteral("Active"));
    EXPECT_EQ(child<QLabel>(&form, "Label3")->text(), QStringLiteral("1000"));
    // Refused with the dues message, and inschool stays 1.
    press(&form, "Drop!");
    EXPECT_EQ(shown(), QStringList{QStringLiteral(
                           "There are dues pending in account of the Student.\r\nPlease clear "
                           "the dues to print SLC.\r\nThank You")});
    EXPECT_EQ(value("SELECT inschool FROM school"), QStringLiteral("1"));

    db().exec(QStringLiteral("UPDATE \"2024\" SET AdmPaid = 1000"));
    // The leaving date written at the drop comes from DTPicker1.
    child<DayPicker>(&form, "DTPicker1")->setDate(QDate(2024, 6, 30));
    press(&form, "Drop!");
    EXPECT_EQ(child<QLabel>(&form, "Label4")->text(), QStringLiteral("Droped"));
    EXPECT_EQ(value("SELECT inschool || '|' || leaving_date FROM school"),
              QStringLiteral("0|2024-06-30"));
    EXPECT_TRUE(child<QPushButton>(&form, "Print SLC")->isEnabled());
    // RE-Admit sets inschool back to 1 in both the school row and the session row, read together
    // as "11".
    press(&form, "RE-Admit");
    EXPECT_EQ(value("SELECT s.inschool || f.inschool FROM school s, \"2024\" f"),
              QStringLiteral("11"));
    EXPECT_EQ(child<QLabel>(&form, "Label4")->text(), QStringLiteral("Active"));
}

TEST_F(StudentWindowsTest, ADueTooLargeToAddUpLeavesTheAmountBlankAndDropRefuses) {
    // Student 6 has only a school row carrying the huge fee.
    addStudent(5, QStringLiteral("Omar"), 1e18, 0); // beyond what an amount can hold
    db().exec(QStringLiteral("INSERT INTO school (vno, name, inschool, admission_fee) "
                             "VALUES (6, 'Zaid', 1, 1e18)")); // no session row
    DropStudentWindow form;
    auto* picker = child<StudentPicker>(&form, "Combo3");
    // Both searches load the number into Text1 but leave the dues label blank, and raise no
    // message.
    for (const char* vno : {"5", "6"}) {
        picker->setEditText(QString::fromLatin1(vno));
        press(&form, "Search");
        EXPECT_EQ(child<QLineEdit>(&form, "Text1")->text(), QString::fromLatin1(vno));
        EXPECT_EQ(child<QLabel>(&form, "Label3")->text(), QString()) << vno;
    }
    EXPECT_TRUE(shown().isEmpty());
    picker->setEditText(QStringLiteral("5"));
    press(&form, "Search");
    // Even with a blank amount, Drop refuses with one message and leaves the student in school.
    press(&form, "Drop!");
    EXPECT_EQ(shown().size(), 1);
    EXPECT_EQ(value("SELECT inschool FROM school WHERE vno = 5"), QStringLiteral("1"));
}

TEST_F(StudentWindowsTest, TheSearchCountsWhatItFoundAndOpensOnlyANumber) {
    addStudent(1, QStringLiteral("Ali O'Brien"));
    addStudent(2, QStringLiteral("Alia"));
    SearchWindow form;
    auto* field = child<QComboBox>(&form, "Combo1");
    // setCurrentIndex doesn't emit activated, so the signal is emitted by hand to run the window's
    // handler. Field 3 clears Check1 and field 0 sets it again.
    field->setCurrentIndex(3);
    Q_EMIT field->activated(3);
    EXPECT_FALSE(child<QCheckBox>(&form, "Check1")->isChecked());
    field->setCurrentIndex(0);
    Q_EMIT field->activated(0);
    EXPECT_TRUE(child<QCheckBox>(&form, "Check1")->isChecked());
    // The apostrophe in the search text matches "Ali O'Brien" only; "Alia" is not counted.
    child<QLineEdit>(&form, "Text1")->setText(QStringLiteral("O'B"));
    press(&form, "Search");
    EXPECT_EQ(child<QLabel>(&form, "Label1")->text(), QStringLiteral("1 Records found."));
    auto* grid = child<QTableWidget>(&form, "DataGrid1");
    // Choosing the name cell shows the name but keeps Open Records disabled; only the number
    // column (0) enables it and sets chosenNumber.
    grid->setCurrentCell(0, 1);
    EXPECT_EQ(child<QLabel>(&form, "Label5")->text(), QStringLiteral("Ali O'Brien"));
    EXPECT_FALSE(child<QPushButton>(&form, "Open Records")->isEnabled());
    grid->setCurrentCell(0, 0);
    EXPECT_EQ(form.chosenNumber(), 1);
    EXPECT_TRUE(child<QPushButton>(&form, "Open Records")->isEnabled());
}

// The date of birth in words shows whole in the admission and record windows
// for every day of the years students are born in, and the search grid's
// columns are as wide as the longest name and address found.
TEST_F(StudentWindowsTest, LongWordsShowWholeInTheStudentWindows) {
    // Steps the birth date through each day from 1990 to 2030 and collects each wording wider than
    // the box's text room. mid(0, 3) keeps a failure report to three examples; cutControls then
    // checks every other control.
    const auto wordsShowWhole = [](QWidget* form) {
        form->show();
        auto* birthDate = child<DayPicker>(form, "DTPicker2");
        auto* words = child<QLineEdit>(form, "Text18");
        QStringList cut;
        for (QDate date(1990, 1, 1); date.year() <= 2030; date = date.addDays(1)) {
            birthDate->setDate(date);
            if (words->fontMetrics().horizontalAdvance(words->text()) > test::textRoom(words))
                cut << words->text();
        }
        EXPECT_EQ(cut.mid(0, 3), QStringList());
        EXPECT_EQ(test::cutControls(form), QStringList());
    };
    {
        AdmissionWindow admission;
        wordsShowWhole(&admission);
    }
    {
        StudentRecordWindow record;
        wordsShowWhole(&record);
    }

    addStudent(1, QStringLiteral("Muhammad Bilal Ahmed Siddiqui Qureshi"));
    addStudent(2, QStringLiteral("Ayesha"));
    db().exec(QStringLiteral("UPDATE school SET location = 'House 118-B, Street 17, Canal View "
                             "Housing Scheme, Near Jamia Masjid, Lahore' WHERE vno = 1"));
    db().exec(QStringLiteral("UPDATE school SET location = 'House 4' WHERE vno = 2"));
    SearchWindow search;
    // A fixed window size, so the column widths are measured against a known space.
    search.resize(900, 600);
    search.show();
    auto* field = child<QComboBox>(&search, "Combo1");
    // Field 2 finds both students by the word in their location, so the grid holds the long and
    // the short values.
    field->setCurrentIndex(2);
    Q_EMIT field->activated(2);
    child<QLineEdit>(&search, "Text1")->setText(QStringLiteral("House"));
    press(&search, "Search");
    EXPECT_EQ(child<QTableWidget>(&search, "DataGrid1")->rowCount(), 2);
    EXPECT_EQ(test::cutControls(&search), QStringList());
}

// The windows are reloaded after a new session, a new class and a renamed student appear, while
// Text1 keeps its typed text.
TEST_F(StudentWindowsTest, ANewSessionOrRestoreReloadsListsAndStudentsButKeepsWhatWasTyped) {
    addStudent(3, QStringLiteral("Ali"));
    AdmissionWindow admission;
    StudentRecordWindow record;
    DropStudentWindow drop;
    child<StudentPicker>(&drop, "Combo3")->setEditText(QStringLiteral("3"));
    press(&drop, "Search");
    child<QLineEdit>(&admission, "Text1")->setText(QStringLiteral("TYPED"));

    // The database under the windows changed: a class, a name and a new session.
    SelectInto(db(), QStringLiteral("2025"), QStringLiteral("SesData"));
    db().exec(QStringLiteral("INSERT INTO lClass (lLevel) VALUES ('Nursery');"
                             "INSERT INTO \"2025\" (vno, inschool) VALUES (3, 1);"
                             "UPDATE school SET name = 'Ali Raza';"
                             "INSERT INTO school (vno) VALUES (40)"));
    // The current session is switched before reloadData, so the windows read "2025".
    Shared().CurrentSession = QStringLiteral("2025");
    for (DataReloadable* window :
         std::initializer_list<DataReloadable*>{&admission, &record, &drop})
        window->reloadData();

    EXPECT_EQ(child<QLineEdit>(&admission, "Text1")->text(), QStringLiteral("TYPED"));
    // 41 is one past the newly inserted number 40.
    EXPECT_EQ(child<QLabel>(&admission, "Label1(1)")->text(), QStringLiteral("41"));
    EXPECT_EQ(child<QComboBox>(&admission, "Combo3")->itemText(0), QStringLiteral("Nursery"));
    EXPECT_EQ(child<QLineEdit>(&record, "Text1")->text(), QStringLiteral("Ali Raza"));
    EXPECT_EQ(child<QLineEdit>(&drop, "Text3")->text(), QStringLiteral("Ali Raza"));
    // "Active" comes from the new session's row, which has inschool 1.
    EXPECT_EQ(child<QLabel>(&drop, "Label4")->text(), QStringLiteral("Active"));
}

// Only the admission and record windows pick up "Reg No" changed in basic. The drop, certificate
// and ID card windows keep "Roll No", read when the shared values were loaded.
TEST_F(StudentWindowsTest, OnlyTheAdmissionAndRecordWindowsReadTheNumberWordAfresh) {
    addStudent(25, QStringLiteral("Ali"));
    // Changed in the settings row since the shared values were loaded.
    db().exec(QStringLiteral("UPDATE basic SET RollNoLabel = 'Reg No'"));
    const auto buddyCaption = [](QWidget* form, const char* boxName) {
        for (QLabel* label : form->findChildren<QLabel*>())
            if (label->buddy() && label->buddy()->objectName() == QLatin1String(boxName))
                return label->text();
        return QStringLiteral("<none>");
    };
    AdmissionWindow admission;
    StudentRecordWindow record;
    EXPECT_EQ(child<QLabel>(&admission, "Label1")->text(), QStringLiteral("Reg No:"));
    EXPECT_EQ(child<QLabel>(&record, "Label1")->text(), QStringLiteral("Reg No:"));

    DropStudentWindow drop;
    EXPECT_EQ(buddyCaption(&drop, "Text1"), QStringLiteral("Roll No"));
    CertificateWindow certificate(CertificateKind::Character);
    EXPECT_EQ(buddyCaption(&certificate, "Text1"), QStringLiteral("Roll No"));
    EXPECT_EQ(buddyCaption(&certificate, "Combo3"), QStringLiteral("Roll No"));
    StudentIdCardWindow card;
    EXPECT_EQ(buddyCaption(&card, "Combo1"), QStringLiteral("Roll No"));
    child<StudentPicker>(&card, "Combo1")->setEditText(QStringLiteral("25"));
    // The card's template in the program folder, as a start writes it.
    QFile idCards(ProgramFolder::file(QStringLiteral("stud_ID.rpt")));
    ASSERT_TRUE(idCards.open(QIODevice::WriteOnly));
    idCards.write(db().scalar(QStringLiteral("SELECT report_file FROM rpt WHERE file_name = "
                                             "'stud_ID.rpt' AND \"default\" = 1"))
                      .toByteArray());
    idCards.close();
    press(&card, "Print");
    // Both the heading and the caption use "Roll No", not the "Reg No" now in basic.
    EXPECT_EQ(PrintLog::last().heading, QStringLiteral("ID Card for Roll No 25"));
    EXPECT_EQ(PrintLog::last().caption, QStringLiteral("ID Card for Roll No 25"));
}

TEST_F(StudentWindowsTest, CertificateWindowsHoldTheStudentAndChoicesOnOneGreenPanel) {
    // The second field tells whether the kind has a picture box (Image2); Character is the only
    // kind without one.
    const std::pair<CertificateKind, bool> cases[] = {
        {CertificateKind::Academic, true},   {CertificateKind::General, true},
        {CertificateKind::Sports, true},     {CertificateKind::Birth, true},
        {CertificateKind::Character, false}, // the one without pictures
    };
    for (const auto& [kind, pictures] : cases) {
        CertificateWindow form(kind);
        SCOPED_TRACE(form.objectName().toStdString());
        // Frame5 fills its background, holds the student frame (Frame2) and the choices frame
        // (Frame4), and gives every label on it the same text colour.
        auto* panel = child<QWidget>(&form, "Frame5");
        EXPECT_EQ(panel->palette().color(QPalette::Window), QColor(192, 255, 192));
        EXPECT_TRUE(panel->autoFillBackground());
        EXPECT_EQ(child<QWidget>(&form, "Frame2")->parentWidget(), panel); // the student
        EXPECT_EQ(child<QWidget>(&form, "Frame4")->parentWidget(), panel); // the choices
        EXPECT_EQ(child<QWidget>(&form, "Frame3")->palette().color(QPalette::Window),
                  QColor(255, 192, 192));
        const QList<QLabel*> labels = panel->findChildren<QLabel*>();
        EXPECT_FALSE(labels.isEmpty());
        for (const QLabel* label : labels)
            EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(0, 0, 128))
                << label->text().toStdString();
        EXPECT_EQ(child<QLineEdit>(&form, "Text3")->palette().color(QPalette::Text),
                  QColor(0, 128, 0));
        EXPECT_EQ(form.findChild<QWidget*>(QStringLiteral("Image2")) != nullptr, pictures);
    }
}

// CertificateTextReady gets the kind, two parts and the composed text. Academic needs its second
// part ("X"), and Sports needs its second part ("Hockey"). General needs at least four characters
// ("abc" fails, "abcd" passes). Birth is ready with only the first part, and Character is not
// ready when all three are empty.
TEST(CertificateText, EachWindowHasItsMinimum) {
    const QString position = QStringLiteral("For Securing 1st Position");
    EXPECT_FALSE(CertificateTextReady(CertificateKind::Academic, position, {}, position + " in "));
    EXPECT_TRUE(CertificateTextReady(CertificateKind::Academic, position, "X", position + " in X"));
    EXPECT_FALSE(CertificateTextReady(CertificateKind::General, {}, {}, "abc"));
    EXPECT_TRUE(CertificateTextReady(CertificateKind::General, {}, {}, "abcd"));
    EXPECT_TRUE(CertificateTextReady(CertificateKind::Sports, "Participant", "Hockey",
                                     "Participant in Hockey"));
    EXPECT_FALSE(
        CertificateTextReady(CertificateKind::Sports, "Participant", {}, "Participant in "));
    EXPECT_FALSE(CertificateTextReady(CertificateKind::Character, {}, {}, {}));
    EXPECT_TRUE(CertificateTextReady(CertificateKind::Birth, "Bad", {}, "Bad"));
}

} // namespace
} // namespace qm
