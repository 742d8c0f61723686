#pragma once

#include "core/Money.h"

#include <QList>
#include <QString>
#include <optional>

namespace qm {

class Connection;

// A school bank account: a Bank row, tied to its Accounts row of type 7 only
// by the account number, which both hold as text.
struct BankDetails {
    qint64 id = 0;
    QString bankName;
    QString branchCode;
    QString address;
    QString account; // the bank account number
    QString accountType;
    QString phone;
    QString operators;
    Money balance; // the opening balance; no posting changes it
};

inline constexpr qint64 kBankAccountType = 7;

// The id the next bank account will most likely get, shown in advance.
qint64 NextBankId(Connection& connection);
QList<qint64> BankIds(Connection& connection);

// The Accounts row and the Bank row, in one unit of work.
void CreateBankAccount(Connection& connection, const BankDetails& bank);

// The first row found; null columns read as empty texts.
std::optional<BankDetails> FindBankById(Connection& connection, qint64 id);
std::optional<BankDetails> FindBankByAccount(Connection& connection, const QString& account);

// Rewrites the details of the row with bank.id, never the balance nor the
// Accounts row.  False when that row is no longer there.
bool UpdateBankDetails(Connection& connection, const BankDetails& bank);

} // namespace qm
