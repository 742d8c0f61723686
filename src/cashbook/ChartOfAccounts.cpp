/*
 * Reads and adds account types, accounts and bank account numbers through prepared statements on a
 * Connection. Every list query orders by rowid, so lists come back in storage order. Two local
 * helpers do the stepping and the conversion: the public account lookups pass only a WHERE clause
 * and its bound value, and the name lookups pass a full query. Adding a type or an account takes
 * its number from NextNumber and inserts the row inside one Transaction, which is committed only
 * after the insert. The refusal checks look only at the typed name and type and never touch the
 * database.
 */
#include "cashbook/ChartOfAccounts.h"

#include "cashbook/Posting.h"
#include "db/Connection.h"
#include "ui/EmptyPlaceholder.h"

namespace qm {

namespace {

// A name counts as missing when it is blank after trimming, or when it equals the placeholder text
// exactly without trimming; for example, "  " is missing.
bool unnamed(const QString& name) {
    return name.trimmed().isEmpty() || name == EmptyPlaceholder::text();
}

// Returns the first column of each row as text, and an empty list when no row matches.
QStringList texts(Connection& connection, const QString& sql, const QVariantList& params = {}) {
    Statement query = connection.prepare(sql);
    query.bindAll(params);
    QStringList out;
    while (query.step())
        out.append(query.value(0).toString());
    return out;
}

// The where text is spliced into the SQL and only ever holds fixed clauses from this file, while
// the values are bound; an empty where lists every account.
QList<AccountEntry> accounts(Connection& connection, const QString& where,
                             const QVariantList& params) {
    Statement query = connection.prepare(
        QStringLiteral("SELECT AccountNumber, AccountName FROM Accounts %1 ORDER BY rowid")
            .arg(where));
    query.bindAll(params);
    QList<AccountEntry> out;
    while (query.step())
        out.append({query.value(0).toLongLong(), query.value(1).toString()});
    return out;
}

} // namespace

QList<AccountEntry> AllAccounts(Connection& connection) {
    return accounts(connection, QString(), {});
}

QList<AccountEntry> AccountsOfType(Connection& connection, qint64 type) {
    return accounts(connection, QStringLiteral("WHERE AccountTypeID = ?"), {type});
}

QList<AccountEntry> AccountsNamed(Connection& connection, const QString& name) {
    return accounts(connection, QStringLiteral("WHERE AccountName = ?"), {name});
}

QList<AccountEntry> AccountsNumbered(Connection& connection, qint64 number) {
    return accounts(connection, QStringLiteral("WHERE AccountNumber = ?"), {number});
}

std::optional<qint64> FindAccountType(Connection& connection, const QString& name) {
    const QVariant number = connection.scalar(
        QStringLiteral(
            "SELECT AccountTypeID FROM Account_Types WHERE AccountType = ? ORDER BY rowid LIMIT 1"),
        {name});
    // A missing row and a NULL id both give none.
    if (number.isNull() || !number.isValid())
        return std::nullopt;
    return number.toLongLong();
}

qint64 AccountTypeNumber(Connection& connection, const QString& name) {
    // A type with no match comes back as 0, the same value as kNoAccountType.
    return FindAccountType(connection, name).value_or(kNoAccountType);
}

QStringList AccountTypeNames(Connection& connection) {
    return texts(connection,
                 QStringLiteral("SELECT AccountType FROM Account_Types ORDER BY rowid"));
}

QStringList AccountNamesOfType(Connection& connection, qint64 type) {
    return texts(
        connection,
        QStringLiteral("SELECT AccountName FROM Accounts WHERE AccountTypeID = ? ORDER BY rowid"),
        {type});
}

QStringList BankAccountNumbers(Connection& connection) {
    return texts(connection, QStringLiteral("SELECT Account FROM Bank ORDER BY rowid"));
}

qint64 AddAccountType(Connection& connection, const QString& name) {
    Transaction unit(connection);
    // The number is read inside the same transaction as the insert that uses it.
    const qint64 number = NextNumber(connection, Numbering::AccountType);
    connection.exec(
        QStringLiteral("INSERT INTO Account_Types (AccountTypeID, AccountType) VALUES (?, ?)"),
        {number, name});
    // If exec throws, control leaves before commit, so the unit is never committed.
    unit.commit();
    return number;
}

qint64 AddAccount(Connection& connection, const QString& name, qint64 type) {
    Transaction unit(connection);
    const qint64 number = NextNumber(connection, Numbering::AccountNumber);
    connection.exec(QStringLiteral("INSERT INTO Accounts (AccountNumber, AccountName, "
                                   "AccountTypeID) VALUES (?, ?, ?)"),
                    {number, name, type});
    unit.commit();
    return number;
}

QString AccountTypeRefusal(const QString& name) {
    return unnamed(name) ? QStringLiteral("Data Missing") : QString();
}

std::optional<NewAccountRefusal> RefuseNewAccount(const QString& name, qint64 type) {
    // The name is checked before the type, so when both are missing the refusal points at the name
    // box.
    if (unnamed(name))
        return NewAccountRefusal{QStringLiteral("Data Missing"), NewAccountBox::Name};
    if (type == kNoAccountType)
        return NewAccountRefusal{QStringLiteral("Data Missing"), NewAccountBox::Type};
    return std::nullopt;
}

} // namespace qm
