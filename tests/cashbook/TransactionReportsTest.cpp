/*
 * Checks the orders that transaction reports print from: each builds a report file, a selection
 * formula, a caption and a heading, all compared here character for character. The account and
 * ledger orders come back empty unless the account text is digits only. The last test puts ledger
 * rows into a fresh program folder's database and checks the balance brought into a date range.
 */
#include "cashbook/TransactionReports.h"

#include "TempProgramFolder.h"
#include "UiTestUtil.h"
#include "db/Connection.h"
#include "db/Database.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

const QDate kFrom(2010, 2, 13);
const QDate kTo(2010, 3, 15);

TEST(TransactionReportsTest, FormulasStandCharacterForCharacter) {
    // Month and day are padded to two digits inside the formula's Date (year,month,day) form.
    EXPECT_EQ(FormulaDate(QDate(2009, 4, 1)), QStringLiteral("Date (2009,04,01)"));

    const ReportOrder range = DateRangeReport(kFrom, kTo);
    EXPECT_EQ(range.file, QStringLiteral("trans.rpt"));
    EXPECT_EQ(range.selection, QStringLiteral("{Transactions.TransactionDate} In Date "
                                              "(2010,02,13) To Date (2010,03,15)"));
    EXPECT_EQ(range.caption, QStringLiteral("Transactions Report for Selected Date Range"));
    EXPECT_EQ(range.heading, range.caption);

    const ReportOrder detail = DetailReport(kFrom, kTo);
    EXPECT_EQ(detail.file, QStringLiteral("trans_detail.rpt"));
    EXPECT_EQ(detail.selection, range.selection);
    EXPECT_EQ(detail.caption, QStringLiteral("Detailed Transactions Report"));
    EXPECT_TRUE(detail.heading.isEmpty());

    // With no date range only the account type is tested. With a range, the range is joined by a
    // lowercase "and", and type 0 is still printed as a number.
    EXPECT_EQ(AccountTypeReport(8, std::nullopt).selection,
              QStringLiteral("{Accounts.AccounttypeID} = 8"));
    const ReportOrder byType = AccountTypeReport(0, std::make_pair(kFrom, kTo));
    EXPECT_EQ(byType.selection, QStringLiteral("{Accounts.AccounttypeID} = 0 and "
                                               "{transactions.transactiondate} in Date "
                                               "(2010,02,13) To Date (2010,03,15)"));
    EXPECT_EQ(byType.heading, QStringLiteral("Transactions Report for Selected Account Type"));

    const std::optional<ReportOrder> account =
        AccountReport(QStringLiteral("0012"), std::make_pair(kFrom, kTo));
    ASSERT_TRUE(account.has_value());
    // The account text goes into the formula as written, so its leading zeros stay.
    EXPECT_EQ(account->selection, QStringLiteral("{Transactions.AccountID} = 0012 and "
                                                 "{transactions.transactiondate} in Date "
                                                 "(2010,02,13) To Date (2010,03,15)"));
    EXPECT_EQ(account->heading, QStringLiteral("Transactions Report for Selected Account"));
    EXPECT_EQ(AccountReport(QStringLiteral("12"), std::nullopt)->selection,
              QStringLiteral("{Transactions.AccountID} = 12"));
}

TEST(TransactionReportsTest, AnAccountTextOtherThanDigitsPrintsNothing) {
    // Only ASCII digits pass, so nothing but a number reaches the selection formula: empty text,
    // letters, spaces anywhere, a sign, a point, words after the number and digits of another
    // script each give no order.
    for (const char* text : {"", "12a", "1 2", " 12", "-3", "1.5", "12 or 1=1", "١٢"})
        EXPECT_FALSE(AccountReport(QString::fromUtf8(text), std::nullopt).has_value()) << text;
}

TEST(TransactionReportsTest, LedgerFormulaAndHeading) {
    const std::optional<ReportOrder> all =
        LedgerReport(QStringLiteral("9"), QStringLiteral("Hall"), std::nullopt);
    ASSERT_TRUE(all.has_value());
    EXPECT_EQ(all->file, QStringLiteral("trans_ledger.rpt"));
    EXPECT_EQ(all->selection, QStringLiteral("{Ledger.AccountID} = 9"));
    EXPECT_EQ(all->heading, QStringLiteral("Ledger Report for Hall"));
    EXPECT_EQ(all->caption, all->heading);
    // An empty name still gives a formula, and here the range is tested on the Ledger table's own
    // date.
    EXPECT_EQ(LedgerReport(QStringLiteral("9"), QString(), std::make_pair(kFrom, kTo))->selection,
              QStringLiteral("{Ledger.AccountID} = 9 and {Ledger.transactiondate} in Date "
                             "(2010,02,13) To Date (2010,03,15)"));
    EXPECT_FALSE(LedgerReport(QStringLiteral("9x"), QString(), std::nullopt).has_value());
}

TEST(TransactionReportsTest, BalanceBroughtForwardSumsTheAccountsEarlierEntriesExactly) {
    test::TempProgramFolder folder;
    Connection& db = DbConnection();
    db.exec(QStringLiteral(
        "INSERT INTO Ledger (TransactionNumber, TransactionDate, AccountID, WithdrawalAmount, "
        "DepositAmount) VALUES (1, '2010-02-01', 9, NULL, 0.1), (2, '2010-02-12', 9, NULL, 0.2), "
        "(3, '2010-02-12', 9, 0.05, NULL), (4, '2010-02-13', 9, NULL, 100), "
        "(5, '2010-01-01', 10, NULL, 7)"));
    // Account 9 has 0.1 + 0.2 − 0.05 = 0.25 before kFrom, which is 2500 minor units. The 100
    // entered on kFrom itself is left out, so only strictly earlier days count.
    EXPECT_EQ(BalanceBroughtForward(db, 9, kFrom), Money::fromMinorUnits(2500));
    EXPECT_EQ(BalanceBroughtForward(db, 9, QDate(2010, 2, 1)), Money());
    // Account 10's single deposit of 7 gives 70000, ten thousand minor units to the unit, and
    // account 9's rows do not mix in.
    EXPECT_EQ(BalanceBroughtForward(db, 10, kFrom), Money::fromMinorUnits(70000));
}

} // namespace
} // namespace qm
