/*
 * Tests login checking, new-user creation and password changes against the accounts fixture's
 * database. The fixture provides addAccount, storedPass and accountCount for seeding and
 * inspecting rows, and messages() records every message shown. Each case table clears the recorded
 * messages before its call. It then checks the result value, the recorded texts and the stored
 * rows. Login tests build a fresh LoginCheck for each call, while the UserAccounts tests share one
 * member object built on the same connection.
 */
#include "app/UserAccounts.h"

#include "AccountsFixture.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

using test::messages;

// Expected texts for the two login refusals. Per the case table, an unknown name is shown under
// kApp as its title, and a wrong password under the title "Login".
const QString kApp = QStringLiteral("Quillmere");
const QString kUnknownUser = QStringLiteral("Username don't exist.");
const QString kWrongPassword = QStringLiteral("Invalid Password, try again!");

class LoginCheckTest : public test::AccountsFixture {
protected:
    // A new LoginCheck on the fixture's connection for every call, so nothing carries over from
    // one login to the next.
    LoginCheck::Result login(const QString& name, const QString& password) {
        return LoginCheck(DbConnection()).run(name, password);
    }
};

TEST_F(LoginCheckTest, Outcomes) {
    // One plain account, a name containing a quote to exercise quoting in the lookup, and an
    // account whose stored password is a null QVariant.
    addAccount(QStringLiteral("ravi"), ProtectPassword(QStringLiteral("Secret1")));
    addAccount(QStringLiteral("o'brien"), ProtectPassword(QStringLiteral("pw")));
    addAccount(QStringLiteral("nopass"), QVariant());
    using R = LoginCheck::Result;
    struct Case {
        QString name;
        QString password;
        R result;
        QString message; // empty: none
        QString title;
    };
    // The cases show that names are matched without regard to case ("RAVI" logs into "ravi") while
    // passwords must match exactly. Trailing spaces are kept in both fields. A null stored
    // password refuses both empty and typed passwords. A name that looks like a query fragment is
    // treated as a plain name.
    const Case cases[] = {
        {"RAVI", "Secret1", R::LoggedIn, {}, {}},
        {"ravi", "secret1", R::WrongPassword, kWrongPassword, "Login"},
        {"ravi", "Secret1 ", R::WrongPassword, kWrongPassword, "Login"},
        {"ravi", "", R::WrongPassword, kWrongPassword, "Login"},
        {"ravi ", "Secret1", R::UnknownUser, kUnknownUser, kApp},
        {"nobody", "Secret1", R::UnknownUser, kUnknownUser, kApp},
        {"", "", R::UnknownUser, kUnknownUser, kApp},
        {"o'brien", "pw", R::LoggedIn, {}, {}},
        {"x' OR '1'='1", "pw", R::UnknownUser, kUnknownUser, kApp},
        {"nopass", "", R::WrongPassword, kWrongPassword, "Login"},
        {"nopass", "anything", R::WrongPassword, kWrongPassword, "Login"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.name + QLatin1Char('/') + c.password).toStdString());
        messages().clear();
        // A marker value lets the next check prove LoginUser changes only on LoggedIn, and then to
        // the name as typed ("RAVI", not the stored "ravi").
        Shared().LoginUser = QStringLiteral("before");
        EXPECT_EQ(login(c.name, c.password), c.result);
        EXPECT_EQ(Shared().LoginUser, c.result == R::LoggedIn ? c.name : QStringLiteral("before"));
        if (c.message.isEmpty()) {
            EXPECT_TRUE(messages().shown().isEmpty());
        } else {
            // ASSERT ends this case before shown()[0] is indexed when nothing was recorded.
            ASSERT_EQ(messages().shown().size(), 1);
            EXPECT_EQ(messages().shown()[0].text, c.message);
            EXPECT_EQ(messages().shown()[0].title, c.title);
            EXPECT_EQ(messages().shown()[0].icon, MessageIcon::None);
        }
    }
}

// An account may have an empty name and an empty protected password. Unlike the {"", ""} case
// above, where no such row exists, this login succeeds.
TEST_F(LoginCheckTest, AnAccountWithAnEmptyName) {
    addAccount(QString(), ProtectPassword(QString()));
    EXPECT_EQ(login(QString(), QString()), LoginCheck::Result::LoggedIn);
}

