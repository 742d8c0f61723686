#pragma once

#include <QString>
#include <QVariant>
#include <optional>

namespace qm {

class Connection;

// One row of `login` as the lookups see it.
struct Account {
    qint64 rowId = 0;
    QVariant pass; // null when the row holds no password
};

// The account whose name equals `name` without regard to letter case (the
// column's collation), the first one when an older database holds several.
// Throws DbError when the table cannot be read.
std::optional<Account> FindAccount(Connection& db, const QString& name);

// What the login window's "Login" does with the two boxes.
class LoginCheck {
public:
    enum class Result { UnknownUser, WrongPassword, LoggedIn };

    explicit LoginCheck(Connection& db) : m_db(db) {}

    // Shows the message of a refused login; on success records the name as
    // typed in LoginUser and renews a password an older database kept as typed.
    Result run(const QString& name, const QString& password);

private:
    void renewStoredPassword(qint64 rowId, const QString& password);

    Connection& m_db;
};

// The writes of the new-user and password-change windows, with their checks
// and messages.  A failed check writes nothing.
class UserAccounts {
public:
    enum class NewUserResult {
        NameEmpty,
        NameTaken,
        PasswordEmpty,
        PasswordsDiffer,
        Created,
        Failed
    };
    enum class ChangeResult { NoAccount, WrongOldPassword, PasswordsDiffer, Changed, Failed };

    explicit UserAccounts(Connection& db) : m_db(db) {}

    NewUserResult createUser(const QString& name, const QString& password, const QString& retype);
    ChangeResult changePassword(const QString& name, const QString& oldPassword,
                                const QString& newPassword, const QString& retype);

private:
    Connection& m_db;
};

} // namespace qm
