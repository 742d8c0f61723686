/*
 * Tests the functions that add and look up account types and accounts, together with the Account
 * Type and Account windows built on them. The functions are called directly on the shared
 * connection. Each window is opened with WA_DeleteOnClose and watched through a QPointer, so a
 * successful add shows as the window deleting itself and a refusal as the window staying open.
 * Stored rows are compared as single strings built by group_concat.
 */
#include "cashbook/ChartOfAccounts.h"

#include "ScriptedServices.h"
#include "TempProgramFolder.h"
#include "UiTestUtil.h"
#include "cashbook/AccountTypeWindow.h"
#include "cashbook/AccountWindow.h"
#include "db/Connection.h"
#include "db/Database.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>

namespace qm {
namespace {

class ChartOfAccountsTest : public ::testing::Test {
protected:
    ChartOfAccountsTest() { test::messages().clear(); }

    static Connection& db() { return DbConnection(); }
    static QString rows(const QString& sql) { return db().scalar(sql).toString(); }
    static QString types() {
        // Lists Account_Types as number:name in rowid order.
        return rows(QStringLiteral("SELECT group_concat(AccountTypeID || ':' || AccountType, ',') "
                                   "FROM (SELECT * FROM Account_Types ORDER BY rowid)"));
    }
    // Accounts added after the fee heads, as "number:name:type".
    static QString newAccounts() {
        return rows(QStringLiteral(
            "SELECT group_concat(AccountNumber || ':' || AccountName || ':' || AccountTypeID, "
            "',') FROM (SELECT * FROM Accounts WHERE AccountID > 8 ORDER BY AccountID)"));
    }
    template <class T> static T* child(QWidget* form, const char* name) {
        T* found = form->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // Shown on its own, going away when it closes as a child window does.
    template <class Form> static Form* open() {
        // Each call makes a new top-level window; the caller keeps the raw pointer and a QPointer
        // to learn whether it has closed.
        auto* form = new Form;
        form->setAttribute(Qt::WA_DeleteOnClose);
        form->show();
        return form;
    }
    // Texts of List1 in order, the list the windows fill from the database.
    static QStringList listed(QWidget* form) {
        QStringList out;
        auto* list = child<QListWidget>(form, "List1");
        for (int i = 0; i < list->count(); ++i)
            out.append(list->item(i)->text());
        return out;
    }

    test::TempProgramFolder folder;
};

TEST_F(ChartOfAccountsTest, NewTypesFollowTheHighestNumberAndNamesMayRepeat) {
    // A fresh database holds types up to 7, so the first new one is 8.
    EXPECT_EQ(AddAccountType(db(), QStringLiteral("Utilities")), 8);
    // Stored out of order: the highest still decides.
    db().exec(QStringLiteral("INSERT INTO Account_Types VALUES (40, 'Old'), (12, 'Later')"));
    // Although 12 was inserted after 40, the new number is 41, one above the highest, and the
    // repeated name is accepted.
    EXPECT_EQ(AddAccountType(db(), QStringLiteral("Utilities")), 41);
    // Name lookup returns the first Utilities, 8, and matches whole names only, so "Util" finds
    // nothing.
    EXPECT_EQ(AccountTypeNumber(db(), QStringLiteral("Utilities")), 8);
    EXPECT_EQ(AccountTypeNumber(db(), QStringLiteral("Util")), kNoAccountType);
    EXPECT_EQ(AccountTypeNames(db()).last(), QStringLiteral("Utilities"));
}

TEST_F(ChartOfAccountsTest, NewAccountsFollowTheHighestKeyWhateverNumbersAreStored) {
    // AccountID 120 with AccountNumber 500 checks which of the two the next key follows.
    db().exec(QStringLiteral(
        "INSERT INTO Accounts (AccountID, AccountNumber, AccountName, AccountTypeID) "
        "VALUES (120, 500, 'Canteen', 3)"));
    // The new key is 121, one above the highest AccountID, and it is also stored as the
    // AccountNumber; the 500 plays no part.
    EXPECT_EQ(AddAccount(db(), QStringLiteral("O'Brien & Sons"), 7), 121);
    EXPECT_EQ(newAccounts(), QStringLiteral("500:Canteen:3,121:O'Brien & Sons:7"));
    // The quote and ampersand in the name are stored and returned unchanged.
    EXPECT_EQ(AccountNamesOfType(db(), 7), QStringList{QStringLiteral("O'Brien & Sons")});
}

TEST_F(ChartOfAccountsTest, TypeWindowAddsTheTypedNameAndCloses) {
    auto* form = open<AccountTypeWindow>();
    QPointer<QWidget> alive(form);
    EXPECT_EQ(listed(form),
              (QStringList{"Student", "Teacher", "Non-Teaching Staff", "Driver", "Bank Account"}));
    auto* name = child<QLineEdit>(form, "Text1");
    EXPECT_EQ(name->text(), QStringLiteral("-empty-"));

    // A box left empty, blank or as it started is refused, and nothing is written.
    for (const QString& left : {QString(), QStringLiteral("  "), QStringLiteral("-empty-")}) {
        name->setText(left);
        child<QPushButton>(form, "Add")->click();
        EXPECT_FALSE(alive.isNull());
        // Four commas mean the table still holds its five types.
        EXPECT_EQ(types().count(QLatin1Char(',')), 4);
    }
    // One "Data Missing" per refused click.
    EXPECT_EQ(test::messages().texts(), QStringList(3, QStringLiteral("Data Missing")));
    test::messages().clear();

    name->setText(QStringLiteral("Stationer's"));
    child<QPushButton>(form, "Add")->click();
    test::settle();
    // A good name closes the window without a message and is stored as 8, apostrophe and all.
    EXPECT_TRUE(alive.isNull());
    EXPECT_EQ(types(), QStringLiteral("1:Student,2:Teacher,5:Non-Teaching Staff,6:Driver,7:Bank "
                                      "Account,8:Stationer's"));
    EXPECT_TRUE(test::messages().texts().isEmpty());
}

TEST_F(ChartOfAccountsTest, AccountWindowTakesTheTypeChosenOrTyped) {
    // A second type named Teacher, number 9, so the combo holds two Teacher entries.
    db().exec(QStringLiteral("INSERT INTO Account_Types VALUES (9, 'Teacher')"));
    db().exec(QStringLiteral("INSERT INTO Accounts (AccountNumber, AccountName, AccountTypeID) "
                             "VALUES (9, 'Mr Khan', 2), (10, 'Ms Lee', 9), (11, 'City Bank', 7)"));
    struct Case {
        const char* how; // "choose" or "type"
        const char* typeText;
        qint64 stored;
        QStringList listed;
    };
    const Case cases[] = {
        // No type: refused.
        {"none", "", 0, {}},
        // Two types named alike: the first stored wins.
        {"choose", "Teacher", 2, {"Mr Khan"}},
        {"type", "Bank Account", 7, {}},
        {"type", "Bank Acc", 0, {}},
    };
    // The first account added here is expected as number 12, and each success moves the number on
    // by one.
    qint64 expectedNumber = 12;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typeText);
        test::messages().clear();
        auto* form = open<AccountWindow>();
        QPointer<QWidget> alive(form);
        auto* combo = child<QComboBox>(form, "Combo1");
        EXPECT_EQ(combo->currentIndex(), -1);
        // Six entries: the five starting types plus the second Teacher.
        EXPECT_EQ(combo->count(), 6);
        EXPECT_TRUE(listed(form).isEmpty());
        const QString text = QString::fromLatin1(c.typeText);
        if (QByteArray(c.how) == "choose") {
            // findText returns the first match, so the Teacher stored first, number 2, is picked
            // and only its account is listed.
            const int index = combo->findText(text);
            combo->setCurrentIndex(index);
            Q_EMIT combo->activated(index);
        } else if (QByteArray(c.how) == "type") {
            combo->setEditText(text);
        }
        // A typed type leaves the list empty, even Bank Account, which has an account under it;
        // only a pick fills the list.
        EXPECT_EQ(listed(form), c.listed);
        EXPECT_EQ(form->typeNumber(), c.stored);
        child<QLineEdit>(form, "Text1")->setText(QStringLiteral("Petty cash"));
        child<QPushButton>(form, "Add")->click();
        test::settle();
        // When no type was settled, typeNumber reads 0 and Add is refused.
        if (c.stored == 0) {
            EXPECT_EQ(test::messages().texts(), QStringList{QStringLiteral("Data Missing")});
            EXPECT_FALSE(alive.isNull());
            // Petty cash rows saved by earlier cases remain, so their count is expectedNumber
            // minus 12, and the refusal added none.
            EXPECT_EQ(newAccounts().count(QStringLiteral("Petty cash")), expectedNumber - 12);
            // A refused window stays open, so it is deleted here before the next case opens
            // another.
            delete form;
            continue;
        }
        EXPECT_TRUE(alive.isNull());
        // The newest account carries the expected number and the type chosen or typed.
        EXPECT_EQ(rows(QStringLiteral("SELECT AccountNumber || ':' || AccountTypeID FROM Accounts "
                                      "ORDER BY AccountID DESC LIMIT 1")),
                  QStringLiteral("%1:%2").arg(expectedNumber).arg(c.stored));
        ++expectedNumber;
    }
}

// The name is asked for first, then the type; each refusal names its box.
TEST(RefuseNewAccount, NamesTheBoxItIsAbout) {
    const QString missing = QStringLiteral("Data Missing");
    const struct {
        const char* name;
        qint64 type;
        std::optional<NewAccountRefusal> refused;
    } cases[] = {
        {"", kNoAccountType, NewAccountRefusal{missing, NewAccountBox::Name}},
        {"-empty-", 2, NewAccountRefusal{missing, NewAccountBox::Name}},
        {"Canteen", kNoAccountType, NewAccountRefusal{missing, NewAccountBox::Type}},
        {"Canteen", 2, std::nullopt},
    };
    // The name is checked first, so an empty or -empty- name is reported even when the type is
    // missing too; nullopt means the account may be added.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RefuseNewAccount(QString::fromLatin1(c.name), c.type), c.refused);
    }
}

