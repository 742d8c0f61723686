/*
 * Tests the posting helpers apart from any window: the order of RefusePosting's checks,
 * NextEntryNumber's counting per book, the exact columns PostToBook, WriteBookRow and WriteBankRow
 * fill, and WriteAsOneUnit's all-or-nothing commit. The fixture tests run on a fresh program
 * folder's database. row() renders one row by id and appends the storage type of its number, so a
 * number stored as text would show.
 */
#include "cashbook/Posting.h"

#include "ScriptedServices.h"
#include "TempProgramFolder.h"
#include "UiTestUtil.h"
#include "core/DbError.h"
#include "db/Connection.h"
#include "db/Database.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace qm {
namespace {

class PostingTest : public ::testing::Test {
protected:
    PostingTest() { test::messages().clear(); }
    // Writes are turned back on in case a test left the connection read-only.
    ~PostingTest() override { db().exec(QStringLiteral("PRAGMA query_only = 0")); }

    static Connection& db() { return DbConnection(); }
    // The row as "number|date|description|account|withdrawal|deposit", null as "~".
    static QString row(const QString& table, qint64 id) {
        // The table name goes into the SQL text and the id is bound as a parameter. The storage
        // type of TransactionNumber is appended last.
        return db()
            .scalar(QStringLiteral("SELECT TransactionNumber || '|' || TransactionDate || '|' || "
                                   "Description || '|' || AccountID || '|' || "
                                   "ifnull(WithdrawalAmount, '~') || '|' || "
                                   "ifnull(DepositAmount, '~') || '|' || typeof(TransactionNumber) "
                                   "FROM %1 WHERE id = ?")
                        .arg(table),
                    {id})
            .toString();
    }

    test::TempProgramFolder folder;
};

// Each refusal names the box the cursor goes back to: "Data Missing" at the
// first empty one, then the amount's own refusal.
TEST(RefusePosting, NamesTheBoxItIsAbout) {
    const QString missing = QStringLiteral("Data Missing");
    // A plain TEST with no database, since refusals depend only on the three inputs. Earlier boxes
    // win: with everything empty only the description is named, and because an amount of 0 is
    // accepted, the account comes next. nullopt means accepted.
    const struct {
        const char* description;
        const char* amount;
        bool account;
        std::optional<PostingRefusal> refused;
    } cases[] = {
        {"", "", false, PostingRefusal{missing, PostingBox::Description}},
        {"Rent", "", false, PostingRefusal{missing, PostingBox::Amount}},
        {"Rent", "0", false, PostingRefusal{missing, PostingBox::Account}},
        {"Rent", "1,2", true,
         PostingRefusal{QStringLiteral("\"Amount\" is not an amount: type digits with at most "
                                       "one decimal point, without commas, signs or letters. "
                                       "Nothing was saved."),
                        PostingBox::Amount}},
        {"Rent", "0", true, std::nullopt},
        {"Rent", "12.5", true, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.description) + "/" + c.amount);
        EXPECT_EQ(RefusePosting(QString::fromLatin1(c.description), QString::fromLatin1(c.amount),
                                c.account),
                  c.refused);
    }
}

TEST_F(PostingTest, EachBookCountsOnItsOwnFromItsHighestNumber) {
    // With no rows, each book starts at 1.
    EXPECT_EQ(NextEntryNumber(db(), Book::CashBook), 1);
    EXPECT_EQ(NextEntryNumber(db(), Book::Ledger), 1);
    // The next number is the highest plus one, whatever the insert order: 10 and 3 give 11, and 25
    // and 7 give 26.
    db().exec(QStringLiteral("INSERT INTO transactions (TransactionNumber) VALUES (10), (3)"));
    db().exec(QStringLiteral("INSERT INTO Ledger (TransactionNumber) VALUES (25), (7)"));
    EXPECT_EQ(NextEntryNumber(db(), Book::CashBook), 11);
    EXPECT_EQ(NextEntryNumber(db(), Book::Ledger), 26);
    // Numbers pass the 16-bit limit.
    db().exec(QStringLiteral("INSERT INTO Ledger (TransactionNumber) VALUES (32767)"));
    EXPECT_EQ(NextEntryNumber(db(), Book::Ledger), 32768);
    // At 2147483647, the largest 32-bit value, there is no next number, so DbError is thrown.
    db().exec(QStringLiteral("INSERT INTO Ledger (TransactionNumber) VALUES (2147483647)"));
    EXPECT_THROW(NextEntryNumber(db(), Book::Ledger), DbError);
    // An exhausted ledger leaves the cash book's counter alone.
    EXPECT_EQ(NextEntryNumber(db(), Book::CashBook), 11);
}

