/*
 * Exercises the MiscIncome window: how its type, name and number boxes narrow one another, which
 * box an Add refuses first and where the cursor then goes, and what a successful or failed save
 * leaves in the cash book and the ledger. Each test gets a fresh window over a database seeded
 * with one type and three accounts, two of which share a name. Some tests drive a shown, active
 * window by keys alone, so that focus after a refusal can be checked. books() reads back every
 * described row of both books as one string.
 */
#include "ScriptedServices.h"
#include "TempProgramFolder.h"
#include "UiTestUtil.h"
#include "cashbook/MiscIncomeWindow.h"
#include "core/Clock.h"
#include "db/Connection.h"
#include "db/Database.h"
#include "ui/DayPicker.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace qm {
namespace {

class MiscIncomeTest : public ::testing::Test {
protected:
    MiscIncomeTest() {
        test::messages().clear();
        Clock::setToday(QDate(2024, 4, 15));
        // Type 8 and three accounts: 9 and 10 are of type 8, and 11 is of type 0 and shares the
        // name Hall with 9.
        db().exec(QStringLiteral("INSERT INTO Account_Types VALUES (8, 'Rent')"));
        db().exec(QStringLiteral(
            "INSERT INTO Accounts (AccountNumber, AccountName, AccountTypeID) VALUES "
            "(9, 'Hall', 8), (10, 'Canteen', 8), (11, 'Hall', 0)"));
        // The window is built after the seeding, so its lists include these accounts. It stays
        // hidden unless a test shows it.
        form = std::make_unique<MiscIncomeWindow>();
    }
    ~MiscIncomeTest() override {
        // Writes are turned back on in case a test ends between making the connection read-only
        // and undoing it.
        db().exec(QStringLiteral("PRAGMA query_only = 0"));
        Clock::setToday(QDate());
    }

