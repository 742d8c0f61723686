/*
 * Drives the expenditure window through its widgets against a seeded database and checks what each
 * Add writes to the cash book (transactions), the ledger (Ledger) and the bank table (BankTr). The
 * fixture fixes today's date and seeds two accounts, one bank account and one numbered row per
 * book, so new entries are numbered 11 and 26. It then shows a window that deletes itself on
 * close. The helpers fill the boxes and fire the combo signals a user would, and books() turns
 * every written row into one string, so each expectation is a single comparison. Refusals are read
 * back from the scripted message list.
 */
#include "CashbookWindows.h"
#include "ScriptedServices.h"
#include "TempProgramFolder.h"
#include "UiTestUtil.h"
#include "cashbook/ExpenditureWindow.h"
#include "core/Clock.h"
#include "db/Connection.h"
#include "db/Database.h"
#include "ui/DayPicker.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace qm {
namespace {

class ExpenditureTest : public ::testing::Test {
protected:
    ExpenditureTest() {
        test::messages().clear();
        Clock::setToday(QDate(2024, 6, 3));
        // Account 10 is named with the bank account's number, and the Bank row ties 'City' to that
        // number. It is the only bank account Combo4 lists at the start, as the count of 2 after
        // one more is made shows.
        db().exec(QStringLiteral("INSERT INTO Accounts (AccountNumber, AccountName, "
                                 "AccountTypeID) VALUES (9, 'Stationery', 0), (10, '0012-55', 7)"));
        db().exec(
            QStringLiteral("INSERT INTO Bank (bank_name, Account) VALUES ('City', '0012-55')"));
        // These rows have no description, so books() leaves them out. They only set the highest
        // numbers, 10 and 25, from which the next entries count on.
        db().exec(QStringLiteral("INSERT INTO transactions (TransactionNumber) VALUES (10)"));
        db().exec(QStringLiteral("INSERT INTO Ledger (TransactionNumber) VALUES (25)"));
        // With WA_DeleteOnClose the window deletes itself when a button closes it. form is a
        // QPointer, so it turns null then and the destructor deletes nothing.
        form = new ExpenditureWindow;
        form->setAttribute(Qt::WA_DeleteOnClose);
        form->show();
    }
    ~ExpenditureTest() override {
        delete form.data();
        Clock::setToday(QDate());
    }

