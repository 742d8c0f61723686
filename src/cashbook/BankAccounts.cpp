/*
 * Stores and reads school bank accounts. Creating one writes an Accounts row of type
 * kBankAccountType under a fresh account number, then a Bank row, inside one Transaction. Lookups
 * by id or by account text share one query and take the first row. An update rewrites only the
 * descriptive Bank columns.
 */
#include "cashbook/BankAccounts.h"

#include "cashbook/Posting.h"
#include "db/Connection.h"
#include "db/NextNumber.h"

#include <cmath>

namespace qm {

namespace {

std::optional<BankDetails> findBank(Connection& connection, const QString& where,
                                    const QVariant& key) {
    // The column name is put into the SQL with arg; only the value is bound. The callers in this
    // file pass only "id" or "Account".
    Statement query = connection.prepare(
        QStringLiteral("SELECT id, bank_name, branch_code, address, Account, account_type, phone, "
                       "operators, balance FROM Bank WHERE %1 = ? ORDER BY rowid LIMIT 1")
            .arg(where));
    query.bind(1, key);
    if (!query.step())
        return std::nullopt;
    BankDetails bank;
    bank.id = query.value(0).toLongLong();
    bank.bankName = query.value(1).toString();
    bank.branchCode = query.value(2).toString();
    bank.address = query.value(3).toString();
    bank.account = query.value(4).toString();
    bank.accountType = query.value(5).toString();
    bank.phone = query.value(6).toString();
    bank.operators = query.value(7).toString();
    // A balance no amount box could have produced shows as 0.
    const double balance = query.value(8).toDouble();
    // A null, non-numeric, infinite or huge value (for example 5e12) leaves bank.balance at its
    // default.
    if (std::isfinite(balance) && std::abs(balance) < 1e12)
        bank.balance = Money::fromDouble(balance);
    return bank;
}

} // namespace

qint64 NextBankId(Connection& connection) {
    return NextNumber(connection, Numbering::BankId);
}

QList<qint64> BankIds(Connection& connection) {
    Statement query = connection.prepare(QStringLiteral("SELECT id FROM Bank ORDER BY rowid"));
    QList<qint64> ids;
    while (query.step())
        ids.append(query.int64(0));
    return ids;
}

void CreateBankAccount(Connection& connection, const BankDetails& bank) {
    // commit() is reached only when neither insert throws.
    Transaction unit(connection);
    // The Accounts row's name is the bank account number text, which is how it and the Bank row
    // match.
    const qint64 number = NextNumber(connection, Numbering::AccountNumber);
    connection.exec(QStringLiteral("INSERT INTO Accounts (AccountNumber, AccountName, "
                                   "AccountTypeID) VALUES (?, ?, ?)"),
                    {number, bank.account, kBankAccountType});
    // The id is not written here, so the number NextBankId showed earlier is not passed on.
    connection.exec(
        QStringLiteral("INSERT INTO Bank (bank_name, branch_code, address, Account, account_type, "
                       "phone, operators, balance) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
        {bank.bankName, bank.branchCode, bank.address, bank.account, bank.accountType, bank.phone,
         bank.operators, bank.balance.toDouble()});
    unit.commit();
}

std::optional<BankDetails> FindBankById(Connection& connection, qint64 id) {
    return findBank(connection, QStringLiteral("id"), id);
}

std::optional<BankDetails> FindBankByAccount(Connection& connection, const QString& account) {
    return findBank(connection, QStringLiteral("Account"), account);
}

bool UpdateBankDetails(Connection& connection, const BankDetails& bank) {
    connection.exec(QStringLiteral("UPDATE Bank SET bank_name = ?, branch_code = ?, address = ?, "
                                   "Account = ?, account_type = ?, phone = ?, operators = ? "
                                   "WHERE id = ?"),
                    {bank.bankName, bank.branchCode, bank.address, bank.account, bank.accountType,
                     bank.phone, bank.operators, bank.id});
    // The count is 0 when no row has bank.id any more.
    return connection.changes() == 1;
}

} // namespace qm
