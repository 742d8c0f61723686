#pragma once

#include "core/Money.h"
#include "db/NextNumber.h"

#include <QDate>
#include <QString>
#include <functional>
#include <optional>

namespace qm {

class Connection;

// The two books that share one row shape.
enum class Book { CashBook, Ledger };

// Which amount column a row fills; the other stays unwritten.
enum class MoneyWay { Withdrawal, Deposit };

// One row of the cash book or the ledger.
struct BookEntry {
    QDate date; // the day only
    QString description;
    qint64 account = 0; // an AccountNumber of Accounts
    Money amount;
    MoneyWay way = MoneyWay::Withdrawal;
};

// One row of the bank book.
struct BankEntry {
    QString voucher; // cheque or voucher number as typed
    QDate date;
    Money amount;
    MoneyWay way = MoneyWay::Withdrawal;
    QString bankAccount; // an Account of Bank
    qint64 account = 0;  // the account on the other side
};

// The book's next entry number.  Call it inside the unit of work that writes
// the entry, so two postings never take one number.
qint64 NextEntryNumber(Connection& connection, Book book);

// Writes the entry under `number` (receipts share one number across rows).
void WriteBookRow(Connection& connection, Book book, qint64 number, const BookEntry& entry);

// Takes the book's next number and writes the entry under it; returns the number.
qint64 PostToBook(Connection& connection, Book book, const BookEntry& entry);

void WriteBankRow(Connection& connection, const BankEntry& entry);

// The caption the posting windows' amount box is named by in a refusal.
QString PostingAmountBox();

// The box of a posting window a refusal is about.
enum class PostingBox { Description, Amount, Account };

struct PostingRefusal {
    QString message;
    PostingBox box = PostingBox::Description;
    friend bool operator==(const PostingRefusal&, const PostingRefusal&) = default;
};

// Why a posting window's "Add" writes nothing, none when it may post: "Data
// Missing" at the first required box left empty (description, amount,
// account number, in that order), then the amount box's refusal when its
// text is not an amount.
std::optional<PostingRefusal> RefusePosting(const QString& description, const QString& amountText,
                                            bool accountChosen);

// Miscellaneous income: a cash-book row and a ledger row, both deposits, each
// under its book's next number.  Call it inside a unit of work.
void PostIncome(Connection& connection, const BookEntry& income);

// How an expense is paid.
enum class PaymentMode { Cash, FromBank, Credit };

// An expense: a ledger row in every mode, with a cash-book row when paid in
// cash or a bank-book row (cheque and bank account as typed) when paid from
// a bank account.  Only the books written are numbered.  Call it inside a
// unit of work.
void PostExpense(Connection& connection, PaymentMode mode, const BookEntry& expense,
                 const QString& cheque, const QString& bankAccount);

// Cash taken to a bank account: paid out of the cash book, paid into the
// bank book under `bankAccount` with the voucher as typed, and a deposit in
// the ledger.  Call it inside a unit of work.
void PostCashToBank(Connection& connection, const BookEntry& sent, const QString& voucher,
                    const QString& bankAccount);

// Runs `write` as one unit of work.  True once it is committed.  On failure
// the unit is rolled back before the failure is logged and shown with `what`
// (a whole sentence), so no message box stands while the unit is open.
bool WriteAsOneUnit(Connection& connection, const QString& what,
                    const std::function<void(Connection&)>& write);

} // namespace qm