TEST_F(ChartOfAccountsTest, AccountWindowRefusesAMissingNameAndReportsAFailedAdd) {
    auto* form = open<AccountWindow>();
    QPointer<QWidget> alive(form);
    // A typed type name is enough for the window.
    child<QComboBox>(form, "Combo1")->setEditText(QStringLiteral("Driver"));
    auto* name = child<QLineEdit>(form, "Text1");
    // A name left empty or as it started is refused, and nothing is written.
    for (const QString& left : {QString(), QStringLiteral("-empty-")}) {
        name->setText(left);
        child<QPushButton>(form, "Add")->click();
        EXPECT_FALSE(alive.isNull());
    }
    EXPECT_EQ(test::messages().texts(), QStringList(2, QStringLiteral("Data Missing")));
    EXPECT_EQ(newAccounts(), QString());
    test::messages().clear();

    name->setText(QStringLiteral("Canteen"));
    // query_only makes the connection refuse the insert; it is turned off right after the click so
    // later writes succeed.
    db().exec(QStringLiteral("PRAGMA query_only = 1"));
    child<QPushButton>(form, "Add")->click();
    db().exec(QStringLiteral("PRAGMA query_only = 0"));
    test::settle();
    // A failed add keeps the window open with the typed name.
    ASSERT_FALSE(alive.isNull());
    EXPECT_EQ(name->text(), QStringLiteral("Canteen"));
    ASSERT_EQ(test::messages().texts().size(), 1);
    EXPECT_TRUE(
        test::messages().texts().first().startsWith(QStringLiteral("The account was not added.")));
    EXPECT_FALSE(test::holdsSql(test::messages().texts().first()));
    EXPECT_EQ(newAccounts(), QString());
    // The window stayed open after the failure, so the test deletes it.
    delete form;
}

} // namespace
} // namespace qm
