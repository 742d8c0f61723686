/*
 * Drives OneTimeFeeWindow, FeeCollectionWindow and AccountCorrectionWindow against session 2025 in
 * a temporary program folder. The fixture sets the date and the current session, both shared state
 * that its destructor resets. It stores student 12 on roll with April's 1000 tuition, 200 paid and
 * 50 hostel, 15 on roll owing nothing and 20 off roll. Tests load students through the picker and
 * move focus between grid boxes to run the leaving check. They press save and read back the
 * messages and the Ledger, transactions, school and receipt tables.
 */
#include "ScriptedServices.h"
#include "TempProgramFolder.h"
#include "UiTestUtil.h"
#include "core/Clock.h"
#include "core/SharedValues.h"
#include "db/Connection.h"
#include "db/Database.h"
#include "db/TableCopy.h"
#include "dues/DuesTable.h"
#include "fees/AccountCorrectionWindow.h"
#include "fees/FeeCollectionWindow.h"
#include "fees/MonthGrid.h"
#include "fees/OneTimeFeeWindow.h"
#include "ui/StudentPicker.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>
#include <memory>

namespace qm {
namespace {

class FeeWindowsTest : public ::testing::Test {
protected:
    FeeWindowsTest() {
        test::messages().clear();
        Clock::setToday(QDate(2025, 6, 14));
        SelectInto(db(), QStringLiteral("2025"), QStringLiteral("SesData"));
        Shared().CurrentSession = QStringLiteral("2025");
        db().exec(QStringLiteral(
            "INSERT INTO school (vno, name, account_no, inschool, security_deposit) VALUES "
            "(12, 'NN', 40, 1, 100), (15, 'Other', 41, 1, 0), (20, 'Gone', 42, 0, 0);"
            "INSERT INTO \"2025\" (vno, inschool, April, AprPaid, HApr) VALUES "
            "(12, 1, 1000, 200, 50), (15, 1, 0, 0, 0), (20, 0, 0, 0, 0)"));
    }
    // Clock and Shared() outlive the test, so the date and session are reset here; otherwise the
    // next test would start in 2025.
    ~FeeWindowsTest() override {
        Clock::setToday(QDate());
        Shared().CurrentSession.clear();
    }
    static Connection& db() { return DbConnection(); }
    // Finds a child by object name and records a failure naming it when there is none; the result
    // is then null.
    template <class T> static T* child(QWidget* form, const char* name) {
        T* found = form->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    static QString text(QWidget* form, const char* name) {
        return child<QLineEdit>(form, name)->text();
    }

    test::TempProgramFolder folder;
};

TEST_F(FeeWindowsTest, APickerTextSetByCodeLoadsInEveryFeeWindow) {
    // Setting the picker's text from code, with no typing, is enough to load the student.
    OneTimeFeeWindow oneTime;
    oneTime.findChild<StudentPicker*>()->setEditText(QStringLiteral("15"));
    EXPECT_EQ(text(&oneTime, "Text3"), QStringLiteral("Other"));
    // FeeCollectionWindow loads the first student on roll, 12, as soon as it is made.
    FeeCollectionWindow monthly;
    EXPECT_EQ(text(&monthly, "Text2"), QStringLiteral("NN")) << "the first on roll";
    monthly.findChild<StudentPicker*>()->setEditText(QStringLiteral("15"));
    EXPECT_EQ(text(&monthly, "Text2"), QStringLiteral("Other"));
}

TEST_F(FeeWindowsTest, LeavingAPaidBoxForAnotherBoxOfTheWindowChecksIt) {
    QWidget outside;
    // A second top-level window, used below to take the focus away from the form.
    outside.resize(100, 100);
    FeeCollectionWindow form;
    form.resize(1200, 800);
    test::showActive(&form);
    MonthGrid* grid = form.grid();
    QLineEdit* april = grid->box(GridRow::TuitionPaid, 0);
    april->setFocus();
    // April's fee is 1000, so 1200 paid fails the check once the focus moves to May's paid box.
    april->setText(QStringLiteral("1200"));
    grid->box(GridRow::TuitionPaid, 1)->setFocus();
    EXPECT_EQ(test::messages().texts(),
              (QStringList{"Paid Tuition Fee cannot be Greater then Tuition Fee."}));
    EXPECT_TRUE(april->hasFocus()) << "the focus goes back";
    EXPECT_EQ(april->text(), QStringLiteral("1200"));

    // Another window taking the focus is not a move inside this one.
    test::messages().clear();
    test::showActive(&outside);
    EXPECT_TRUE(test::messages().texts().isEmpty());

    // Equal to the fee passes.
    test::showActive(&form);
    april->setFocus();
    april->setText(QStringLiteral("1000"));
    // 1000 equals the fee, so moving on to April's hostel paid box shows nothing.
    grid->box(GridRow::HostelPaid, 0)->setFocus();
    EXPECT_TRUE(test::messages().texts().isEmpty());
}

TEST_F(FeeWindowsTest, AMonthStoredPaidBeyondItsFeeNeverHoldsTheClerk) {
    // As a restored database can hold it: April paid 1500 against 1000.
    db().exec(QStringLiteral("UPDATE \"2025\" SET AprPaid = 1500, May = 800 WHERE vno = 12"));
    FeeCollectionWindow monthly;
    AccountCorrectionWindow correction;
    const struct {
        StudentGridWindow* form;
        GridRow row;    // the row the clerk can type into
        int typedMonth; // where the clerk types 900, beyond what the month allows
        const char* message;
    } cases[] = {
        {&monthly, GridRow::TuitionPaid, 1, "Paid Tuition Fee cannot be Greater then Tuition Fee."},
        {&correction, GridRow::TuitionFee, 0, "Tuition Fee cannot be Less then Paid Tuition Fee."},
    };
    // The collection window takes paid amounts and May's fee is 800, so 900 paid in May fails; the
    // correction window takes fees, and 900 as April's fee is below the 1500 paid.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.form->objectName().toStdString());
        test::messages().clear();
        c.form->resize(1200, 800);
        test::showActive(c.form);
        MonthGrid* grid = c.form->grid();
        QLineEdit* april = grid->box(c.row, 0);
        ASSERT_EQ(grid->text(GridRow::TuitionPaid, 0), QStringLiteral("1500"));

        // Passing through the untouched month: no message, the focus moves on.
        april->setFocus(Qt::TabFocusReason);
        QTest::keyClick(april, Qt::Key_Tab);
        EXPECT_TRUE(test::messages().texts().isEmpty());
        EXPECT_FALSE(april->hasFocus());

        // What the clerk typed is still checked, and holds the focus.
        QLineEdit* typed = grid->box(c.row, c.typedMonth);
        typed->setFocus(Qt::TabFocusReason);
        typed->selectAll();
        QTest::keyClicks(typed, QStringLiteral("900"));
        // Moving the focus to month 2 leaves the typed box and runs its check.
        grid->box(c.row, 2)->setFocus(Qt::TabFocusReason);
        EXPECT_EQ(test::messages().texts(), QStringList{QString::fromLatin1(c.message)});
        EXPECT_TRUE(typed->hasFocus()) << "the focus goes back";

        // Close closes, the typed amount still in its box.
        test::messages().clear();
        QTest::mouseClick(child<QPushButton>(c.form, "Close"), Qt::LeftButton);
        test::settle();
        EXPECT_TRUE(test::messages().texts().isEmpty());
        EXPECT_FALSE(c.form->isVisible());
    }
}

TEST_F(FeeWindowsTest, AFailedReceiptKeepsTheTypedAmountsAndPrintsNothing) {
    FeeCollectionWindow form;
    form.grid()->box(GridRow::TuitionPaid, 0)->setText(QStringLiteral("700"));
    db().exec(QStringLiteral("PRAGMA query_only = 1"));
    form.SaveAndPrintReceipt();
    db().exec(QStringLiteral("PRAGMA query_only = 0"));
    ASSERT_EQ(test::messages().texts().size(), 1);
    EXPECT_TRUE(test::messages().texts().first().startsWith(
        QStringLiteral("The receipt was not saved. Reason: ")));
    EXPECT_EQ(form.grid()->text(GridRow::TuitionPaid, 0), QStringLiteral("700"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT AprPaid FROM \"2025\" WHERE vno = 12")).toInt(),
              200);

