/*
 * Tests the staff windows (teachers, other staff, drivers, routes, certificates, tasks) by driving
 * their named child controls and then checking three things: what the window shows, what messages
 * the scripted services recorded, and what rows the shared database holds. Each test opens windows
 * through the fixture, which keeps at most one form open. It deletes the previous form before
 * making the next one and deletes the last one on teardown. Controls are reached by object name,
 * and combo picks are made to look like user activations. The two test pictures differ in colour
 * and size, so their bytes are always distinct.
 */
#include "staff/StaffWindows.h"

#include "ScriptedServices.h"
#include "TempProgramFolder.h"
#include "TestFiles.h"
#include "UiTestUtil.h"
#include "core/CaptureHandOver.h"
#include "core/SharedValues.h"
#include "db/Connection.h"
#include "db/Database.h"
#include "staff/CertificateWindows.h"
#include "staff/TaskWindows.h"
#include "staff/TeacherWindows.h"
#include "staff/TransportWindows.h"
#include "ui/FormKeyboard.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

namespace qm {
namespace {

class StaffWindowsTest : public ::testing::Test {
protected:
    // Recorded message texts and queued file choices are cleared so that nothing from an earlier
    // test reaches this one.
    StaffWindowsTest() {
        test::messages().clear();
        test::files().clear();
    }
    // form is a QPointer: if the window already closed itself under WA_DeleteOnClose, data() is
    // null and the delete does nothing.
    ~StaffWindowsTest() override { delete form.data(); }

