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
    ~CashToBankTest() override { Clock::setToday(QDate()); }

    static Connection& db() { return DbConnection(); }
    template <class T> T* child(const char* name) {
        T* found = form->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    void choose(const char* combo, const QString& entry) {
        auto* box = child<QComboBox>(combo);
        const int index = box->findText(entry);
        ASSERT_GE(index, 0) << entry.toStdString();
        box->setCurrentIndex(index);
        Q_EMIT box->activated(index);
    }
    static QString rows(const QString& sql) { return db().scalar(sql).toString(); }

    test::TempProgramFolder folder;
    std::unique_ptr<CashToBankWindow> form;
};

TEST_F(CashToBankTest, WritesThreeRowsWithTheChosenNumberAndTheChosenName) {
    db().exec(QStringLiteral("INSERT INTO Accounts (AccountNumber, AccountName, AccountTypeID) "
                             "VALUES (9, '0012-55', 7), (10, 'Canteen', 0), (11, '0099-10', 7)"));
    db().exec(QStringLiteral("INSERT INTO transactions (TransactionNumber) VALUES (41)"));
    db().exec(QStringLiteral("INSERT INTO Ledger (TransactionNumber) VALUES (7)"));
    form = std::make_unique<CashToBankWindow>();
    EXPECT_EQ(child<QComboBox>("Combo2")->count(), 2);
    EXPECT_EQ(child<QComboBox>("Combo3")->currentIndex(), -1);
    EXPECT_EQ(child<QPlainTextEdit>("Text1")->toPlainText(),
              QStringLiteral("Deposited Amount in\n"));

    // The lists are not kept in step: the name and the number may differ.
    choose("Combo3", QStringLiteral("0012-55"));
    choose("Combo2", QStringLiteral("11"));
    EXPECT_EQ(child<QComboBox>("Combo3")->currentText(), QStringLiteral("0012-55"));
    child<QLineEdit>("Text2")->setText(QStringLiteral("3000"));
    child<QLineEdit>("Text3")->setText(QStringLiteral("V-9"));
    child<QPushButton>("Add")->click();

    EXPECT_EQ(rows(QStringLiteral("SELECT TransactionNumber || '|' || TransactionDate || '|' || "
                                  "Description || '|' || AccountID || '|' || WithdrawalAmount || "
                                  "'|' || ifnull(DepositAmount, '~') FROM transactions WHERE id = "
                                  "2")),
              QStringLiteral("42|2024-07-01|Deposited Amount in\r\n|11|3000.0|~"));
    EXPECT_EQ(rows(QStringLiteral("SELECT VoucherNumber || '|' || TransactionDate || '|' || "
                                  "DepositAmount || '|' || ifnull(WithdrawalAmount, '~') || '|' || "
                                  "BankAccount || '|' || AccountID FROM BankTr")),
              QStringLiteral("V-9|2024-07-01|3000.0|~|0012-55|11"));
    EXPECT_EQ(rows(QStringLiteral("SELECT TransactionNumber || '|' || TransactionDate || '|' || "
                                  "Description || '|' || AccountID || '|' || "
                                  "ifnull(WithdrawalAmount, '~') || '|' || DepositAmount FROM "
                                  "Ledger WHERE id = 2")),
              QStringLiteral("8|2024-07-01|Deposited Amount in\r\n|11|~|3000.0"));
    EXPECT_TRUE(child<QPlainTextEdit>("Text1")->toPlainText().isEmpty());
    EXPECT_EQ(child<QLineEdit>("Text2")->text(), QStringLiteral("0"));
    EXPECT_EQ(child<QLineEdit>("Text3")->text(), QStringLiteral("V-9"));

    // Pressed again at once: the description is empty now.
    child<QPushButton>("Add")->click();
    EXPECT_EQ(test::messages().texts(), QStringList{QStringLiteral("Data Missing")});
}

TEST_F(CashToBankTest, WithoutBankAccountsNothingCanBeSent) {
    form = std::make_unique<CashToBankWindow>();
    EXPECT_EQ(child<QComboBox>("Combo2")->count(), 0);
    child<QPushButton>("Add")->click();
    EXPECT_EQ(test::messages().texts(), QStringList{QStringLiteral("Data Missing")});
    EXPECT_EQ(rows(QStringLiteral("SELECT count(*) FROM BankTr")), QStringLiteral("0"));
}

} // namespace
} // namespace qm
