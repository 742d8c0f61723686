/*
 * Checks the Cash To Bank window, which moves an amount from cash into a chosen bank account. Each
 * Add writes a transactions row, a BankTr row and a Ledger row, all naming the one account picked.
 * The window shows accounts of type 7 in two combos, names in Combo3 and numbers in Combo2, and
 * choosing in either sets the other. Clock is pinned to 1 July 2024 so the TransactionDate of
 * every row is known in advance.
 */
#include "CashbookWindows.h"
#include "ScriptedServices.h"
#include "TempProgramFolder.h"
#include "UiTestUtil.h"
#include "cashbook/CashToBankWindow.h"
#include "core/Clock.h"
#include "db/Connection.h"
#include "db/Database.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <gtest/gtest.h>
#include <memory>

namespace qm {
namespace {

class CashToBankTest : public ::testing::Test {
protected:
    CashToBankTest() {
        test::messages().clear();
        Clock::setToday(QDate(2024, 7, 1));
    }
    // Sets the clock back to a null QDate so the fixed day does not carry into later tests.
    ~CashToBankTest() override { Clock::setToday(QDate()); }

    static Connection& db() { return DbConnection(); }
    template <class T> T* child(const char* name) {
        T* found = form->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // activated is emitted by hand because setCurrentIndex alone never sends it.
    void choose(const char* combo, const QString& entry) {
        auto* box = child<QComboBox>(combo);
        const int index = box->findText(entry);
        ASSERT_GE(index, 0) << entry.toStdString();
        box->setCurrentIndex(index);
        Q_EMIT box->activated(index);
    }
    static QString rows(const QString& sql) { return db().scalar(sql).toString(); }
    // Every item text of a combo in list order, to check what is offered and not only what is
    // chosen.
    static QStringList entries(const QComboBox* box) {
        QStringList out;
        for (int i = 0; i < box->count(); ++i)
            out.append(box->itemText(i));
        return out;
    }

    test::TempProgramFolder folder;
    // Declared after folder, so the window is destroyed before the folder at the end of each test.
    std::unique_ptr<CashToBankWindow> form;
};

TEST_F(CashToBankTest, WritesThreeRowsAllNamingTheOneAccountChosen) {
    db().exec(QStringLiteral("INSERT INTO Accounts (AccountNumber, AccountName, AccountTypeID) "
                             "VALUES (9, '0012-55', 7), (10, 'Canteen', 0), (11, '0099-10', 7)"));
    // Seeded numbers show that what is written continues from what is stored: 41 becomes 42 in
    // transactions and 7 becomes 8 in Ledger.
    db().exec(QStringLiteral("INSERT INTO transactions (TransactionNumber) VALUES (41)"));
    db().exec(QStringLiteral("INSERT INTO Ledger (TransactionNumber) VALUES (7)"));
    form = std::make_unique<CashToBankWindow>();
    EXPECT_EQ(child<QComboBox>("Combo2")->count(), 2);
    // Neither combo starts with a choice.
    EXPECT_EQ(child<QComboBox>("Combo3")->currentIndex(), -1);
    EXPECT_EQ(child<QComboBox>("Combo2")->currentIndex(), -1);
    EXPECT_EQ(child<QPlainTextEdit>("Text1")->toPlainText(),
              QStringLiteral("Deposited Amount in\n"));

    // Choosing a name shows its number, and choosing a number its name: the
    // last choice decides for both.
    choose("Combo3", QStringLiteral("0012-55"));
    EXPECT_EQ(child<QComboBox>("Combo2")->currentText(), QStringLiteral("9"));
    choose("Combo2", QStringLiteral("11"));
    EXPECT_EQ(child<QComboBox>("Combo3")->currentText(), QStringLiteral("0099-10"));
    child<QLineEdit>("Text2")->setText(QStringLiteral("3000"));
    child<QLineEdit>("Text3")->setText(QStringLiteral("V-9"));
    child<QPushButton>("Add")->click();

    // The cash side: number 42, the description's newline stored as \r\n, account 11, 3000 as a
    // withdrawal and no deposit.
    EXPECT_EQ(rows(QStringLiteral("SELECT TransactionNumber || '|' || TransactionDate || '|' || "
                                  "Description || '|' || AccountID || '|' || WithdrawalAmount || "
                                  "'|' || ifnull(DepositAmount, '~') FROM transactions WHERE id = "
                                  "2")),
              QStringLiteral("42|2024-07-01|Deposited Amount in\r\n|11|3000.0|~"));
    // The bank side records the same 3000 as a deposit under voucher V-9, with the account's name
    // and id.
    EXPECT_EQ(rows(QStringLiteral("SELECT VoucherNumber || '|' || TransactionDate || '|' || "
                                  "DepositAmount || '|' || ifnull(WithdrawalAmount, '~') || '|' || "
                                  "BankAccount || '|' || AccountID FROM BankTr")),
              QStringLiteral("V-9|2024-07-01|3000.0|~|0099-10|11"));
    // The Ledger row carries the deposit, numbered 8 after the seeded 7.
    EXPECT_EQ(rows(QStringLiteral("SELECT TransactionNumber || '|' || TransactionDate || '|' || "
                                  "Description || '|' || AccountID || '|' || "
                                  "ifnull(WithdrawalAmount, '~') || '|' || DepositAmount FROM "
                                  "Ledger WHERE id = 2")),
              QStringLiteral("8|2024-07-01|Deposited Amount in\r\n|11|~|3000.0"));
    // After a post the description is emptied and the amount reset to 0, while the voucher number
    // stays for the next entry.
    EXPECT_TRUE(child<QPlainTextEdit>("Text1")->toPlainText().isEmpty());
    EXPECT_EQ(child<QLineEdit>("Text2")->text(), QStringLiteral("0"));
    EXPECT_EQ(child<QLineEdit>("Text3")->text(), QStringLiteral("V-9"));

    // Pressed again at once: the description is empty now.
    child<QPushButton>("Add")->click();
    EXPECT_EQ(test::messages().texts(), QStringList{QStringLiteral("Data Missing")});
}

TEST_F(CashToBankTest, ANameAndNumberOfTwoAccountsAreRefused) {
    db().exec(QStringLiteral("INSERT INTO Accounts (AccountNumber, AccountName, AccountTypeID) "
                             "VALUES (9, '0012-55', 7), (11, '0099-10', 7)"));
    form = std::make_unique<CashToBankWindow>();
    // Set apart by code, which no click can do: the window still never posts them.
    auto* names = child<QComboBox>("Combo3");
    auto* numbers = child<QComboBox>("Combo2");
    // Setting the number box by code first, then the name box under a QSignalBlocker, leaves name
    // 0012-55 and number 11 showing together.
    numbers->setCurrentIndex(1);
    {
        const QSignalBlocker apart(names);
        names->setCurrentIndex(0);
    }
    child<QLineEdit>("Text2")->setText(QStringLiteral("3000"));
    child<QPushButton>("Add")->click();
    EXPECT_EQ(test::messages().texts(),
              QStringList{QStringLiteral("The account name and number are of different bank "
                                         "accounts: choose the account again. Nothing was "
                                         "saved.")});
    // Concatenates the three counts, so "000" means no row in BankTr, transactions or Ledger.
    EXPECT_EQ(rows(QStringLiteral("SELECT (SELECT count(*) FROM BankTr) || (SELECT count(*) FROM "
                                  "transactions) || (SELECT count(*) FROM Ledger)")),
              QStringLiteral("000"));
}

TEST_F(CashToBankTest, ABankAccountMadeWhileOpenIsListedAndTheChoiceStays) {
    db().exec(QStringLiteral("INSERT INTO Accounts (AccountNumber, AccountName, AccountTypeID) "
                             "VALUES (9, '0012-55', 7)"));
    form = std::make_unique<CashToBankWindow>();
    choose("Combo3", QStringLiteral("0012-55"));
    // The helper saves a new bank through a New Bank window while this window stays open.
    test::CreateBankAccount(QStringLiteral("0077-01"));
    // The open window picks up the new account, listed after the existing one with number 10.
    EXPECT_EQ(entries(child<QComboBox>("Combo3")), (QStringList{"0012-55", "0077-01"}));
    EXPECT_EQ(entries(child<QComboBox>("Combo2")), (QStringList{"9", "10"}));
    // Refreshing the lists keeps the account chosen before.
    EXPECT_EQ(child<QComboBox>("Combo3")->currentText(), QStringLiteral("0012-55"));
    EXPECT_EQ(child<QComboBox>("Combo2")->currentText(), QStringLiteral("9"));
}

TEST_F(CashToBankTest, WithoutBankAccountsNothingCanBeSent) {
    form = std::make_unique<CashToBankWindow>();
    // With no type-7 accounts the combos are empty, and Add stops with Data Missing and writes
    // nothing.
    EXPECT_EQ(child<QComboBox>("Combo2")->count(), 0);
    child<QPushButton>("Add")->click();
    EXPECT_EQ(test::messages().texts(), QStringList{QStringLiteral("Data Missing")});
    EXPECT_EQ(rows(QStringLiteral("SELECT count(*) FROM BankTr")), QStringLiteral("0"));
}

} // namespace
} // namespace qm