    // Deleting the previous form first makes child() search only the newest window.
    // WA_DeleteOnClose lets a window that closes itself disappear, which form then reports as
    // null.
    template <class Form, class... Args> Form* open(Args... args) {
        delete form.data();
        auto* made = new Form(args...);
        made->setAttribute(Qt::WA_DeleteOnClose);
        made->show();
        form = made;
        return made;
    }
    // A missing control is recorded as a non-fatal failure naming it, but null is still returned,
    // so callers that use the result at once will crash on it.
    template <class T> T* child(const char* name) {
        T* found = form->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    void press(const char* caption) { child<QPushButton>(caption)->click(); }
    // setCurrentIndex alone does not emit activated, which Qt emits only for user picks, so the
    // signal is emitted here to run the window's handler as a real choice would.
    void choose(const char* combo, int index) {
        auto* box = child<QComboBox>(combo);
        box->setCurrentIndex(index);
        Q_EMIT box->activated(index);
    }
    static Connection& db() { return DbConnection(); }
    // Reads the first column of the first result row as raw bytes, for comparing stored pictures.
    static QByteArray stored(const QString& sql) { return db().scalar(sql).toByteArray(); }
    // Writes the bytes into the temporary program folder and returns the path, ready to be queued
    // as the next file choice.
    QString file(const char* name, const QByteArray& bytes) {
        const QString path = folder.file(QString::fromLatin1(name));
        test::writeFile(path, bytes);
        return path;
    }

    test::TempProgramFolder folder;
    QPointer<QWidget> form;
    // 4x6 red against 6x4 blue.
    const QByteArray red = test::pngBytes(Qt::red, QSize(4, 6));
    const QByteArray blue = test::pngBytes(Qt::blue, QSize(6, 4));
};

TEST_F(StaffWindowsTest, ANewTeacherStoresThePictureItShows) {
    auto* window = open<NewTeacherWindow>();
    // Before any picture is chosen, the window already holds non-empty bytes, the picture it shows
    // for a missing one.
    const QByteArray missing = window->fields().picture->bytes();
    EXPECT_FALSE(missing.isEmpty());

    test::files().queueChoice(file("red.png", red));
    press("Add Pic");
    EXPECT_EQ(window->fields().picture->bytes(), red);

    press("Save");
    EXPECT_EQ(stored(QStringLiteral("SELECT picture FROM teacher")), red);
}

TEST_F(StaffWindowsTest, TheCameraPictureGoesToTheWindowOfTheCaptureTarget) {
    auto* teacher = open<NewTeacherWindow>();
    // Made outside open() so that opening it does not delete the teacher window; both must be
    // registered as capture receivers at once.
    auto* staff = new NewStaffWindow;
    staff->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<QWidget> staffForm = staff;

    RequestCapture(CaptureNewTeacher);
    // Pins the stored target value of CaptureNewTeacher to 3.
    EXPECT_EQ(Shared().CaptureTarget, 3);
    // Each capture reaches only the window of the latest request: red goes to the teacher window,
    // then blue to the staff window.
    ASSERT_TRUE(ShowCapturedPicture(red));
    RequestCapture(CaptureNewStaff);
    ASSERT_TRUE(ShowCapturedPicture(blue));
    EXPECT_EQ(teacher->fields().picture->bytes(), red);
    EXPECT_EQ(staff->fields().picture->bytes(), blue);

    staff->SaveStaff();
    EXPECT_EQ(stored(QStringLiteral("SELECT picture FROM nteach")), blue);
    // Saving closes the staff window; under WA_DeleteOnClose it may already be deleted, or it is
    // at least hidden.
    EXPECT_TRUE(staffForm.isNull() || !staffForm->isVisible());
    // Deleting it if it still exists ends its registration, which the next check depends on.
    delete staffForm.data();
    // No window of that target is open: the picture is not taken.
    EXPECT_FALSE(ShowCapturedPicture(red));
    teacher->SaveTeacher();
    EXPECT_EQ(stored(QStringLiteral("SELECT picture FROM teacher")), red);
}

TEST_F(StaffWindowsTest, AFailedSaveKeepsTheWindowAndWritesNothing) {
    // The trigger aborts every insert into teacher, so Save must fail inside the database.
    db().exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON teacher BEGIN SELECT "
                             "RAISE(ABORT, 'refused'); END"));
    auto* window = open<NewTeacherWindow>();
    window->fields().name->setText(QStringLiteral("Sara"));
    press("Save");
    // Exactly one message is expected, it must not expose SQL text, and it must not be the success
    // message.
    ASSERT_EQ(test::messages().texts().size(), 1);
    EXPECT_FALSE(test::holdsSql(test::messages().texts().first()));
    EXPECT_NE(test::messages().texts().first(), QStringLiteral("Teacher Added to Database."));
    ASSERT_FALSE(form.isNull());
    EXPECT_EQ(window->fields().name->text(), QStringLiteral("Sara"));
    // The window still proposes account 9, and Accounts still holds its 8 rows, so the account
    // insert was not kept after the teacher insert failed.
    EXPECT_EQ(window->fields().account->text(), QStringLiteral("9"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM Accounts")).toInt(), 8);
}

TEST_F(StaffWindowsTest, TheRecordWindowsKeepTheLoadedPictureAndTakeTheirOwnCaptures) {
    // The record is stored with the red picture, so the window must load it and keep it when
    // nothing new is captured.
    db().exec(QStringLiteral("INSERT INTO teacher (id, name, status, account, picture) VALUES "
                             "(1, 'Sara', 1, 9, ?)"),
              {red});
    auto* teacher = open<TeacherRecordWindow>();
    choose("Combo1", 0);
    ASSERT_EQ(teacher->loadedId(), 1);
    EXPECT_EQ(teacher->fields().picture->bytes(), red);
    // A capture for the staff record window does not reach this one.
    RequestCapture(CaptureStaffRecord);
    EXPECT_FALSE(ShowCapturedPicture(blue));
    press("Update");
    EXPECT_EQ(stored(QStringLiteral("SELECT picture FROM teacher")), red);
    // Only after a request for this window's own target does a capture replace the loaded picture.
    RequestCapture(CaptureTeacherRecord);
    ASSERT_TRUE(ShowCapturedPicture(blue));
    press("Update");
    EXPECT_EQ(stored(QStringLiteral("SELECT picture FROM teacher")), blue);
    EXPECT_EQ(test::messages().texts(), QStringList({QStringLiteral("Teacher Data Updated."),
                                                     QStringLiteral("Teacher Data Updated.")}));
}

TEST_F(StaffWindowsTest, AnUpdateKeepsANullAccountNumberAndRemarkAsLoaded) {
    db().exec(QStringLiteral("INSERT INTO teacher (id, name, status, account, remarks) VALUES "
                             "(1, 'Sara', 1, NULL, NULL), (2, 'Omar', 1, 12, 'Punctual')"));
    const struct {
        int entry;
        const char* remark; // typed into the box; null: left as loaded
        const char* stored; // account and remark afterwards
    } cases[] = {
        {0, nullptr, "<null>|<null>"},
        {0, "Late", "<null>|Late"},
        {1, nullptr, "12|Punctual"},
        {1, "", "12|"},
    };
    // Each case resets the remarks before opening a fresh window, because the previous case's
    // update changed them.
    for (const auto& c : cases) {
        db().exec(QStringLiteral("UPDATE teacher SET remarks = NULL WHERE id = 1"));
        db().exec(QStringLiteral("UPDATE teacher SET remarks = 'Punctual' WHERE id = 2"));
        auto* window = open<TeacherRecordWindow>();
        choose("Combo1", c.entry);
        ASSERT_EQ(window->loadedId(), c.entry + 1);
        // A null remark means the box is left untouched; the account box is never typed into in
        // any case.
        if (c.remark)
            window->fields().remarks->setPlainText(QString::fromLatin1(c.remark));
        press("Update");
        // ifnull prints NULL as <null>, so a NULL kept as loaded is told apart from empty text.
        // The case {1, ""} shows that an emptied box is stored as empty text, not NULL.
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT ifnull(account, '<null>') || '|' || "
                                             "ifnull(remarks, '<null>') FROM teacher WHERE id = ?"),
                              {c.entry + 1})
                      .toString(),
                  QLatin1String(c.stored))
            << c.entry << " " << (c.remark ? c.remark : "(untouched)");
    }
    // One success message for each of the four cases.
    EXPECT_EQ(test::messages().texts(), QStringList(4, QStringLiteral("Teacher Data Updated.")));
}