// The stored password is plain text here. A case-differing password is refused and leaves the row
// untouched. The right password logs in, even with the name typed as "Legacy", and rewrites the
// same row in protected form, so the count stays 1. A second login leaves the stored value as it
// is.
TEST_F(LoginCheckTest, PasswordKeptAsTypedIsProtectedAtLogin) {
    addAccount(QStringLiteral("legacy"), QStringLiteral("Typed Pass"));

    EXPECT_EQ(login(QStringLiteral("legacy"), QStringLiteral("typed pass")),
              LoginCheck::Result::WrongPassword);
    EXPECT_EQ(storedPass(QStringLiteral("legacy")).toString(), QStringLiteral("Typed Pass"));

    EXPECT_EQ(login(QStringLiteral("Legacy"), QStringLiteral("Typed Pass")),
              LoginCheck::Result::LoggedIn);
    const QString renewed = storedPass(QStringLiteral("legacy")).toString();
    EXPECT_TRUE(IsProtectedPassword(renewed));
    EXPECT_EQ(accountCount(), 1);

    EXPECT_EQ(login(QStringLiteral("legacy"), QStringLiteral("Typed Pass")),
              LoginCheck::Result::LoggedIn);
    EXPECT_EQ(storedPass(QStringLiteral("legacy")).toString(), renewed); // not rewritten again
}

// With the login table dropped, the failed lookup is reported exactly like an unknown name, with
// one message.
TEST_F(LoginCheckTest, UnreadableTableReadsAsUnknownName) {
    DbConnection().exec(QStringLiteral("DROP TABLE login"));
    EXPECT_EQ(login(QStringLiteral("ravi"), QStringLiteral("pw")), LoginCheck::Result::UnknownUser);
    EXPECT_EQ(messages().texts(), QStringList{kUnknownUser});
}

class UserAccountsTest : public test::AccountsFixture {
protected:
    // Built once per test on the fixture's connection and shared by every case in that test.
    UserAccounts accounts{DbConnection()};
};

TEST_F(UserAccountsTest, CreateUserChecksInOrder) {
    addAccount(QStringLiteral("ravi"), ProtectPassword(QStringLiteral("pw")));
    using R = UserAccounts::NewUserResult;
    struct Case {
        QString name;
        QString password;
        QString retype;
        R result;
        QString message;
    };
    // Order of checks: an empty name wins even when passwords are given, and a taken name wins
    // even with an empty password ("RAVI" clashes with "ravi"). An empty password is refused with
    // no message. The retype is compared exactly, so case and trailing spaces count.
    const Case cases[] = {
        {"", "a", "a", R::NameEmpty, "Please enter a Username."},
        {"", "", "", R::NameEmpty, "Please enter a Username."},
        {"RAVI", "", "x", R::NameTaken,
         "Username Already in use. Please select another Username and try again."},
        {"new", "", "", R::PasswordEmpty, {}},
        {"new", "", "abc", R::PasswordEmpty, {}},
        {"new", "abc", "ABC", R::PasswordsDiffer,
         "Passwords provided do not match! Please try again"},
        {"new", "abc", "abc ", R::PasswordsDiffer,
         "Passwords provided do not match! Please try again"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.name + QLatin1Char('/') + c.password).toStdString());
        messages().clear();
        EXPECT_EQ(accounts.createUser(c.name, c.password, c.retype), c.result);
        EXPECT_EQ(messages().texts(), c.message.isEmpty() ? QStringList() : QStringList{c.message});
        // Every refusal leaves only the seeded account.
        EXPECT_EQ(accountCount(), 1);
    }
}

// Names are stored exactly as typed, including surrounding spaces, a quote and a non-ASCII letter.
// The stored password differs from the typed one, yet PasswordMatches and a real login both accept
// it. Three creations give three rows.
TEST_F(UserAccountsTest, CreatedUsersAreStoredAsTypedWithProtectedPasswords) {
    const QString names[] = {QStringLiteral("new"), QStringLiteral(" o'neil "),
                             QStringLiteral("Ünal")};
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        messages().clear();
        EXPECT_EQ(accounts.createUser(name, QStringLiteral("Pw 1"), QStringLiteral("Pw 1")),
                  UserAccounts::NewUserResult::Created);
        EXPECT_EQ(messages().texts(),
                  QStringList{QStringLiteral("New User '%1' Created.").arg(name)});
        const QVariant stored = storedPass(name);
        EXPECT_NE(stored.toString(), QStringLiteral("Pw 1"));
        EXPECT_TRUE(PasswordMatches(QStringLiteral("Pw 1"), stored));
        EXPECT_EQ(LoginCheck(DbConnection()).run(name, QStringLiteral("Pw 1")),
                  LoginCheck::Result::LoggedIn);
    }
    EXPECT_EQ(accountCount(), 3);
}

