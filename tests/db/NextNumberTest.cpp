/*
 * Tests NextNumber and LastStoredNumber, which choose the next number for a numbering rule from
 * rows already stored. Each test gets a fresh database in a temporary program folder and writes
 * rows straight into Ledger, transactions or school. The cases cover empty tables, the seeded
 * accounts and types, gaps left by deleted rows, rules that follow the highest number against
 * rules that follow the row stored last, rows added inside an open Transaction, each rule's upper
 * limit, and whether compaction keeps the stored row order.
 */
#include "db/NextNumber.h"

#include "TempProgramFolder.h"
#include "core/DbError.h"
#include "db/Database.h"

#include <gtest/gtest.h>

using namespace qm;

namespace {

class NextNumberTest : public ::testing::Test {
protected:
    // Adds one row per number, each with a deposit of 1. The table name is spliced into the SQL
    // text while the number is bound, so only literal table names belong here.
    void addEntries(const char* table, std::initializer_list<qint64> numbers) {
        for (qint64 number : numbers)
            db.exec(
                QStringLiteral("INSERT INTO %1 (TransactionNumber, DepositAmount) VALUES (?, 1)")
                    .arg(QLatin1String(table)),
                {number});
    }

    // Declared before db, so the temporary folder is constructed first and db is bound to
    // DbConnection() afterwards.
    test::TempProgramFolder folder;
    Connection& db = DbConnection();
};

} // namespace

TEST_F(NextNumberTest, AnEmptyTableStartsAtOne) {
    for (const NumberRule& rule :
         {Numbering::CashBookEntry, Numbering::LedgerEntry, Numbering::MonthlyReceipt,
          Numbering::OneTimeReceipt, Numbering::StudentNumber, Numbering::TeacherId,
          Numbering::StaffId, Numbering::BankId}) {
        SCOPED_TRACE(rule.what);
        EXPECT_EQ(NextNumber(db, rule), 1);
    }
}

TEST_F(NextNumberTest, TheFreshDatabaseNumbersAccountsFromNineAndTypesFromEight) {
    EXPECT_EQ(NextNumber(db, Numbering::AccountNumber), 9);
    EXPECT_EQ(NextNumber(db, Numbering::AccountType), 8) << "types 1, 2, 5, 6, 7 stored in order";
}

TEST_F(NextNumberTest, HighestNumberOrStoredOrderAfterGaps) {
    // Rows go in as 1, 2, 7, 3. LastBy::HighestNumber sees 7, so LedgerEntry gives 8.
    // MonthlyReceipt and OneTimeReceiptLedger follow the row stored last, which holds 3, and give
    // 4.
    addEntries("Ledger", {1, 2, 7, 3});
    EXPECT_EQ(LastStoredNumber(db, QStringLiteral("Ledger"), QStringLiteral("TransactionNumber"),
                               LastBy::HighestNumber)
                  .toLongLong(),
              7);
    EXPECT_EQ(NextNumber(db, Numbering::LedgerEntry), 8);
    EXPECT_EQ(NextNumber(db, Numbering::MonthlyReceipt), 4) << "the row added last holds 3";
    EXPECT_EQ(NextNumber(db, Numbering::OneTimeReceiptLedger), 4);

    db.exec(QStringLiteral("INSERT INTO school (vno) VALUES (3), (12), (5)"));
    EXPECT_EQ(NextNumber(db, Numbering::StudentNumber), 13);
    // Only 1 and 2 remain, so both rules give 3: the highest is 2 and the last stored is also 2.
    db.exec(QStringLiteral("DELETE FROM Ledger WHERE TransactionNumber IN (3, 7)"));
    EXPECT_EQ(NextNumber(db, Numbering::LedgerEntry), 3);
    EXPECT_EQ(NextNumber(db, Numbering::MonthlyReceipt), 3);
}

TEST_F(NextNumberTest, InsideAUnitOfWorkTheCallersNewRowCounts) {
    addEntries("transactions", {4});
    // With the unit open, the row inserted with NextNumber (4 + 1 = 5) is already visible to later
    // calls, so both cash-book rules give 6.
    Transaction unit(db);
    addEntries("transactions", {NextNumber(db, Numbering::CashBookEntry)});
    EXPECT_EQ(NextNumber(db, Numbering::CashBookEntry), 6);
    EXPECT_EQ(NextNumber(db, Numbering::OneTimeReceipt), 6);
}

TEST_F(NextNumberTest, EachNumberingStopsAtItsOwnLimit) {
    addEntries("Ledger", {32767});
    // After 32767 both ledger rules give 32768, so neither is held to a 16-bit range.
    EXPECT_EQ(NextNumber(db, Numbering::OneTimeReceiptLedger), 32768) << "not narrowed";
    EXPECT_EQ(NextNumber(db, Numbering::MonthlyReceipt), 32768) << "not narrowed";
    db.exec(QStringLiteral("INSERT INTO school (vno) VALUES (32767)"));
    addEntries("Ledger", {2147483647});
    // School now holds vno 32767 and Ledger 2147483647 as both its highest and its last row. Each
    // of these rules must then throw NumberExhausted with a message naming its kind of number.
    const std::pair<NumberRule, const char*> exhausted[] = {
        {Numbering::StudentNumber, "student number"},
        {Numbering::MonthlyReceipt, "receipt number"},
        {Numbering::OneTimeReceiptLedger, "ledger entry number"}};
    for (const auto& [rule, what] : exhausted) {
        SCOPED_TRACE(what);
        try {
            NextNumber(db, rule);
            ADD_FAILURE() << "a number past the limit was issued";
        } catch (const DbError& error) {
            EXPECT_EQ(error.code(), DbError::NumberExhausted);
            EXPECT_TRUE(error.message().contains(QLatin1String(what)));
        }
    }
}

TEST_F(NextNumberTest, CompactionKeepsTheStoredOrder) {
    // Stored order is 9, 5, 2, and deleting 9 leaves 2 last. After CompactAndRepair the
    // last-stored rule must still see 2 and give 3.
    addEntries("Ledger", {9, 5, 2});
    db.exec(QStringLiteral("DELETE FROM Ledger WHERE TransactionNumber = 9"));
    CompactAndRepair();
    EXPECT_EQ(NextNumber(DbConnection(), Numbering::MonthlyReceipt), 3);
}