// The degree check boxes paint light red as their frame does, not in the
// desktop style's button grey, in both teacher windows.
TEST_F(StaffWindowsTest, TheDegreeCheckBoxesPaintLightRed) {
    // The exact colour (255, 192, 192) is compared; a close shade does not count.
    const QColor lightRed(255, 192, 192);
    const auto check = [&](const TeacherFields& fields) {
        for (QCheckBox* degree : fields.degrees) {
            SCOPED_TRACE(degree->text().toStdString());
            // The widget is grabbed as it paints itself, then each pixel matching the colour is
            // counted.
            const QImage image = degree->grab().toImage();
            int red = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x)
                    red += image.pixelColor(x, y) == lightRed ? 1 : 0;
            }
            // More than half of the area must be light red, e.g. a 100x20 grab needs over 1000
            // such pixels; integer division rounds the half down.
            EXPECT_GT(red, image.width() * image.height() / 2);
            // A pixel two columns in from the right edge at mid-height must also be light red,
            // past where the box and its text are drawn.
            EXPECT_EQ(image.pixelColor(image.width() - 2, image.height() / 2), lightRed);
        }
    };
    check(open<NewTeacherWindow>()->fields());
    check(open<TeacherRecordWindow>()->fields());
}

TEST_F(StaffWindowsTest, AStoredAmountNoBoxCanHoldIsReportedAndLoadsNothing) {
    // 1e300 is too large for any amount box, so loading this record must fail.
    db().exec(QStringLiteral("INSERT INTO teacher (id, name, status, base_salary) VALUES (1, "
                             "'Sara', 1, 1e300)"));
    auto* window = open<TeacherRecordWindow>();
    choose("Combo1", 0);
    // The refusal leaves nothing loaded: no id, an empty name box, and one message without SQL.
    EXPECT_FALSE(window->loadedId().has_value());
    ASSERT_EQ(test::messages().texts().size(), 1);
    EXPECT_FALSE(test::holdsSql(test::messages().texts().first()));
    EXPECT_TRUE(window->fields().name->text().isEmpty());
}