class ChangePasswordTest : public test::AccountsFixture {
protected:
    // Every test in this group starts with "ravi" holding the protected form of "old".
    void SetUp() override {
        addAccount(QStringLiteral("ravi"), ProtectPassword(QStringLiteral("old")));
    }
    UserAccounts accounts{DbConnection()};
};

// The whole stored value is snapshotted so each refused case can be shown to write nothing to the
// row.
TEST_F(ChangePasswordTest, RefusedChangesWriteNothing) {
    const QVariant before = storedPass(QStringLiteral("ravi"));
    using R = UserAccounts::ChangeResult;
    struct Case {
        QString name;
        QString oldPassword;
        QString newPassword;
        QString retype;
        R result;
        QString message;
    };
    // The old password is compared exactly ("OLD" is refused). A correct old password with a
    // differing retype gives PasswordsDiffer. A missing account, even an empty name, is reported
    // with the name quoted.
    const Case cases[] = {
        {"ravi", "wrong", "n", "n", R::WrongOldPassword,
         "Incorrect Old Password! Please Try Again."},
        {"ravi", "OLD", "n", "n", R::WrongOldPassword, "Incorrect Old Password! Please Try Again."},
        {"ravi", "old", "new", "New", R::PasswordsDiffer,
         "New Password entered do not Match! Please try again."},
        {"", "old", "n", "n", R::NoAccount,
         "There is no user account named ''. The password was not changed."},
        {"gone", "old", "n", "n", R::NoAccount,
         "There is no user account named 'gone'. The password was not changed."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.name + QLatin1Char('/') + c.oldPassword).toStdString());
        messages().clear();
        EXPECT_EQ(accounts.changePassword(c.name, c.oldPassword, c.newPassword, c.retype),
                  c.result);
        EXPECT_EQ(messages().texts(), QStringList{c.message});
        EXPECT_EQ(storedPass(QStringLiteral("ravi")), before);
    }
}

// Changes twice in a chain: "old" to "new pass", then to an empty password, which a change accepts
// though createUser refuses one. "Ravi" shows the lookup ignores case. After each change the
// stored value is protected, the previous password is refused and the new one logs in.
TEST_F(ChangePasswordTest, NewPasswordHoldsFromTheNextLogin) {
    const QString passwords[] = {QStringLiteral("new pass"), QString()};
    QString current = QStringLiteral("old");
    for (const QString& next : passwords) {
        SCOPED_TRACE(next.toStdString());
        messages().clear();
        EXPECT_EQ(accounts.changePassword(QStringLiteral("Ravi"), current, next, next),
                  UserAccounts::ChangeResult::Changed);
        EXPECT_EQ(messages().texts(), QStringList{QStringLiteral("Password Changed.")});
        EXPECT_TRUE(IsProtectedPassword(storedPass(QStringLiteral("ravi")).toString()));

        messages().clear();
        LoginCheck login(DbConnection());
        EXPECT_EQ(login.run(QStringLiteral("ravi"), current), LoginCheck::Result::WrongPassword);
        EXPECT_EQ(login.run(QStringLiteral("ravi"), next), LoginCheck::Result::LoggedIn);
        // The next round must give the password just set as its old password.
        current = next;
    }
}

// With the table gone, both operations return Failed and each records one message starting with
// the shared prefix.
TEST_F(ChangePasswordTest, UnreadableTableIsReported) {
    DbConnection().exec(QStringLiteral("DROP TABLE login"));
    EXPECT_EQ(accounts.changePassword(QStringLiteral("ravi"), QStringLiteral("old"),
                                      QStringLiteral("n"), QStringLiteral("n")),
              UserAccounts::ChangeResult::Failed);
    EXPECT_EQ(accounts.createUser(QStringLiteral("new"), QStringLiteral("n"), QStringLiteral("n")),
              UserAccounts::NewUserResult::Failed);
    const QStringList shown = messages().texts();
    ASSERT_EQ(shown.size(), 2);
    for (const QString& text : shown)
        EXPECT_TRUE(
            text.startsWith(QStringLiteral("The user accounts could not be read or written.")));
}

} // namespace
} // namespace qm