    test::messages().clear();
    // Month 3 is July; ten digits before the point are refused before anything is written, so
    // Ledger stays empty.
    form.grid()->box(GridRow::HostelPaid, 3)->setText(QStringLiteral("1234567890"));
    form.SaveAndPrintReceipt();
    EXPECT_EQ(test::messages().texts(),
              (QStringList{"\"Hostel Paid of July\" is too long: an amount has at most nine "
                           "digits before the point. Nothing was saved."}));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM Ledger")).toInt(), 0);
}

TEST_F(FeeWindowsTest, StoredPaidAmountsTooLargeToAddUpRefuseTheReceipt) {
    // Each month fits an amount; their sum does not.
    db().exec(QStringLiteral(
        "UPDATE \"2025\" SET April = 5e14, AprPaid = 5e14, May = 5e14, MayPaid = 5e14 "
        "WHERE vno = 12"));
    FeeCollectionWindow form;
    ASSERT_TRUE(form.loaded().has_value());
    // Typed down to amounts the boxes take, the loaded sums still overflow.
    form.grid()->box(GridRow::TuitionPaid, 0)->setText(QStringLiteral("0"));
    form.grid()->box(GridRow::TuitionPaid, 1)->setText(QStringLiteral("0"));
    // The save is refused with its own message and April's stored 5e14 is left as it was.
    form.SaveAndPrintReceipt();
    EXPECT_EQ(test::messages().texts(),
              (QStringList{"The receipt was not saved: the amounts paid by the student add up "
                           "to more than an amount can hold."}));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT AprPaid FROM \"2025\" WHERE vno = 12")).toDouble(),
              5e14);
}

