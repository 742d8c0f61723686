/*
 * Reads and writes the login table for three paths: logging in, adding a user and changing a
 * password. All three find the row through FindAccount, and each caller decides what a DbError
 * means. Login and new-user treat a failed lookup as no row and only log it, while the password
 * change shows the failure and stops. Every write stores ProtectPassword's form, every check goes
 * through PasswordMatches, and each path shows its own message before returning its result.
 */
#include "app/UserAccounts.h"

#include "core/DbError.h"
#include "core/Failures.h"
#include "core/Messages.h"
#include "core/Passwords.h"
#include "core/SharedValues.h"
#include "db/Connection.h"

namespace qm {

namespace {

// The one message box text for account reads and writes that are shown rather than only logged.
void showFailure(const DbError& error) {
    ShowFailure(QStringLiteral("The user accounts could not be read or written."), error);
}

} // namespace

// The name is bound as a parameter. ORDER BY rowid with LIMIT 1 picks the row with the lowest
// rowid when several rows share the name.
std::optional<Account> FindAccount(Connection& db, const QString& name) {
    Statement lookup = db.prepare(
        QStringLiteral("SELECT rowid, pass FROM login WHERE \"user\" = ? ORDER BY rowid LIMIT 1"));
    lookup.bind(1, name);
    // No matching row gives nullopt. The pass column stays a QVariant, so a null password remains
    // distinct from an empty text.
    if (!lookup.step())
        return std::nullopt;
    return Account{lookup.int64(0), lookup.value(1)};
}

LoginCheck::Result LoginCheck::run(const QString& name, const QString& password) {
    // The account stays empty when the lookup throws, so the unknown-name branch below covers both
    // a missing row and a failed read.
    std::optional<Account> account;
    try {
        account = FindAccount(m_db, name);
    } catch (const DbError& error) {
        // A lookup that fails reads as an unknown name, as it always has; the log says why.
        LogFailure(QStringLiteral("The user account could not be looked up."), error);
    }
    if (!account) {
        Messages::show(QStringLiteral("Username don't exist."));
        return Result::UnknownUser;
    }
    // The stored value is handed over exactly as read, including null.
    if (!PasswordMatches(password, account->pass)) {
        Messages::show(MessageRequest{QStringLiteral("Invalid Password, try again!"),
                                      QStringLiteral("Login")});
        return Result::WrongPassword;
    }
    // The stored form is looked at only after a right password. A renewal that fails is only
    // logged, and the login still succeeds.
    if (PasswordNeedsRenewal(account->pass.toString()))
        renewStoredPassword(account->rowId, password);
    // The name is kept as typed, which may differ in letter case from the stored name because the
    // lookup ignores case.
    Shared().LoginUser = name;
    return Result::LoggedIn;
}

void LoginCheck::renewStoredPassword(qint64 rowId, const QString& password) {
    try {
        // The row is keyed by rowid, so only the row found is rewritten even when duplicates share
        // the name.
        m_db.exec(QStringLiteral("UPDATE login SET pass = ? WHERE rowid = ?"),
                  {ProtectPassword(password), rowId});
    } catch (const DbError& error) {
        // The password was right; the old form stays until the next login.
        LogFailure(QStringLiteral("The stored password was not renewed."), error);
    }
}

UserAccounts::NewUserResult UserAccounts::createUser(const QString& name, const QString& password,
                                                     const QString& retype) {
    if (name.isEmpty()) {
        Messages::show(QStringLiteral("Please enter a Username."));
        return NewUserResult::NameEmpty;
    }
    // A lookup that throws leaves this false, so the insert is still tried, and a failure of the
    // insert itself is shown.
    bool taken = false;
    try {
        taken = FindAccount(m_db, name).has_value();
    } catch (const DbError& error) {
        // A lookup that fails counts as finding no row.
        LogFailure(QStringLiteral("The user account could not be looked up."), error);
    }
    if (taken) {
        Messages::show(QStringLiteral(
            "Username Already in use. Please select another Username and try again."));
        return NewUserResult::NameTaken;
    }
    // An empty password returns without any message.
    if (password.isEmpty())
        return NewUserResult::PasswordEmpty;
    // This check comes after the name checks, so a taken name is reported before a mismatch.
    if (password != retype) {
        Messages::show(QStringLiteral("Passwords provided do not match! Please try again"));
        return NewUserResult::PasswordsDiffer;
    }
    try {
        // Only ProtectPassword's form is written; the typed text is not stored as it stands.
        m_db.exec(QStringLiteral("INSERT INTO login (\"user\", pass) VALUES (?, ?)"),
                  {name, ProtectPassword(password)});
    } catch (const DbError& error) {
        showFailure(error);
        return NewUserResult::Failed;
    }
    Messages::show(QStringLiteral("New User '%1' Created.").arg(name));
    return NewUserResult::Created;
}

UserAccounts::ChangeResult UserAccounts::changePassword(const QString& name,
                                                        const QString& oldPassword,
                                                        const QString& newPassword,
                                                        const QString& retype) {
    std::optional<Account> account;
    // Unlike login and new-user, a failed lookup here is shown and ends the change.
    try {
        account = FindAccount(m_db, name);
    } catch (const DbError& error) {
        showFailure(error);
        return ChangeResult::Failed;
    }
    if (!account) {
        // The wizard opened the main window without a login, or the account is gone.
        Messages::show(
            QStringLiteral("There is no user account named '%1'. The password was not changed.")
                .arg(name));
        return ChangeResult::NoAccount;
    }
    // The old password is checked before the retyped one is compared, so a wrong old password is
    // reported first.
    if (!PasswordMatches(oldPassword, account->pass)) {
        Messages::show(QStringLiteral("Incorrect Old Password! Please Try Again."));
        return ChangeResult::WrongOldPassword;
    }
    if (newPassword != retype) {
        Messages::show(QStringLiteral("New Password entered do not Match! Please try again."));
        return ChangeResult::PasswordsDiffer;
    }
    try {
        // The row is keyed by the rowid found above, the same way as the login renewal.
        m_db.exec(QStringLiteral("UPDATE login SET pass = ? WHERE rowid = ?"),
                  {ProtectPassword(newPassword), account->rowId});
    } catch (const DbError& error) {
        showFailure(error);
        return ChangeResult::Failed;
    }
    Messages::show(QStringLiteral("Password Changed."));
    return ChangeResult::Changed;
}

} // namespace qm
