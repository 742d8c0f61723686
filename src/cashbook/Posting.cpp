/*
 * Writes entries to the cash book, the ledger and the bank book. Each posting function copies its
 * entry and forces the money direction each book needs. It writes rows through PostToBook, which
 * numbers and inserts, or through WriteBankRow. RefusePosting checks a window's input before
 * anything is written. WriteAsOneUnit wraps a posting in a transaction so that its rows are
 * committed together or not at all.
 */
#include "cashbook/Posting.h"

#include "core/DbError.h"
#include "core/Failures.h"
#include "core/Log.h"
#include "core/Messages.h"
#include "core/TypedAmount.h"
#include "db/Connection.h"

#include <stdexcept>

namespace qm {

namespace {

// Each book draws its entry numbers from its own rule, so cash-book and ledger numbers advance
// independently.
const NumberRule& ruleOf(Book book) {
    return book == Book::CashBook ? Numbering::CashBookEntry : Numbering::LedgerEntry;
}

// Fixed statements: the table and column names are never taken from input.
QString insertOf(Book book, MoneyWay way) {
    const QString table =
        book == Book::CashBook ? QStringLiteral("transactions") : QStringLiteral("Ledger");
    const QString column = way == MoneyWay::Withdrawal ? QStringLiteral("WithdrawalAmount")
                                                       : QStringLiteral("DepositAmount");
    // For Book::Ledger and MoneyWay::Deposit this gives "INSERT INTO Ledger (TransactionNumber,
    // TransactionDate, Description, AccountID, DepositAmount) VALUES (?, ?, ?, ?, ?)"; only four
    // distinct statements can arise.
    return QStringLiteral("INSERT INTO %1 (TransactionNumber, TransactionDate, Description, "
                          "AccountID, %2) VALUES (?, ?, ?, ?, ?)")
        .arg(table, column);
}

} // namespace

qint64 NextEntryNumber(Connection& connection, Book book) {
    return NextNumber(connection, ruleOf(book));
}

void WriteBookRow(Connection& connection, Book book, qint64 number, const BookEntry& entry) {
    Statement insert = connection.cached(insertOf(book, entry.way));
    // Values are bound in the statement's column order, with the amount as a double; the amount
    // column that is not named stays unwritten.
    insert.bindAll({number, entry.date, entry.description, entry.account, entry.amount.toDouble()});
    insert.run();
}

qint64 PostToBook(Connection& connection, Book book, const BookEntry& entry) {
    // The number is taken just before the insert on the same connection, so inside one unit of
    // work the number and its row go together.
    const qint64 number = NextEntryNumber(connection, book);
    WriteBookRow(connection, book, number, entry);
    return number;
}

void WriteBankRow(Connection& connection, const BankEntry& entry) {
    const QString column = entry.way == MoneyWay::Withdrawal ? QStringLiteral("WithdrawalAmount")
                                                             : QStringLiteral("DepositAmount");
    Statement insert = connection.cached(
        QStringLiteral("INSERT INTO BankTr (VoucherNumber, TransactionDate, %1, BankAccount, "
                       "AccountID) VALUES (?, ?, ?, ?, ?)")
            .arg(column));
    // The bound order follows the column list: voucher, date, amount, bank account, then the
    // account on the other side.
    insert.bindAll(
        {entry.voucher, entry.date, entry.amount.toDouble(), entry.bankAccount, entry.account});
    insert.run();
}

QString PostingAmountBox() {
    return QStringLiteral("Amount");
}

std::optional<PostingRefusal> RefusePosting(const QString& description, const QString& amountText,
                                            bool accountChosen) {
    const QString missing = QStringLiteral("Data Missing");
    // The checks run in a fixed order and stop at the first failure. An empty description with no
    // account chosen is refused at the description box, not the account box.
    if (description.isEmpty())
        return PostingRefusal{missing, PostingBox::Description};
    if (amountText.isEmpty())
        return PostingRefusal{missing, PostingBox::Amount};
    if (!accountChosen)
        return PostingRefusal{missing, PostingBox::Account};
    // The amount is parsed only once all three boxes have passed; its refusal names the box by
    // PostingAmountBox().
    QString refusal = TypedAmountRefusal(ReadTypedAmount(amountText), PostingAmountBox());
    if (!refusal.isEmpty())
        return PostingRefusal{std::move(refusal), PostingBox::Amount};
    return std::nullopt;
}

void PostIncome(Connection& connection, const BookEntry& income) {
    // The copy is made a deposit whatever way the caller set, and the two rows take separate
    // numbers from their own books.
    BookEntry deposit = income;
    deposit.way = MoneyWay::Deposit;
    PostToBook(connection, Book::CashBook, deposit);
    PostToBook(connection, Book::Ledger, deposit);
}

void PostExpense(Connection& connection, PaymentMode mode, const BookEntry& expense,
                 const QString& cheque, const QString& bankAccount) {
    BookEntry withdrawal = expense;
    withdrawal.way = MoneyWay::Withdrawal;
    // Credit matches neither test, so only the ledger row is written and no cash-book number is
    // used.
    if (mode == PaymentMode::Cash)
        PostToBook(connection, Book::CashBook, withdrawal);
    if (mode == PaymentMode::FromBank)
        WriteBankRow(connection, {cheque, withdrawal.date, withdrawal.amount, MoneyWay::Withdrawal,
                                  bankAccount, withdrawal.account});
    PostToBook(connection, Book::Ledger, withdrawal);
}

void PostCashToBank(Connection& connection, const BookEntry& sent, const QString& voucher,
                    const QString& bankAccount) {
    BookEntry paidOut = sent;
    paidOut.way = MoneyWay::Withdrawal;
    PostToBook(connection, Book::CashBook, paidOut);
    // The bank row is a deposit while the cash-book row is a withdrawal; the bank row carries the
    // voucher rather than an entry number.
    WriteBankRow(connection,
                 {voucher, sent.date, sent.amount, MoneyWay::Deposit, bankAccount, sent.account});
    BookEntry deposit = sent;
    deposit.way = MoneyWay::Deposit;
    PostToBook(connection, Book::Ledger, deposit);
}

bool WriteAsOneUnit(Connection& connection, const QString& what,
                    const std::function<void(Connection&)>& write) {
    std::optional<DbError> failure;
    try {
        // The Transaction lives only inside the try block. When write throws, it is destroyed and
        // rolled back before ShowFailure opens a message box.
        Transaction unit(connection);
        write(connection);
        unit.commit();
        return true;
    } catch (const DbError& error) {
        failure = error;
    } catch (const std::exception& error) {
        // Any other standard exception from write is reported as a conversion failure carrying its
        // what() text, so callers only ever see true or false.
        failure = DbError(DbError::ConversionFailed, QString::fromUtf8(error.what()));
    }
    ShowFailure(what, *failure);
    return false;
}

} // namespace qm