// Shown as the missing picture, a record stored without one keeps none until
// a picture is chosen.
TEST_F(StaffWindowsTest, AStaffRecordWithoutAPictureKeepsNoneUntilOneIsChosen) {
    db().exec(QStringLiteral("INSERT INTO nteach (id, name, status, monthly_salary, "
                             "transport_charges, Account) VALUES (4, 'Noor', 1, '1', '0', 9)"));
    auto* window = open<StaffRecordWindow>();
    choose("cboIds", 0);
    ASSERT_EQ(window->loadedId(), 4);
    // The window shows the missing-picture bytes even though the record stored none.
    EXPECT_FALSE(window->fields().picture->bytes().isEmpty());
    press("Update");
    // Updating must keep NULL rather than storing the placeholder bytes that are shown.
    EXPECT_TRUE(db().scalar(QStringLiteral("SELECT picture FROM nteach")).isNull());
    test::files().queueChoice(file("red.png", red));
    press("Add Pic");
    press("Update");
    EXPECT_EQ(stored(QStringLiteral("SELECT picture FROM nteach")), red);
}

TEST_F(StaffWindowsTest, TheSecondOfTwoDriversOfOneNameIsLoadedByItsEntry) {
    // Two drivers share the name Asif and differ only by NIC number and account.
    db().exec(QStringLiteral("INSERT INTO trn_data (transport_code, Driver_name, nic_number, "
                             "licence_number, address, mobile, account_no) VALUES ('0', 'Asif', "
                             "'n1', 'l', 'a', 'm', 9), ('0', 'Asif', 'n2', 'l', 'a', 'm', 10)"));
    open<ModifyDriverWindow>();
    // Entry 1 must load the second row, so rows are found by their place in the list and not by
    // name.
    choose("cboDriver", 1);
    EXPECT_EQ(child<QLineEdit>("txtNic")->text(), QStringLiteral("n2"));
    child<QLineEdit>("txtNic")->setText(QStringLiteral("n2b"));
    press("Update");
    // Only the chosen row's NIC changes; n1 is untouched.
    EXPECT_EQ(
        db().scalar(QStringLiteral("SELECT group_concat(nic_number) FROM trn_data")).toString(),
        QStringLiteral("n1,n2b"));
}

// Saved, the cost and hiring date shown are the stored ones: changed back
// and saved again, they are written back.
TEST_F(StaffWindowsTest, ARouteSavedTwiceWritesTheDriversCostAndDateChangedBack) {
    // Route T-1 is served by Zafar at 5000 from 2023-03-01; the window must show these values once
    // the route is picked.
    db().exec(QStringLiteral("INSERT INTO T_Code (transport_code, route_name) VALUES ('T-1', "
                             "'North')"));
    db().exec(QStringLiteral("INSERT INTO trn_data (transport_code, Driver_name, nic_number, "
                             "licence_number, address, mobile, monthly_cost, account_no, "
                             "hiring_date) VALUES ('T-1', 'Zafar', 'n', 'l', 'a', 'm', 5000, 11, "
                             "'2023-03-01')"));
    open<ModifyRouteWindow>();
    choose("cboRoute", 0);
    auto* cost = child<QLineEdit>("txtCost");
    auto* hiring = child<QDateEdit>("dtHiring");
    ASSERT_EQ(cost->text(), QStringLiteral("5000"));
    const auto stored = [] {
        return db()
            .scalar(QStringLiteral("SELECT CAST(monthly_cost AS INTEGER) || ' ' || hiring_date "
                                   "FROM trn_data"))
            .toString();
    };
    const struct {
        const char* cost;
        QDate hiring;
        const char* stored;
    } saves[] = {{"6000", QDate(2024, 5, 6), "6000 2024-05-06"},
                 {"5000", QDate(2023, 3, 1), "5000 2023-03-01"}};
    for (const auto& s : saves) {
        SCOPED_TRACE(s.cost);
        cost->setText(QLatin1String(s.cost));
        hiring->setDate(s.hiring);
        press("Save");
        EXPECT_EQ(stored(), QString::fromLatin1(s.stored));
    }
    // Neither save shows any message.
    EXPECT_TRUE(test::messages().texts().isEmpty());
}