TEST_F(FeeWindowsTest, WithNoStudentOnRollTheWindowsStartEmpty) {
    // With nobody on roll no first student is loaded: the picker is empty, Text1 is blank, the
    // grid shows 0 and loaded() holds no value.
    db().exec(QStringLiteral("UPDATE \"2025\" SET inschool = 0"));
    FeeCollectionWindow monthly;
    AccountCorrectionWindow correction;
    for (StudentGridWindow* form : {static_cast<StudentGridWindow*>(&monthly),
                                    static_cast<StudentGridWindow*>(&correction)}) {
        EXPECT_EQ(form->picker()->count(), 0);
        EXPECT_EQ(text(form, "Text1"), QString());
        EXPECT_EQ(form->grid()->text(GridRow::HostelPaid, 11), QStringLiteral("0"));
        EXPECT_FALSE(form->loaded());
    }
    // A dropped student typed in is still loaded.
    monthly.picker()->setEditText(QStringLiteral("20"));
    EXPECT_EQ(text(&monthly, "Text2"), QStringLiteral("Gone"));
    EXPECT_TRUE(test::messages().texts().isEmpty());
}

TEST_F(FeeWindowsTest, WithoutASessionRowTheSaveGivesOnlyItsOwnReason) {
    // Student 30 is on roll in school but has no row in 2025.
    db().exec(QStringLiteral("INSERT INTO school (vno, name, account_no, inschool) VALUES "
                             "(30, 'Left', 43, 1)"));
    const struct {
        bool nobodyOnRoll;
        const char* picked;
        const char* reason;
    } cases[] = {
        {true, "", "No student is loaded: nothing was saved."},
        {false, "30", "Student 30 has no fee record in this session: nothing was saved."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        test::messages().clear();
        // The first case takes every session row off roll, so nothing is loaded; the second puts
        // them back and then picks 30.
        db().exec(QStringLiteral("UPDATE \"2025\" SET inschool = %1").arg(c.nobodyOnRoll ? 0 : 1));
        FeeCollectionWindow form;
        form.resize(1200, 800);
        test::showActive(&form);
        if (*c.picked)
            form.picker()->setEditText(QLatin1String(c.picked));
        ASSERT_EQ(form.loaded().has_value(), !c.nobodyOnRoll);
        // Typed as a user does, then the button clicked: the box is left for it.
        QLineEdit* april = form.grid()->box(GridRow::TuitionPaid, 0);
        // The typed 500 is above the grid's 0 fee in both cases, yet the only message expected is
        // the save's reason, so the leaving check gives way to it.
        QTest::mouseClick(april, Qt::LeftButton);
        april->selectAll();
        QTest::keyClicks(april, QStringLiteral("500"));
        QPushButton* save = nullptr;
        for (QPushButton* button : form.findChildren<QPushButton*>()) {
            if (button->text() == QLatin1String("Save n Print Receipt"))
                save = button;
        }
        ASSERT_NE(save, nullptr);
        QTest::mouseClick(save, Qt::LeftButton);
        test::settle();
        EXPECT_EQ(test::messages().texts(), QStringList{QString::fromLatin1(c.reason)});
        // The cursor goes to the student's number, the box the reason is about.
        EXPECT_TRUE(form.picker()->hasFocus());
    }
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM Ledger")).toInt(), 0);
}

TEST_F(FeeWindowsTest, AStudentWithoutASessionRowIsShownButNothingIsSavedForHim) {
    db().exec(QStringLiteral("INSERT INTO school (vno, name, account_no, inschool, "
                             "admission_fee, annual_fee, hostel_admission_fee, "
                             "security_deposit) VALUES (30, 'Left', 43, 1, 5000, 1200, 300, 0)"));
    // Text13 to Text15 show the admission, annual and hostel admission fees from school, 5000,
    // 1200 and 300, while the grid's fee is 0 as there is no session row.
    FeeCollectionWindow monthly;
    monthly.picker()->setEditText(QStringLiteral("30"));
    EXPECT_EQ(text(&monthly, "Text2"), QStringLiteral("Left"));
    EXPECT_EQ(text(&monthly, "Text13"), QStringLiteral("5000"));
    EXPECT_EQ(text(&monthly, "Text14"), QStringLiteral("1200"));
    EXPECT_EQ(text(&monthly, "Text15"), QStringLiteral("300"));
    EXPECT_EQ(monthly.grid()->text(GridRow::TuitionFee, 0), QStringLiteral("0"));
    monthly.grid()->box(GridRow::TuitionPaid, 0)->setText(QStringLiteral("500"));
    monthly.SaveAndPrintReceipt();

    AccountCorrectionWindow correction;
    correction.picker()->setEditText(QStringLiteral("30"));
    EXPECT_EQ(text(&correction, "Text2"), QStringLiteral("Left"));
    correction.Update();

    OneTimeFeeWindow oneTime;
    oneTime.findChild<StudentPicker*>()->setEditText(QStringLiteral("30"));
    EXPECT_EQ(text(&oneTime, "Text3"), QStringLiteral("Left"));
    child<QComboBox>(&oneTime, "Combo1")->setCurrentText(QStringLiteral("Security"));
    child<QLineEdit>(&oneTime, "Text8")->setText(QStringLiteral("500"));
    oneTime.SaveAndPrint();

    const QString refusal =
        QStringLiteral("Student 30 has no fee record in this session: nothing was saved.");
    // The monthly, correction and one-time saves are each refused with the same message, and
    // nothing reaches Ledger, transactions or the security deposit.
    EXPECT_EQ(test::messages().texts(), (QStringList{refusal, refusal, refusal}));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM Ledger")).toInt(), 0);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM transactions")).toInt(), 0);
    EXPECT_EQ(
        db().scalar(QStringLiteral("SELECT security_deposit FROM school WHERE vno = 30")).toInt(),
        0);
}

