/*
 * Tests WizardFinish::run, which ends first-time setup by checking the inputs in a fixed order. It
 * then creates the first session's table from SesData, registers it in tblsession, saves it in the
 * basic row, adds a login with a hashed password and reloads the shared values. The fixture cuts
 * password hashing to two iterations and restores the old count afterwards. Each seeds the basic
 * row with session 1999, so an unchanged 1999 proves nothing was written.
 */
#include "setup/WizardFinish.h"

#include "ScriptedServices.h"
#include "TempProgramFolder.h"
#include "core/Passwords.h"
#include "core/SharedValues.h"
#include "db/Database.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

using Result = WizardFinish::Result;

class WizardFinishTest : public ::testing::Test {
protected:
    // The member initializer saves the iteration count before the body lowers it, and the
    // destructor puts it back.
    WizardFinishTest() : m_savedIterations(PasswordIterations()) {
        SetPasswordIterationsForTests(2);
        test::messages().clear();
        DbConnection().exec(QStringLiteral("UPDATE basic SET SchoolName = ?, SchoolAddress = ?, "
                                           "CurrentSession = ?, RollNoLabel = ?"),
                            {QStringLiteral("Hill School"), QStringLiteral("1 Hill Road"),
                             QStringLiteral("1999"), QStringLiteral("Roll No")});
    }
    ~WizardFinishTest() override { SetPasswordIterationsForTests(m_savedIterations); }

    static qint64 count(const char* sql) {
        return DbConnection().scalar(QString::fromLatin1(sql)).toLongLong();
    }
    static QString currentSessionColumn() {
        return DbConnection().scalar(QStringLiteral("SELECT CurrentSession FROM basic")).toString();
    }
    // Nothing of a finish is in the database.
    static void expectNothingWritten() {
        EXPECT_FALSE(DbConnection().tableExists(QStringLiteral("2009")));
        EXPECT_EQ(count("SELECT COUNT(*) FROM tblsession"), 0);
        EXPECT_EQ(count("SELECT COUNT(*) FROM login"), 0);
        EXPECT_EQ(currentSessionColumn(), QStringLiteral("1999"));
    }

    test::TempProgramFolder folder;

private:
    int m_savedIterations;
};

// Each case fills one more field than the last, so the message shown is that of the first failing
// check. Passwords are compared exactly, so a case change or a trailing space counts as a
// mismatch. Each message is shown with no icon and writes nothing.
TEST_F(WizardFinishTest, ChecksRunInOrderAndWriteNothing) {
    struct Case {
        WizardFinishInput input;
        Result result;
        const char* message;
    };
    const QString pw = QStringLiteral("pw");
    const Case cases[] = {
        {{QString(), QString(), QString(), QString()},
         Result::NoSessionName,
         "Please Provide session name."},
        {{QStringLiteral("2009"), QString(), pw, pw},
         Result::NoUserName,
         "Please Provide a username."},
        {{QStringLiteral("2009"), QStringLiteral("ann"), QString(), pw},
         Result::NoPassword,
         "Please enter a Password."},
        {{QStringLiteral("2009"), QStringLiteral("ann"), pw, QString()},
         Result::NoRetype,
         "Please re-enter the Password."},
        {{QStringLiteral("2009"), QStringLiteral("ann"), QStringLiteral("Secret"),
          QStringLiteral("secret")},
         Result::PasswordsDiffer,
         "Passwords dont match.\r\nPlease try again."},
        {{QStringLiteral("2009"), QStringLiteral("ann"), pw, QStringLiteral("pw ")},
         Result::PasswordsDiffer,
         "Passwords dont match.\r\nPlease try again."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        test::messages().clear();
        // A fresh WizardFinish is made per case, so no state is carried between runs.
        EXPECT_EQ(WizardFinish(DbConnection()).run(c.input), c.result);
        EXPECT_EQ(test::messages().texts(), QStringList{QString::fromLatin1(c.message)});
        EXPECT_EQ(test::messages().shown().front().icon, MessageIcon::None);
        expectNothingWritten();
    }
}

// A username is stored as typed, even "-empty-". The password is stored only in hashed form and
// matches case-sensitively. Shared values are reloaded from the basic row, but no user is logged
// in.
TEST_F(WizardFinishTest, CreatesTheFirstSessionAndUserAndReloadsSharedValues) {
    Shared().LoginUser.clear();
    const WizardFinishInput input{QStringLiteral("2009"), QStringLiteral("-empty-"),
                                  QStringLiteral("Open Sesame"), QStringLiteral("Open Sesame")};
    EXPECT_EQ(WizardFinish(DbConnection()).run(input), Result::Done);
    EXPECT_TRUE(test::messages().texts().isEmpty());

    Connection& db = DbConnection();
    ASSERT_TRUE(db.tableExists(QStringLiteral("2009")));
    const auto& copied = db.tableColumns(QStringLiteral("2009"));
    const auto& source = db.tableColumns(QStringLiteral("SesData"));
    ASSERT_EQ(copied.size(), source.size());
    for (int i = 0; i < copied.size(); ++i)
        EXPECT_EQ(copied[i].name, source[i].name);
    // The new session table takes the template's columns and no rows.
    EXPECT_EQ(count("SELECT COUNT(*) FROM \"2009\""), 0);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT group_concat(sessionName) FROM tblsession")),
              QVariant(QStringLiteral("2009")));
    EXPECT_EQ(currentSessionColumn(), QStringLiteral("2009"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM login"), 1);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT \"user\" FROM login")),
              QVariant(QStringLiteral("-empty-")));
    const QVariant pass = db.scalar(QStringLiteral("SELECT pass FROM login"));
    EXPECT_NE(pass.toString(), QStringLiteral("Open Sesame"));
    EXPECT_TRUE(PasswordMatches(QStringLiteral("Open Sesame"), pass));
    EXPECT_FALSE(PasswordMatches(QStringLiteral("open sesame"), pass));

    EXPECT_EQ(Shared().SchoolName, QStringLiteral("Hill School"));
    EXPECT_EQ(Shared().SchoolAddress, QStringLiteral("1 Hill Road"));
    EXPECT_EQ(Shared().CurrentSession, QStringLiteral("2009"));
    EXPECT_EQ(Shared().RollNoLabel, QStringLiteral("Roll No"));
    EXPECT_TRUE(Shared().LoginUser.isEmpty());
}