TEST_F(StaffWindowsTest, TheDriverWindowsTabInReadingOrderOverFiveRowsOfFields) {
    struct Case {
        bool modify;
        // The last name equals the first, which proves the Tab cycle closes. txtAccount is absent
        // from the list, so Tab skips the account box.
        QStringList order; // from the control it opens on, once round
    };
    const Case cases[] = {
        {false,
         {"txtName", "txtNic", "txtLicence", "txtMobile", "txtAddress", "dtHiring", "txtComments",
          "Save", "Cancel", "txtName"}},
        {true,
         {"cboDriver", "txtName", "txtNic", "txtLicence", "txtMobile", "txtAddress", "dtHiring",
          "txtComments", "Update", "Cancel", "cboDriver"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.modify ? "ModDriver" : "NewDriver");
        QWidget* window = c.modify ? static_cast<QWidget*>(open<ModifyDriverWindow>())
                                   : static_cast<QWidget*>(open<NewDriverWindow>());
        // Conventions are applied and the window shown active before focus goes to the opening
        // box, since the tab order is traced from there.
        FollowKeyboardConventions(window);
        test::showActive(window);
        FocusOpeningBox(window);
        // Walks up to the nearest named ancestor, so inner parts of composite controls are
        // reported under the control's name.
        const auto control = [](QWidget* focus) {
            // A date box's and a list's focus may sit in its inner line edit.
            while (focus && focus->objectName().isEmpty())
                focus = focus->parentWidget();
            return focus ? focus->objectName() : QString();
        };
        QStringList visited{control(QApplication::focusWidget())};
        // One Tab for each entry still missing, so the number of presses follows the expected
        // list.
        while (visited.size() < c.order.size()) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited << control(QApplication::focusWidget());
        }
        EXPECT_EQ(visited, c.order);

        // Rows of two: each pair starts at one height, the left one first.
        const auto at = [this](const char* name) { return child<QWidget>(name)->geometry(); };
        const std::pair<const char*, const char*> pairs[] = {
            {"txtAccount", "txtName"}, {"txtNic", "txtLicence"}, {"txtMobile", "txtAddress"}};
        // Starting at -1 lets the first row pass; each later row must sit lower than the one
        // before.
        int lastTop = -1;
        for (const auto& [left, right] : pairs) {
            EXPECT_EQ(at(left).top(), at(right).top()) << left;
            EXPECT_LT(at(left).right(), at(right).left()) << left;
            EXPECT_GT(at(left).top(), lastTop) << left;
            lastTop = at(left).top();
        }
        // The address box spans about two rows, with 2 pixels of slack, e.g. a 20-pixel mobile box
        // needs an address box of at least 38.
        EXPECT_GE(at("txtAddress").height(), 2 * at("txtMobile").height() - 2);
        EXPECT_GT(at("dtHiring").top(), at("txtAddress").bottom());
        EXPECT_GT(at("txtComments").top(), at("dtHiring").bottom());
        // The comments box spans both columns, from the left edge of the account box to the right
        // edge of the name box, and stays inside its parent.
        EXPECT_EQ(at("txtComments").left(), at("txtAccount").left());
        EXPECT_EQ(at("txtComments").right(), at("txtName").right());
        EXPECT_LE(at("txtComments").bottom(),
                  child<QWidget>("txtComments")->parentWidget()->height());
    }
}