TEST_F(FeeWindowsTest, TheLargestRegistrationDueIsShownExactly) {
    // Fits an amount; rounded to a whole it would have passed the largest one.
    db().exec(
        QStringLiteral("UPDATE school SET registration_fee = 922337203685477.5 WHERE vno = 12"));
    OneTimeFeeWindow form;
    form.findChild<StudentPicker*>()->setEditText(QStringLiteral("12"));
    ASSERT_TRUE(form.loaded());
    auto* type = child<QComboBox>(&form, "Combo1");
    // setCurrentIndex alone does not emit activated, which Qt sends only for a user's choice, so
    // it is emitted by hand to show the chosen fee's due.
    type->setCurrentIndex(4); // Registration Fee
    Q_EMIT type->activated(4);
    // Text2 shows the whole amount with its half kept.
    EXPECT_EQ(text(&form, "Text2"), QStringLiteral("922337203685477.5"));
    EXPECT_TRUE(test::messages().texts().isEmpty());
}

// The words on a receipt say the amount its figures say, fraction and all,
// in the one form the dues slips use too.
TEST_F(FeeWindowsTest, ReceiptsAndDuesSlipsSayTheirAmountInWordsInOneForm) {
    // April's fee becomes 3000.5, with 200 already paid.
    db().exec(QStringLiteral("UPDATE \"2025\" SET April = 3000.5 WHERE vno = 12"));
    FeeCollectionWindow monthly;
    // The box holds April's total paid, so the receipt is for 1700.50 less the stored 200,
    // 1500.50, which the words give as One Thousand Five Hundred and 50/100.
    monthly.grid()->box(GridRow::TuitionPaid, 0)->setText(QStringLiteral("1700.50"));
    monthly.SaveAndPrintReceipt();
    ASSERT_EQ(test::messages().texts(), QStringList());
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT AmountWords FROM tmpRecipt")).toString(),
              QStringLiteral("One Thousand Five Hundred and 50/100"));

    OneTimeFeeWindow oneTime;
    oneTime.findChild<StudentPicker*>()->setEditText(QStringLiteral("12"));
    auto* type = child<QComboBox>(&oneTime, "Combo1");
    type->setCurrentIndex(2); // Security
    Q_EMIT type->activated(2);
    // A one-time security payment of 1500.5 gives the same words in tmpvreceipt.
    child<QLineEdit>(&oneTime, "Text8")->setText(QStringLiteral("1500.5"));
    child<QPushButton>(&oneTime, "Save / Print")->click();
    ASSERT_EQ(test::messages().texts(), QStringList());
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT AmountWords FROM tmpvreceipt")).toString(),
              QStringLiteral("One Thousand Five Hundred and 50/100"));

    // April's tuition still due: 3000.5 less 1700.5; a dues total is whole.
    BuildDuesTable(db(), QStringLiteral("2025"), 0, false);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT tot || '|' || TotWords FROM dues WHERE vno = 12"))
                  .toString(),
              QStringLiteral("1300|One Thousand Three Hundred"));
}

