#pragma once

#include <QVariant>

namespace qm {

class Connection;

// The next number after `last` (a null `last` gives 1).  A 16-bit number stops
// at 32767: past it DbError(NumberExhausted) says which number ran out, so a
// posting is refused rather than wrapped.
enum class NumberWidth { Bits16, Bits32 };
qint64 NextNumberAfter(const QVariant& last, NumberWidth width, const QString& what);

// Which row holds a table's last number: the one with the highest number (the
// last row of an ascending order on the column), or the row added last (the
// highest row id: the order rows were stored in).
enum class LastBy { HighestNumber, StoredOrder };

// One numbering: where its last number is stored and how wide it is.
struct NumberRule {
    const char* table;
    const char* column;
    LastBy lastBy;
    NumberWidth width;
    const char* what; // named in the message when the numbers run out
};

// The numberings of the program, each taken as the last stored number plus one.
namespace Numbering {
// Expenditure, miscellaneous income and cash sent to the bank: each book
// counts on its own from its highest number, in 32 bits.
inline constexpr NumberRule CashBookEntry{"transactions", "TransactionNumber",
                                          LastBy::HighestNumber, NumberWidth::Bits32,
                                          "cash-book entry number"};
inline constexpr NumberRule LedgerEntry{"Ledger", "TransactionNumber", LastBy::HighestNumber,
                                        NumberWidth::Bits32, "ledger entry number"};
// The monthly fee receipt numbers from the ledger's last row.
inline constexpr NumberRule MonthlyReceipt{"Ledger", "TransactionNumber", LastBy::StoredOrder,
                                           NumberWidth::Bits32, "receipt number"};
// The one-time fee receipt numbers each book from its own last row.
inline constexpr NumberRule OneTimeReceiptLedger{"Ledger", "TransactionNumber", LastBy::StoredOrder,
                                                 NumberWidth::Bits32, "ledger entry number"};
inline constexpr NumberRule OneTimeReceipt{"transactions", "TransactionNumber", LastBy::StoredOrder,
                                           NumberWidth::Bits32, "receipt number"};
// A new account follows the highest automatic key of Accounts, whatever
// numbers are stored; a new account type the highest type number.
inline constexpr NumberRule AccountNumber{"Accounts", "AccountID", LastBy::HighestNumber,
                                          NumberWidth::Bits32, "account number"};
inline constexpr NumberRule AccountType{"Account_Types", "AccountTypeID", LastBy::HighestNumber,
                                        NumberWidth::Bits32, "account type number"};
inline constexpr NumberRule StudentNumber{"school", "vno", LastBy::HighestNumber,
                                          NumberWidth::Bits16, "student number"};
// Shown in advance by the new teacher, staff and bank account windows.
inline constexpr NumberRule TeacherId{"teacher", "id", LastBy::HighestNumber, NumberWidth::Bits32,
                                      "teacher number"};
inline constexpr NumberRule StaffId{"nteach", "id", LastBy::HighestNumber, NumberWidth::Bits32,
                                    "staff number"};
inline constexpr NumberRule BankId{"Bank", "id", LastBy::HighestNumber, NumberWidth::Bits32,
                                   "bank account number"};
} // namespace Numbering

// The last stored number of `column` in `table`, read with one indexed query
// on the connection, so inside the caller's unit of work it sees the rows the
// caller has added.  Null when the table is empty.
QVariant LastStoredNumber(Connection& connection, const QString& table, const QString& column,
                          LastBy lastBy);

// The rule's last stored number plus one, 1 for an empty table.  Take it
// inside the unit of work that writes the new row.
qint64 NextNumber(Connection& connection, const NumberRule& rule);

} // namespace qm