TEST_F(PostingTest, WritesEachBookRowExactly) {
    // The seeded rows take id 1, so the posted rows are id 2.
    db().exec(QStringLiteral("INSERT INTO transactions (TransactionNumber) VALUES (10)"));
    db().exec(QStringLiteral("INSERT INTO Ledger (TransactionNumber) VALUES (25)"));
    // 12345000 minor units show as 1234.5, so one unit is 10000 minor units; likewise, 5000 below
    // gives 0.5.
    const BookEntry paid{QDate(2024, 4, 1), QStringLiteral("Chalk's box\r\nand dusters"), 12,
                         Money::fromMinorUnits(12345000), MoneyWay::Withdrawal};
    // PostToBook returns the number it used, counted separately for each book.
    EXPECT_EQ(PostToBook(db(), Book::CashBook, paid), 11);
    EXPECT_EQ(PostToBook(db(), Book::Ledger, paid), 26);
    EXPECT_EQ(row(QStringLiteral("transactions"), 2),
              QStringLiteral("11|2024-04-01|Chalk's box\r\nand dusters|12|1234.5|~|integer"));
    EXPECT_EQ(row(QStringLiteral("Ledger"), 2),
              QStringLiteral("26|2024-04-01|Chalk's box\r\nand dusters|12|1234.5|~|integer"));

    const BookEntry received{QDate(2024, 4, 2), QStringLiteral("Hall rent"), 9,
                             Money::fromMinorUnits(5000), MoneyWay::Deposit};
    // WriteBookRow uses the given number, 40, instead of counting. The deposit fills DepositAmount
    // and leaves WithdrawalAmount null.
    WriteBookRow(db(), Book::CashBook, 40, received);
    EXPECT_EQ(row(QStringLiteral("transactions"), 3),
              QStringLiteral("40|2024-04-02|Hall rent|9|~|0.5|integer"));
}

TEST_F(PostingTest, WritesBankRowsInTheirOwnColumns) {
    // The first row's voucher contains a quote and the second's is empty. 70000 and 10000 minor
    // units show as 7.0 and 1.0.
    WriteBankRow(db(), {QStringLiteral("CH-0'7"), QDate(2024, 5, 6), Money::fromMinorUnits(70000),
                        MoneyWay::Withdrawal, QStringLiteral("0012-55"), 14});
    WriteBankRow(db(), {QString(), QDate(2024, 5, 7), Money::fromMinorUnits(10000),
                        MoneyWay::Deposit, QStringLiteral("0012-55"), 20});
    const QString sql = QStringLiteral(
        "SELECT group_concat(VoucherNumber || '|' || TransactionDate || '|' || "
        "ifnull(DepositAmount, '~') || '|' || ifnull(WithdrawalAmount, '~') || '|' || "
        "BankAccount || '|' || AccountID, ';') FROM (SELECT * FROM BankTr ORDER BY id)");
    // The empty voucher shows as an empty field instead of dropping the row, so it is stored as ''
    // and not null. Each way fills only its own amount column.
    EXPECT_EQ(db().scalar(sql).toString(),
              QStringLiteral("CH-0'7|2024-05-06|~|7.0|0012-55|14;|2024-05-07|1.0|~|0012-55|20"));
}

TEST_F(PostingTest, OneUnitCommitsAllOrShowsTheFailureAfterRollingBack) {
    const BookEntry entry{QDate(2024, 4, 1), QStringLiteral("Ink"), 9, Money::fromMinorUnits(10000),
                          MoneyWay::Withdrawal};
    // Success returns true and shows no message.
    EXPECT_TRUE(
        WriteAsOneUnit(db(), QStringLiteral("The expense was not saved."), [&](Connection& c) {
            PostToBook(c, Book::CashBook, entry);
            PostToBook(c, Book::Ledger, entry);
        }));
    EXPECT_TRUE(test::messages().texts().isEmpty());

    // The ledger row fails after the cash-book row: neither stays.
    db().exec(QStringLiteral("INSERT INTO Ledger (TransactionNumber) VALUES (2147483647)"));
    // The cash-book row is written first, then the exhausted ledger counter throws. False is
    // returned, and after the rollback only the first call's cash-book row remains.
    EXPECT_FALSE(
        WriteAsOneUnit(db(), QStringLiteral("The expense was not saved."), [&](Connection& c) {
            PostToBook(c, Book::CashBook, entry);
            PostToBook(c, Book::Ledger, entry);
        }));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM transactions")).toLongLong(), 1);
    // The failure message begins with the text passed in.
    ASSERT_EQ(test::messages().texts().size(), 1);
    EXPECT_TRUE(
        test::messages().texts().first().startsWith(QStringLiteral("The expense was not saved.")));
}

} // namespace
} // namespace qm