TEST_F(FeeWindowsTest, OneOneTimeReceiptPerLoad) {
    OneTimeFeeWindow form;
    auto* save = child<QPushButton>(&form, "Save / Print");
    // Save starts disabled, as no student is loaded yet.
    EXPECT_FALSE(save->isEnabled());
    EXPECT_EQ(form.findChild<StudentPicker*>()->count(), 3) << "dropped students too";
    form.findChild<StudentPicker*>()->setEditText(QStringLiteral("12"));
    EXPECT_TRUE(save->isEnabled());
    auto* type = child<QComboBox>(&form, "Combo1");
    type->setCurrentIndex(2); // Security
    Q_EMIT type->activated(2);
    // Text2 shows student 12's security deposit, 100, for the chosen type.
    EXPECT_EQ(text(&form, "Text2"), QStringLiteral("100"));
    child<QLineEdit>(&form, "Text8")->setText(QStringLiteral("1"));
    save->click();
    EXPECT_TRUE(test::messages().texts().isEmpty());
    // After one receipt save stays disabled until the student is loaded again, and the deposit is
    // 100 + 1 = 101.
    EXPECT_FALSE(save->isEnabled());
    EXPECT_EQ(
        db().scalar(QStringLiteral("SELECT security_deposit FROM school WHERE vno = 12")).toInt(),
        101);
    // Search loads the student again: save comes back, the amount box resets to 0 and the type
    // stays Security.
    child<QPushButton>(&form, "Search")->click();
    EXPECT_TRUE(save->isEnabled());
    EXPECT_EQ(text(&form, "Text8"), QStringLiteral("0"));
    EXPECT_EQ(type->currentText(), QStringLiteral("Security")) << "the fee type stays";

    // A number of no student clears what was kept.
    form.findChild<StudentPicker*>()->setEditText(QStringLiteral("99"));
    EXPECT_EQ(text(&form, "Text3"), QString());
    EXPECT_FALSE(form.loaded());
    // With nobody loaded the click yields the no-student refusal and no receipt.
    save->click();
    EXPECT_EQ(test::messages().texts(), (QStringList{"No student is loaded: nothing was saved."}));
}

} // namespace
} // namespace qm