// By keys alone: a required box emptied, Save pressed from the keyboard, and
// "Data Missing" puts the cursor in the first empty box, not on Save.
TEST_F(StaffWindowsTest, ADriverRefusedForAnEmptyBoxGetsTheCursorInIt) {
    // The tab order from the opening box; place 7 is Save.
    const char* const order[] = {"txtName",    "txtNic",   "txtLicence",  "txtMobile",
                                 "txtAddress", "dtHiring", "txtComments", "Save"};
    const struct {
        std::vector<int> emptied; // places in the order above
        const char* cursor;
    } cases[] = {{{1}, "txtNic"}, {{4}, "txtAddress"}, {{3, 0}, "txtName"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cursor);
        test::messages().clear();
        QWidget* window = open<NewDriverWindow>();
        FollowKeyboardConventions(window);
        test::showActive(window);
        FocusOpeningBox(window);
        // at is the current place in order and only grows.
        int at = 0;
        const auto tabTo = [&](int place) {
            for (; at < place; ++at)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        };
        std::vector<int> emptied = c.emptied;
        std::sort(emptied.begin(), emptied.end());
        for (int place : emptied) {
            tabTo(place);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
        }
        tabTo(7);
        ASSERT_EQ(QApplication::focusWidget(), child<QPushButton>(order[7]));
        // While shown, a message takes the focus as a real message box would, so the check below
        // sees whether focus returns to the empty box rather than to Save.
        test::messages().setTakesFocus(true);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        test::messages().setTakesFocus(false);
        EXPECT_EQ(test::messages().texts(),
                  QStringList{QStringLiteral("Data Missing. Please Fill ALL Fields.")});
        // Waits for the window to become active again and lets pending events run before reading
        // the focus.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        test::settle();
        EXPECT_EQ(QApplication::focusWidget(), child<QWidget>(c.cursor));
        // No driver row is written when the save is refused.
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM trn_data")).toInt(), 0);
    }
}

// The remarks box stands below the frame of Save and Cancel; it is read with
// the other boxes, and the buttons that act on them all come after it.
TEST_F(StaffWindowsTest, NewTeacherTabsToTheRemarksBeforeSaveAndCancel) {
    QWidget* window = open<NewTeacherWindow>();
    FollowKeyboardConventions(window);
    test::showActive(window);
    // Tabbing starts from the last degree check box.
    child<QCheckBox>("Check10")->setFocus(Qt::TabFocusReason); // the last degree
    const auto focus = [] {
        QWidget* now = QApplication::focusWidget();
        auto* button = qobject_cast<QPushButton*>(now);
        // Buttons are reported by caption and other widgets by object name.
        return button ? button->text() : now->objectName();
    };
    QStringList visited;
    for (int step = 0; step < 3; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << focus();
    }
    EXPECT_EQ(visited, (QStringList{"Text10", "Save", "Cancel"}));
    // Two Backtabs from Cancel must land on the remarks box, so the order also holds backwards.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(focus(), QStringLiteral("Text10"));
}

TEST_F(StaffWindowsTest, ACertificateOfATypedListedNameSelectsItsId) {
    // Three teachers are named Huma; id 6 has status 0.
    db().exec(QStringLiteral("INSERT INTO teacher (id, name, status) VALUES (5, 'Huma', 1), "
                             "(6, 'Huma', 0), (7, 'Huma', 1)"));
    auto* window = open<TeacherCertificateWindow>(true);
    child<QComboBox>("Combo1")->setEditText(QStringLiteral("Huma"));
    // Typing the name selects the first listed id, 5.
    EXPECT_EQ(window->selection(), QStringLiteral("{teacher.id} = 5"));
    choose("Combo1", 1);
    // Entry 1 is id 7, so the inactive id 6 is not in the list.
    EXPECT_EQ(window->selection(), QStringLiteral("{teacher.id} = 7"));
    // A name matching no listed entry exactly, here differing in case, falls back to a selection
    // by name and active status.
    child<QComboBox>("Combo1")->setEditText(QStringLiteral("huma"));
    EXPECT_EQ(window->selection(),
              QStringLiteral("{teacher.name} = 'huma' and {teacher.status} = true"));
}

TEST_F(StaffWindowsTest, TheTaskAndStockWindowsDoNothing) {
    open<NewTaskWindow>();
    press("Save");
    press("Cancel");
    // Neither button closes the task window.
    EXPECT_FALSE(form.isNull());
    open<ModifyTaskWindow>();
    press("Save");
    press("Cancel");
    press("ShowById");
    EXPECT_FALSE(form.isNull());
    open<ModifyStockWindow>();
    // Opening these windows and pressing their buttons shows no message.
    EXPECT_TRUE(test::messages().texts().isEmpty());
}

} // namespace
} // namespace qm
