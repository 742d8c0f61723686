#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace qm {

class Connection;

// The account types and accounts that postings are made against.  Lists come
// in the order the rows were stored.

// The type "no type": the fee heads and accounts added with no type found.
inline constexpr qint64 kNoAccountType = 0;

QStringList AccountTypeNames(Connection& connection);
// The number of the first type so named (as typed, apostrophes included);
// kNoAccountType when no type has that name.
qint64 AccountTypeNumber(Connection& connection, const QString& name);
QStringList AccountNamesOfType(Connection& connection, qint64 type);

struct AccountEntry {
    qint64 number = 0; // AccountNumber
    QString name;
};
QList<AccountEntry> AllAccounts(Connection& connection);
QList<AccountEntry> AccountsOfType(Connection& connection, qint64 type);
QList<AccountEntry> AccountsNamed(Connection& connection, const QString& name);
QList<AccountEntry> AccountsNumbered(Connection& connection, qint64 number);
// The number of the first type so named; none when no type has that name.
std::optional<qint64> FindAccountType(Connection& connection, const QString& name);

// The school's bank account numbers (Account of Bank).
QStringList BankAccountNumbers(Connection& connection);

// "Data Missing" for a new account type without a name (blank, or still the
// placeholder the box starts with); empty when the row may be added.
QString AccountTypeRefusal(const QString& name);

// The box of the new account window a refusal is about.
enum class NewAccountBox { Name, Type };

struct NewAccountRefusal {
    QString message;
    NewAccountBox box = NewAccountBox::Name;
    friend bool operator==(const NewAccountRefusal&, const NewAccountRefusal&) = default;
};

// "Data Missing" for a new account without a name (at the name), else
// without a type (at the type); none when the row may be added.
std::optional<NewAccountRefusal> RefuseNewAccount(const QString& name, qint64 type);

// Each adds one row in its own unit of work and returns the number it took:
// one above the highest type number, and one above the highest account key.
qint64 AddAccountType(Connection& connection, const QString& name);
qint64 AddAccount(Connection& connection, const QString& name, qint64 type);

} // namespace qm