    static Connection& db() { return DbConnection(); }
    // A missing widget is a non-fatal failure that names it, and the caller still gets the null
    // pointer back.
    template <class T> T* child(const char* name) {
        T* found = form->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // setCurrentIndex does not emit activated, which Qt keeps for user choices, so the signal is
    // emitted by hand for the window to react as it would to a click. The ASSERT only ends this
    // helper, not the test.
    void choose(const char* combo, const QString& text) {
        auto* box = child<QComboBox>(combo);
        const int index = box->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        box->setCurrentIndex(index);
        Q_EMIT box->activated(index);
    }
    // Account 9 is chosen last, after the description and amount, and every entry made through
    // this helper posts to it.
    void enter(const QString& description, const QString& amount) {
        child<QPlainTextEdit>("Text1")->setPlainText(description);
        child<QLineEdit>("Text2")->setText(amount);
        choose("Combo2", QStringLiteral("9"));
    }
    // Rows written after the seeded ones, as "book:number|date|description|account|out|in".
    static QString books() {
        // Concatenating a NULL gives NULL, and group_concat skips it, so rows with no description
        // (the seeded ones) drop out, while bank rows use '' there and stay. With no rows at all
        // the result is null and reads as an empty QString. A bank row is numbered
        // voucher@account, and a null amount shows as ~.
        return db()
            .scalar(QStringLiteral(
                "SELECT group_concat(b || ':' || n || '|' || TransactionDate || '|' || "
                "Description || '|' || AccountID || '|' || ifnull(w, '~') || '|' || "
                "ifnull(d, '~'), ';') FROM (SELECT 'C' AS b, TransactionNumber AS n, "
                "TransactionDate, Description, AccountID, WithdrawalAmount AS w, DepositAmount AS "
                "d, id FROM transactions UNION ALL SELECT 'L', TransactionNumber, "
                "TransactionDate, Description, AccountID, WithdrawalAmount, DepositAmount, id FROM "
                "Ledger UNION ALL SELECT 'B', VoucherNumber || '@' || BankAccount, "
                "TransactionDate, '', AccountID, WithdrawalAmount, DepositAmount, id FROM BankTr "
                "ORDER BY b, id)"))
            .toString();
    }

    // Declared before form, so the temporary folder exists before the constructor body runs its
    // queries.
    test::TempProgramFolder folder;
    QPointer<ExpenditureWindow> form;
};

TEST_F(ExpenditureTest, EachModeWritesItsRowsEachBookNumberedOnItsOwn) {
    enter(QStringLiteral("Chalk"), QStringLiteral("120"));
    child<QPushButton>("Add")->click();
    // Option1 is checked at the start, so this Add posts to both books, each with its own next
    // number: 11 after 10, and 26 after 25.
    EXPECT_EQ(books(), QStringLiteral("C:11|2024-06-03|Chalk|9|120.0|~;L:26|2024-06-03|Chalk|9|"
                                      "120.0|~"));
    EXPECT_TRUE(child<QPlainTextEdit>("Text1")->toPlainText().isEmpty());
    EXPECT_EQ(child<QLineEdit>("Text2")->text(), QStringLiteral("0"));
    // The account stays chosen for the next entry.
    EXPECT_EQ(child<QComboBox>("Combo2")->currentText(), QStringLiteral("9"));

    // Removing the posted rows brings the highest numbers back to 10 and 25, so the later
    // expectations again read 11 and 26.
    db().exec(QStringLiteral("DELETE FROM transactions WHERE Description IS NOT NULL; DELETE "
                             "FROM Ledger WHERE Description IS NOT NULL"));
    // With Option3 only the ledger gets a row, and an amount of 0 is accepted.
    child<QRadioButton>("Option3")->setChecked(true);
    enter(QStringLiteral("Desks"), QStringLiteral("0"));
    child<QPushButton>("Add")->click();
    EXPECT_EQ(books(), QStringLiteral("L:26|2024-06-03|Desks|9|0.0|~"));

    // From a bank account: the bank account is needed, the cheque is not.
    db().exec(QStringLiteral("DELETE FROM Ledger WHERE Description IS NOT NULL"));
    child<QRadioButton>("Option2")->setChecked(true);
    child<DayPicker>("DTPicker1")->setDate(QDate(2024, 6, 1));
    choose("Combo4", QStringLiteral("0012-55"));
    enter(QStringLiteral("Fans"), QStringLiteral("900"));
    child<QPushButton>("Add")->click();
    // In bank mode the cash book gets nothing: BankTr gets a row for the chosen bank account, and
    // the ledger gets the usual row. The empty voucher before @ shows it is stored as '' rather
    // than null, since a null would drop the row.
    EXPECT_EQ(books(),
              QStringLiteral("B:@0012-55|2024-06-01||9|900.0|~;L:26|2024-06-01|Fans|9|900.0|~"));

    db().exec(QStringLiteral("DELETE FROM Ledger WHERE Description IS NOT NULL; DELETE FROM "
                             "BankTr"));
    // A quote in the cheque number reaches BankTr unchanged. The date set before the previous Add
    // still applies, so an Add does not reset it.
    child<QLineEdit>("Text3")->setText(QStringLiteral("CH'7"));
    enter(QStringLiteral("Fans"), QStringLiteral("900"));
    child<QPushButton>("Add")->click();
    EXPECT_EQ(books(), QStringLiteral(
                           "B:CH'7@0012-55|2024-06-01||9|900.0|~;L:26|2024-06-01|Fans|9|900.0|~"));
    // None of the four Adds raised any message.
    EXPECT_TRUE(test::messages().texts().isEmpty());
}

TEST_F(ExpenditureTest, FromABankAccountWithNoBankChosenWritesNothing) {
    child<QRadioButton>("Option2")->setChecked(true);
    child<QLineEdit>("Text3")->setText(QStringLiteral("CH-1"));
    enter(QStringLiteral("Fans"), QStringLiteral("900"));
    child<QPushButton>("Add")->click();
    // The cheque number is filled, so the refusal is for the missing bank account alone.
    EXPECT_EQ(test::messages().texts(), QStringList{QStringLiteral("Data Missing")});
    EXPECT_EQ(books(), QString());
    // The cursor waits in the list of bank accounts.
    EXPECT_EQ(form->focusWidget(), child<QComboBox>("Combo4"));
    // What was typed stays for the bank account to be chosen.
    EXPECT_EQ(child<QPlainTextEdit>("Text1")->toPlainText(), QStringLiteral("Fans"));
    EXPECT_EQ(child<QLineEdit>("Text2")->text(), QStringLiteral("900"));
}

TEST_F(ExpenditureTest, AccountsAndBankAccountsMadeWhileOpenAreListed) {
    child<QRadioButton>("Option2")->setChecked(true);
    choose("Combo4", QStringLiteral("0012-55"));
    choose("Combo2", QStringLiteral("9"));
    // The bank account is made while the window is open. It is appended after the seeded one
    // without reopening the window, and the earlier choice is kept.
    test::CreateBankAccount(QStringLiteral("0077-01"));
    auto* banks = child<QComboBox>("Combo4");
    ASSERT_EQ(banks->count(), 2);
    EXPECT_EQ(banks->itemText(1), QStringLiteral("0077-01"));
    EXPECT_EQ(banks->currentText(), QStringLiteral("0012-55"));
    // Its account (11) is listed with the others, and the chosen one stays.
    auto* numbers = child<QComboBox>("Combo2");
    EXPECT_EQ(numbers->itemText(numbers->count() - 1), QStringLiteral("11"));
    EXPECT_EQ(numbers->currentText(), QStringLiteral("9"));
    // Posting from the new bank account shows that the listed entry can be used, not only seen.
    choose("Combo4", QStringLiteral("0077-01"));
    enter(QStringLiteral("Fans"), QStringLiteral("900"));
    child<QPushButton>("Add")->click();
    EXPECT_EQ(books(),
              QStringLiteral("B:@0077-01|2024-06-03||9|900.0|~;L:26|2024-06-03|Fans|9|900.0|~"));
}

TEST_F(ExpenditureTest, ACreditPaymentIgnoresAnExhaustedCashBookCounter) {
    // The cash-book counter sits at the 32-bit maximum, where NextEntryNumber throws, as
    // PostingTest checks.
    db().exec(QStringLiteral("INSERT INTO transactions (TransactionNumber) VALUES (2147483647)"));
    // Option3 posts to the ledger only, so it never asks the cash book for a number and succeeds.
    child<QRadioButton>("Option3")->setChecked(true);
    enter(QStringLiteral("Books"), QStringLiteral("50"));
    child<QPushButton>("Add")->click();
    EXPECT_EQ(books(), QStringLiteral("L:26|2024-06-03|Books|9|50.0|~"));

    // A cash payment is refused whole, and the boxes keep what was typed.
    child<QRadioButton>("Option1")->setChecked(true);
    enter(QStringLiteral("Ink"), QStringLiteral("5"));
    // The cash-book failure also drops that Add's ledger row, so the book list is unchanged from
    // before.
    child<QPushButton>("Add")->click();
    ASSERT_EQ(test::messages().texts().size(), 1);
    EXPECT_TRUE(
        test::messages().texts().first().startsWith(QStringLiteral("The expense was not saved.")));
    EXPECT_EQ(books(), QStringLiteral("L:26|2024-06-03|Books|9|50.0|~"));
    EXPECT_EQ(child<QPlainTextEdit>("Text1")->toPlainText(), QStringLiteral("Ink"));
    EXPECT_EQ(child<QLineEdit>("Text2")->text(), QStringLiteral("5"));
}

TEST_F(ExpenditureTest, BankBoxesFollowTheModeAndKeepTheirContents) {
    // Option1 is the starting mode: its bank boxes are disabled and no bank account is chosen.
    EXPECT_TRUE(child<QRadioButton>("Option1")->isChecked());
    EXPECT_FALSE(child<QComboBox>("Combo4")->isEnabled());
    EXPECT_FALSE(child<QLineEdit>("Text3")->isEnabled());
    EXPECT_EQ(child<QComboBox>("Combo4")->currentIndex(), -1);
    child<QRadioButton>("Option2")->setChecked(true);
    EXPECT_TRUE(child<QComboBox>("Combo4")->isEnabled());
    child<QLineEdit>("Text3")->setText(QStringLiteral("77"));
    child<QRadioButton>("Option1")->setChecked(true);
    // Disabling the box keeps the typed cheque number, ready for when bank mode is chosen again.
    EXPECT_FALSE(child<QLineEdit>("Text3")->isEnabled());
    EXPECT_EQ(child<QLineEdit>("Text3")->text(), QStringLiteral("77"));
}

TEST_F(ExpenditureTest, ChoosingATypeOrNameAsksForTheNumberAgain) {
    child<QPlainTextEdit>("Text1")->setPlainText(QStringLiteral("Chalk"));
    choose("Combo2", QStringLiteral("9"));
    // Choosing a type narrows Combo2 to that type's accounts (only 10 here, as the later choice
    // shows) and drops the chosen number, so the first Add is refused.
    choose("Combo1", QStringLiteral("Bank Account"));
    EXPECT_EQ(child<QComboBox>("Combo2")->count(), 1);
    child<QPushButton>("Add")->click();
    // Choosing a name clears the number again, which gives the second refusal.
    choose("Combo3", QStringLiteral("0012-55"));
    child<QPushButton>("Add")->click();
    // With the number chosen but the amount empty, the third Add is refused for the amount.
    child<QLineEdit>("Text2")->clear();
    choose("Combo2", QStringLiteral("10"));
    child<QPushButton>("Add")->click();
    EXPECT_EQ(test::messages().texts(),
              (QStringList{"Data Missing", "Data Missing", "Data Missing"}));
    EXPECT_EQ(books(), QString());
}

TEST_F(ExpenditureTest, NewButtonsCloseTheWindow) {
    for (const char* button : {"NewType", "NewAccount"}) {
        // Each pass starts a fresh window. The first pass deletes the fixture's window; on the
        // second, form is already null, so nothing is deleted.
        delete form.data();
        form = new ExpenditureWindow;
        form->setAttribute(Qt::WA_DeleteOnClose);
        form->show();
        child<QPushButton>(button)->click();
        // A close under WA_DeleteOnClose deletes the window later, from the event loop, so
        // test::settle runs before the pointer is checked for null.
        test::settle();
        EXPECT_TRUE(form.isNull()) << button;
    }
}

} // namespace
} // namespace qm