    static Connection& db() { return DbConnection(); }
    template <class T> T* child(const char* name) {
        T* found = form->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // Collects every item text in order, so whole lists can be compared.
    QStringList entries(const char* combo) {
        QStringList out;
        auto* box = child<QComboBox>(combo);
        for (int i = 0; i < box->count(); ++i)
            out.append(box->itemText(i));
        return out;
    }
    // activated is emitted by hand because setCurrentIndex does not emit it, and the window reacts
    // to that signal as it would to a user's choice.
    void choose(const char* combo, const QString& text) {
        auto* box = child<QComboBox>(combo);
        const int index = box->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        box->setCurrentIndex(index);
        Q_EMIT box->activated(index);
    }
    void press(const char* caption) { child<QPushButton>(caption)->click(); }
    // A row with a null description becomes NULL under concatenation and is skipped by
    // group_concat. With no rows left, the result reads as an empty string.
    static QString books() {
        return db()
            .scalar(QStringLiteral(
                "SELECT group_concat(b || ':' || TransactionNumber || '|' || TransactionDate || "
                "'|' || Description || '|' || AccountID || '|' || ifnull(WithdrawalAmount, '~') || "
                "'|' || ifnull(DepositAmount, '~'), ';') FROM (SELECT 'C' AS b, * FROM "
                "transactions UNION ALL SELECT 'L', * FROM Ledger ORDER BY b, id)"))
            .toString();
    }

    // Built before form, so the folder exists before the window and the seeding queries.
    test::TempProgramFolder folder;
    std::unique_ptr<MiscIncomeWindow> form;
};

TEST_F(MiscIncomeTest, StartsWithEveryAccountAndTheFirstTypeShown) {
    EXPECT_EQ(child<QComboBox>("Combo1")->currentText(), QStringLiteral("Student"));
    // The first eight entries come before the seeded ones and are skipped. Names are listed once
    // per account, so Hall appears twice.
    EXPECT_EQ(entries("Combo3").mid(8), (QStringList{"Hall", "Canteen", "Hall"}));
    EXPECT_EQ(entries("Combo2").mid(8), (QStringList{"9", "10", "11"}));
    // No number is chosen at the start, the amount starts at 0, and the date starts at the fixed
    // today.
    EXPECT_EQ(child<QComboBox>("Combo2")->currentIndex(), -1);
    EXPECT_EQ(child<QLineEdit>("Text2")->text(), QStringLiteral("0"));
    EXPECT_EQ(child<DayPicker>("DTPicker1")->date(), QDate(2024, 4, 15));

    // Choosing Rent narrows both the names and the numbers to the two type-8 accounts.
    choose("Combo1", QStringLiteral("Rent"));
    EXPECT_EQ(entries("Combo3"), (QStringList{"Hall", "Canteen"}));
    EXPECT_EQ(entries("Combo2"), (QStringList{"9", "10"}));
    // A name shared by two accounts lists both numbers.
    form->fill();
    // fill() lists every account again, so this name choice is not narrowed by the type.
    choose("Combo3", QStringLiteral("Hall"));
    // Picking the shared name lists both of its numbers and leaves the number unchosen.
    EXPECT_EQ(entries("Combo2"), (QStringList{"9", "11"}));
    EXPECT_EQ(child<QComboBox>("Combo2")->currentIndex(), -1);
}

TEST_F(MiscIncomeTest, RefusesAtTheFirstMissingBoxAndATooLongAmount) {
    // The four Adds fail in the order of the first missing box: the description, then the cleared
    // amount, then the account number (an amount of 0 counts as given). Last, ten digits before
    // the point go over the nine allowed.
    press("Add");
    child<QPlainTextEdit>("Text1")->setPlainText(QStringLiteral("Hall rent"));
    child<QLineEdit>("Text2")->clear();
    press("Add");
    child<QLineEdit>("Text2")->setText(QStringLiteral("0"));
    press("Add");
    choose("Combo2", QStringLiteral("9"));
    child<QLineEdit>("Text2")->setText(QStringLiteral("1234567890"));
    press("Add");
    EXPECT_EQ(test::messages().texts(),
              (QStringList{"Data Missing", "Data Missing", "Data Missing",
                           "\"Amount\" is too long: an amount has at most nine digits before "
                           "the point. Nothing was saved."}));
    EXPECT_EQ(books(), QString());
}

// The button pressed by key: the refusal naming "Amount" puts the cursor
// there with the refused text selected, so the amount typed next replaces it.
TEST_F(MiscIncomeTest, ARefusedAmountGetsTheCursorWithItsTextSelected) {
    // Shown and active, so that key presses and focus behave as they do for a user.
    test::showActive(form.get());
    child<QPlainTextEdit>("Text1")->setPlainText(QStringLiteral("Hall rent"));
    choose("Combo2", QStringLiteral("9"));
    auto* amount = child<QLineEdit>("Text2");
    // The comma makes the text not an amount, which gives the "is not" refusal.
    amount->setText(QStringLiteral("1,200"));
    auto* add = child<QPushButton>("Add");
    add->setFocus();
    // With the scripted message set to take focus, the window has to regain it afterwards, so the
    // test waits for the window to be active before checking the cursor.
    test::messages().setTakesFocus(true);
    QTest::keyClick(add, Qt::Key_Space);
    ASSERT_EQ(test::messages().texts().size(), 1);
    EXPECT_TRUE(test::messages().texts().first().startsWith(QStringLiteral("\"Amount\" is not")));
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    test::settle();
    ASSERT_TRUE(amount->hasFocus());
    EXPECT_EQ(amount->selectedText(), QStringLiteral("1,200"));
    // Typing replaces the selected text instead of adding to it.
    QTest::keyClicks(amount, QStringLiteral("1200"));
    EXPECT_EQ(amount->text(), QStringLiteral("1200"));
    EXPECT_EQ(books(), QString());
}

// By keys alone: "Data Missing" puts the cursor in the box that is missing,
// the first of description, amount and account number, not on "Add".
TEST_F(MiscIncomeTest, DataMissingPutsTheCursorInTheMissingBox) {
    // Each case says which boxes are filled and where the cursor must land. With all three empty,
    // it is the first box, the description.
    const struct {
        bool description;
        bool amount;
        bool account;
        const char* cursor;
    } cases[] = {{false, true, true, "Text1"},
                 {true, false, true, "Text2"},
                 {true, true, false, "Combo2"},
                 {false, false, false, "Text1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cursor);
        test::messages().clear();
        // A fresh window for each case; assigning to the unique_ptr deletes the previous one.
        form = std::make_unique<MiscIncomeWindow>();
        test::showActive(form.get());
        if (c.description) {
            child<QPlainTextEdit>("Text1")->setFocus(Qt::TabFocusReason);
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Hall rent"));
        }
        if (!c.amount) { // the "0" it starts with, taken out
            child<QLineEdit>("Text2")->setFocus(Qt::TabFocusReason);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
            ASSERT_TRUE(child<QLineEdit>("Text2")->text().isEmpty());
        }
        if (c.account) {
            child<QComboBox>("Combo2")->setFocus(Qt::TabFocusReason);
            // Down moves the combo onto a listed number, which the ASSERT below confirms.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
            ASSERT_GE(child<QComboBox>("Combo2")->currentIndex(), 0);
        }
        child<QPushButton>("Add")->setFocus(Qt::TabFocusReason);
        test::messages().setTakesFocus(true);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        test::messages().setTakesFocus(false);
        EXPECT_EQ(test::messages().texts(), QStringList{QStringLiteral("Data Missing")});
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        test::settle();
        // The focus can sit on an unnamed inner widget of a combo, so the walk climbs to the
        // nearest named parent before comparing.
        QWidget* focus = QApplication::focusWidget();
        while (focus && focus->objectName().isEmpty()) // a list's own line
            focus = focus->parentWidget();
        EXPECT_EQ(focus, child<QWidget>(c.cursor));
    }
    // No case wrote anything to either book.
    EXPECT_EQ(books(), QString());
}

TEST_F(MiscIncomeTest, PostsBothBooksThenConfirmsAndResets) {
    // Rows without a description drop out of books().
    db().exec(QStringLiteral("INSERT INTO transactions (TransactionNumber) VALUES (10)"));
    db().exec(QStringLiteral("INSERT INTO Ledger (TransactionNumber) VALUES (25)"));
    // A date before today, to show that it is stored and then reset.
    child<DayPicker>("DTPicker1")->setDate(QDate(2024, 4, 2));
    // The line break is stored as \r\n and the quote is stored unchanged, as the expected rows
    // show.
    child<QPlainTextEdit>("Text1")->setPlainText(QStringLiteral("Hall rent\nMay's"));
    child<QLineEdit>("Text2")->setText(QStringLiteral("1500"));
    choose("Combo1", QStringLiteral("Rent"));
    // Account 10 is of type Rent, so it is still listed after the type narrows Combo2.
    choose("Combo2", QStringLiteral("10"));
    press("Add");

    ASSERT_EQ(test::messages().shown().size(), 1);
    EXPECT_EQ(test::messages().shown().first().text, QStringLiteral("Transaction Saved"));
    EXPECT_EQ(test::messages().shown().first().icon, MessageIcon::Information);
    // Income goes in the deposit column of both books, with the withdrawal null, numbered 11 and
    // 26 after the seeded 10 and 25.
    EXPECT_EQ(books(), QStringLiteral("C:11|2024-04-02|Hall rent\r\nMay's|10|~|1500.0;"
                                      "L:26|2024-04-02|Hall rent\r\nMay's|10|~|1500.0"));
    EXPECT_TRUE(child<QPlainTextEdit>("Text1")->toPlainText().isEmpty());
    EXPECT_EQ(child<QLineEdit>("Text2")->text(), QStringLiteral("0"));
    EXPECT_EQ(child<QComboBox>("Combo1")->currentIndex(), 0);
    // Eleven entries, the eight listed before the seeded accounts plus the three seeded ones, show
    // that the type's narrowing is undone.
    EXPECT_EQ(entries("Combo2").size(), 11);
    EXPECT_EQ(child<QComboBox>("Combo2")->currentIndex(), -1);
    // The date returns to today, 2024-04-15.
    EXPECT_EQ(child<DayPicker>("DTPicker1")->date(), QDate(2024, 4, 15));

    // The number must be chosen again.
    child<QPlainTextEdit>("Text1")->setPlainText(QStringLiteral("Again"));
    // The amount is back at 0, which counts as given, so this refusal is for the number.
    press("Add");
    EXPECT_EQ(test::messages().texts().last(), QStringLiteral("Data Missing"));
}

TEST_F(MiscIncomeTest, AFailedSaveWritesNothingAndKeepsTheBoxes) {
    child<QPlainTextEdit>("Text1")->setPlainText(QStringLiteral("Hall rent"));
    child<QLineEdit>("Text2")->setText(QStringLiteral("75"));
    choose("Combo2", QStringLiteral("11"));
    // query_only makes SQLite refuse every write, so the save fails inside the window.
    db().exec(QStringLiteral("PRAGMA query_only = 1"));
    press("Add");
    db().exec(QStringLiteral("PRAGMA query_only = 0"));
    ASSERT_EQ(test::messages().texts().size(), 1);
    EXPECT_TRUE(
        test::messages().texts().first().startsWith(QStringLiteral("The income was not saved.")));
    // Nothing is written, and every box, the chosen number included, keeps its value for another
    // try.
    EXPECT_EQ(books(), QString());
    EXPECT_EQ(child<QPlainTextEdit>("Text1")->toPlainText(), QStringLiteral("Hall rent"));
    EXPECT_EQ(child<QLineEdit>("Text2")->text(), QStringLiteral("75"));
    EXPECT_EQ(child<QComboBox>("Combo2")->currentText(), QStringLiteral("11"));
}

} // namespace
} // namespace qm