// A plain test without the fixture, so it sets and restores the iteration count itself. Each case
// forces a failure at a different step: a name with letters, a name already used by a table, a
// trigger aborting the login insert, and a missing settings row. Every case must return Failed
// with one message and leave no trace.
TEST(WizardFinishFailure, LeavesEverythingAsItWas) {
    const int savedIterations = PasswordIterations();
    SetPasswordIterationsForTests(2);
    const auto count = [](const char* sql) {
        return DbConnection().scalar(QString::fromLatin1(sql)).toLongLong();
    };
    struct Case {
        const char* what;
        const char* setup;
        const char* session;
    };
    const Case cases[] = {
        {"name with letters", nullptr, "20a9"},
        {"name of an existing table", "CREATE TABLE \"2010\" (x)", "2010"},
        {"login refuses the row",
         "CREATE TRIGGER refuse BEFORE INSERT ON login BEGIN SELECT RAISE(ABORT, 'refused'); END",
         "2009"},
        {"settings row missing", "DELETE FROM basic", "2009"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new program folder is made per case, before that case touches the database.
        test::TempProgramFolder fresh;
        DbConnection().exec(
            QStringLiteral("UPDATE basic SET CurrentSession = '1999', SchoolName = 'Hill School'"));
        if (c.setup)
            DbConnection().exec(QString::fromLatin1(c.setup));
        Shared().CurrentSession = QStringLiteral("1999");
        test::messages().clear();
        const QString pw = QStringLiteral("pw");
        EXPECT_EQ(WizardFinish(DbConnection())
                      .run({QString::fromLatin1(c.session), QStringLiteral("ann"), pw, pw}),
                  Result::Failed);
        ASSERT_EQ(test::messages().texts().size(), 1);
        EXPECT_TRUE(test::messages().texts().front().startsWith(
            QStringLiteral("The setup could not be completed; nothing was saved. Reason: ")));
        EXPECT_FALSE(DbConnection().tableExists(QStringLiteral("2009")));
        EXPECT_EQ(count("SELECT COUNT(*) FROM tblsession"), 0);
        EXPECT_EQ(count("SELECT COUNT(*) FROM login"), 0);
        // Counting rows whose session is not 1999 passes both when the row is unchanged and when
        // the case deleted it.
        EXPECT_EQ(count("SELECT COUNT(*) FROM basic WHERE CurrentSession <> '1999'"), 0);
        EXPECT_EQ(Shared().CurrentSession, QStringLiteral("1999"));
    }
    SetPasswordIterationsForTests(savedIterations);
}

} // namespace
} // namespace qm
