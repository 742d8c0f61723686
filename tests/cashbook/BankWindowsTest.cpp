/*
 * Drives the New Bank and Modify Bank windows the way a clerk would: it finds their widgets by
 * object name, types into them, picks from the combos and clicks Save. It then checks the messages
 * shown and the Bank and Accounts rows read back through the shared database connection. Each test
 * opens its window through open(), which keeps it in a QPointer, so a window that closes itself
 * after a good save shows up as a null pointer. Expected rows are compared as single strings built
 * in SQL, so one comparison covers every column of every row.
 */
#include "cashbook/BankWindows.h"

#include "ScriptedServices.h"
#include "TempProgramFolder.h"
#include "UiTestUtil.h"
#include "db/Connection.h"
#include "db/Database.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <gtest/gtest.h>
#include <vector>

namespace qm {
namespace {

class BankWindowsTest : public ::testing::Test {
protected:
    // Messages are collected across tests, so each test starts from an empty list.
    BankWindowsTest() { test::messages().clear(); }
    // form is already null if the window closed and deleted itself, and deleting a null pointer
    // does nothing.
    ~BankWindowsTest() override {
        delete form.data();
        // Turns query_only off so the connection can write again, whatever a test left set.
        db().exec(QStringLiteral("PRAGMA query_only = 0"));
    }

    // Any window still open is deleted first, so a reopened window's children are the only ones
    // found by name.
    template <class Form> void open() {
        delete form.data();
        form = new Form;
        // Closing deletes the window, which nulls the QPointer; the tests read a successful save
        // as form.isNull().
        form->setAttribute(Qt::WA_DeleteOnClose);
        form->show();
    }
    static Connection& db() { return DbConnection(); }
    // Reports a missing child under its object name without stopping the test.
    template <class T> T* child(const char* name) {
        T* found = form->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // Looks the name up as a line edit, then as a plain text edit, then as a combo box, so one
    // helper reads any kind of box the windows use.
    QString text(const char* name) {
        if (auto* line = form->findChild<QLineEdit*>(QString::fromLatin1(name)))
            return line->text();
        if (auto* many = form->findChild<QPlainTextEdit*>(QString::fromLatin1(name)))
            return many->toPlainText();
        return child<QComboBox>(name)->currentText();
    }
    // setCurrentIndex alone does not emit activated, which Qt sends only for user choices, so it
    // is emitted by hand to run the window's reaction to a pick. ASSERT_GE returns from this
    // helper only.
    void choose(const char* combo, const QString& entry) {
        auto* box = child<QComboBox>(combo);
        const int index = box->findText(entry);
        ASSERT_GE(index, 0) << entry.toStdString();
        box->setCurrentIndex(index);
        Q_EMIT box->activated(index);
    }
    // Joins each Bank row's columns with '|' and the rows with ';', ordered by id. With no rows,
    // group_concat yields NULL, which reads back as an empty QString. A row with any NULL column
    // concatenates to NULL and is left out.
    static QString banks() {
        return db()
            .scalar(QStringLiteral(
                "SELECT group_concat(id || '|' || bank_name || '|' || branch_code || '|' || "
                "address || '|' || Account || '|' || account_type || '|' || phone || '|' || "
                "operators || '|' || balance, ';') FROM (SELECT * FROM Bank ORDER BY id)"))
            .toString();
    }
    // Lists Accounts rows above AccountID 8 as number:name:type. The tests expect none before a
    // bank is saved, so this shows only what the bank windows add.
    static QString bankAccounts() {
        return db()
            .scalar(QStringLiteral(
                "SELECT group_concat(AccountNumber || ':' || AccountName || ':' || AccountTypeID, "
                "',') FROM (SELECT * FROM Accounts WHERE AccountID > 8 ORDER BY AccountID)"))
            .toString();
    }

    test::TempProgramFolder folder;
    QPointer<QWidget> form;
};

TEST_F(BankWindowsTest, NewBankStoresThePlaceholdersOnceATypeIsChosen) {
    open<NewBankWindow>();
    // Text1 shows the id the new bank will get and cannot be edited; Text8, the starting balance,
    // starts at 0.
    EXPECT_EQ(text("Text1"), QStringLiteral("1"));
    EXPECT_FALSE(child<QLineEdit>("Text1")->isEnabled());
    EXPECT_EQ(text("Text8"), QStringLiteral("0"));
    // No type chosen, or no balance: refused, naming it.
    child<QPushButton>("Save")->click();
    choose("Combo1", QStringLiteral("Saving"));
    child<QLineEdit>("Text8")->clear();
    child<QPushButton>("Save")->click();
    // Each refused save shows one message naming the box at fault, and neither save writes a Bank
    // row.
    EXPECT_EQ(
        test::messages().texts(),
        (QStringList{
            QStringLiteral("Data Missing: \"Account Type\" is empty. Nothing was saved."),
            QStringLiteral("Data Missing: \"Starting Balance\" is empty. Nothing was saved.")}));
    EXPECT_EQ(banks(), QString());
    test::messages().clear();

    // Restores the balance; every other box still holds its -empty- starting text, which is stored
    // as typed.
    child<QLineEdit>("Text8")->setText(QStringLiteral("25000"));
    child<QPushButton>("Save")->click();
    // The window closes itself on success, and with WA_DeleteOnClose Qt deletes it later, so
    // settle runs before form is checked.
    test::settle();
    EXPECT_EQ(test::messages().texts(), QStringList{QStringLiteral("Bank Account Created.")});
    EXPECT_TRUE(form.isNull());
    // Columns are id, name, branch, address, account, type, phone, operators and balance. The
    // -empty- placeholders are stored, two of them ending in \r\n, and 25000 reads back as the
    // real 25000.0.
    EXPECT_EQ(banks(), QStringLiteral("1|-empty-|-empty-|-empty-|-empty-|Saving|-empty-\r\n|"
                                      "-empty-\r\n|25000.0"));
    // The save also adds an Accounts row: number 9, named after the Account box, of type 7.
    EXPECT_EQ(bankAccounts(), QStringLiteral("9:-empty-:7"));

    open<NewBankWindow>();
    // With bank 1 stored, the next window offers id 2.
    EXPECT_EQ(text("Text1"), QStringLiteral("2"));
}

// Every required box left empty is named, in the window's order, and nothing
// is written; the window stays open with what was typed.  Only an empty text
// is missing: the "-empty-" the boxes start with is a text.
TEST_F(BankWindowsTest, NewBankNamesEveryEmptyRequiredBoxAndWritesNothing) {
    // Each case lists the boxes to leave empty and the single message expected for them.
    struct Case {
        std::vector<const char*> emptied; // the boxes cleared; Combo1 left unchosen
        const char* message;
    };
    const Case cases[] = {
        {{"Text5"}, "Data Missing: \"Account No\" is empty. Nothing was saved."},
        {{"Combo1"}, "Data Missing: \"Account Type\" is empty. Nothing was saved."},
        {{"Text2"}, "Data Missing: \"Bank Name\" is empty. Nothing was saved."},
        {{"Text3"}, "Data Missing: \"Branch Code\" is empty. Nothing was saved."},
        {{"Text8"}, "Data Missing: \"Starting Balance\" is empty. Nothing was saved."},
        {{"Text3", "Text5"},
         "Data Missing: \"Account No\" and \"Branch Code\" are empty. Nothing was saved."},
        {{"Text5", "Combo1", "Text2", "Text3", "Text8"},
         "Data Missing: \"Account No\", \"Account Type\", \"Bank Name\", \"Branch Code\" and "
         "\"Starting Balance\" are empty. Nothing was saved."},
    };
    // Every case starts from a fresh window with all five required boxes filled, then empties the
    // ones listed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        test::messages().clear();
        open<NewBankWindow>();
        child<QLineEdit>("Text5")->setText(QStringLiteral("0012-55"));
        child<QLineEdit>("Text2")->setText(QStringLiteral("City"));
        child<QLineEdit>("Text3")->setText(QStringLiteral("0451"));
        child<QLineEdit>("Text8")->setText(QStringLiteral("500"));
        bool typeChosen = true;
        for (const char* name : c.emptied) {
            // The type combo is not cleared like a line edit; leaving it unchosen stands for an
            // empty type.
            if (qstrcmp(name, "Combo1") == 0)
                typeChosen = false;
            else
                child<QLineEdit>(name)->clear();
        }
        if (typeChosen)
            choose("Combo1", QStringLiteral("Current"));
        child<QPushButton>("Save")->click();
        test::settle();
        // All the empty boxes go into one message, in a fixed order, joined with commas and a
        // final "and".
        EXPECT_EQ(test::messages().texts(), QStringList{QString::fromLatin1(c.message)});
        // A refused save leaves the window open and writes neither a Bank nor an Accounts row.
        EXPECT_FALSE(form.isNull());
        EXPECT_EQ(banks(), QString());
        EXPECT_EQ(bankAccounts(), QString());
    }
    // Address, phone and operators may be empty; the placeholders count as texts.
    test::messages().clear();
    open<NewBankWindow>();
    // Clearing the three optional boxes still lets the save go through.
    child<QLineEdit>("Text7")->clear();
    child<QLineEdit>("Text6")->clear();
    child<QPlainTextEdit>("Text4")->clear();
    choose("Combo1", QStringLiteral("Current"));
    child<QPushButton>("Save")->click();
    test::settle();
    EXPECT_EQ(test::messages().texts(), QStringList{QStringLiteral("Bank Account Created.")});
    // The cleared boxes are stored as empty texts and the untouched balance 0 as 0.0, while the
    // required boxes keep -empty-.
    EXPECT_EQ(banks(), QStringLiteral("1|-empty-|-empty-||-empty-|Current|||0.0"));
    EXPECT_EQ(bankAccounts(), QStringLiteral("9:-empty-:7"));
}

TEST_F(BankWindowsTest, NewBankFailureKeepsTheEntriesAndWritesNeitherRow) {
    open<NewBankWindow>();
    child<QLineEdit>("Text5")->setText(QStringLiteral("0012-55"));
    choose("Combo1", QStringLiteral("Current"));
    // Ten digits before the point is one more than the nine allowed, so this save is refused
    // before any write.
    child<QLineEdit>("Text8")->setText(QStringLiteral("1234567890"));
    child<QPushButton>("Save")->click();
    child<QLineEdit>("Text8")->setText(QStringLiteral("500"));
    // A trigger that aborts every insert into Bank makes the second save fail inside the database,
    // with the trigger's text as the reason.
    db().exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON Bank BEGIN SELECT "
                             "RAISE(ABORT, 'the disk is full'); END"));
    child<QPushButton>("Save")->click();
    // The trigger is dropped right after the click so no later write in the test meets it.
    db().exec(QStringLiteral("DROP TRIGGER refuse"));
    ASSERT_EQ(test::messages().texts().size(), 2);
    EXPECT_EQ(test::messages().texts().first(),
              QStringLiteral("\"Starting Balance\" is too long: an amount has at most nine "
                             "digits before the point. Nothing was saved."));
    EXPECT_EQ(test::messages().texts().last(),
              QStringLiteral("The bank account was not created. Reason: the disk is full."));
    EXPECT_FALSE(form.isNull());
    EXPECT_EQ(text("Text5"), QStringLiteral("0012-55"));
    EXPECT_EQ(banks(), QString());
    // The Accounts row is missing too, so the failed Bank insert leaves no half-made bank behind.
    EXPECT_EQ(bankAccounts(), QString());
}

TEST_F(BankWindowsTest, ModBankClearsBeforeLoadingAndKeepsNumberAndBalance) {
    // The second bank has NULL in every column but name and account, to check that loading it
    // clears what the first bank filled in.
    db().exec(QStringLiteral(
        "INSERT INTO Bank (bank_name, branch_code, address, Account, account_type, phone, "
        "operators, balance) VALUES ('City', '01', 'Main St', '0012-55', 'Current', '555', "
        "'Ann\r\nBob', 25000), ('Town', NULL, NULL, '0099-10', NULL, NULL, NULL, NULL)"));
    db().exec(QStringLiteral("INSERT INTO Accounts (AccountNumber, AccountName, AccountTypeID) "
                             "VALUES (9, '0012-55', 7)"));
    open<ModifyBankWindow>();
    // Combo2 lists one entry per bank.
    EXPECT_EQ(child<QComboBox>("Combo2")->count(), 2);
    child<QPushButton>("Save")->click();
    EXPECT_EQ(test::messages().texts(),
              QStringList{QStringLiteral("Choose a bank account to modify first.")});
    // The refusal also moves focus to the combo used to choose a bank.
    EXPECT_EQ(form->focusWidget(), child<QComboBox>("Combo2")); // where one is chosen

    // Choosing by account number in Combo3 loads the same bank as choosing its id in Combo2.
    choose("Combo3", QStringLiteral("0012-55"));
    EXPECT_EQ(text("Text1"), QStringLiteral("1"));
    EXPECT_EQ(text("Combo1"), QStringLiteral("Current"));
    // The stored 25000 shows as 25000, and the stored \r\n in operators shows as \n.
    EXPECT_EQ(text("Text8"), QStringLiteral("25000"));
    EXPECT_EQ(text("Text4"), QStringLiteral("Ann\nBob"));
    // Nothing of the first account stays when the second, with nulls, is loaded.
    choose("Combo2", QStringLiteral("2"));
    EXPECT_EQ(text("Text2"), QStringLiteral("Town"));
    for (const char* name : {"Text3", "Text7", "Text6", "Text4", "Combo1"})
        EXPECT_EQ(text(name), QString()) << name;
    // A NULL balance shows as 0 rather than as empty.
    EXPECT_EQ(text("Text8"), QStringLiteral("0"));

    choose("Combo2", QStringLiteral("1"));
    child<QLineEdit>("Text2")->setText(QStringLiteral("City Bank"));
    choose("Combo1", QStringLiteral("Saving"));
    child<QLineEdit>("Text8")->setText(QStringLiteral("1"));
    child<QPushButton>("Save")->click();
    test::settle();
    EXPECT_TRUE(form.isNull());
    // Name and type take the edits, but the balance keeps 25000.0 although 1 was typed, and the
    // operators keep their \r\n.
    EXPECT_EQ(banks(), QStringLiteral("1|City Bank|01|Main St|0012-55|Saving|555|Ann\r\nBob|"
                                      "25000.0"));
    // The Accounts row is left as it was.
    EXPECT_EQ(bankAccounts(), QStringLiteral("9:0012-55:7"));
}

TEST_F(BankWindowsTest, ModBankSaysSoWhenTheAccountIsGone) {
    db().exec(QStringLiteral("INSERT INTO Bank (bank_name, Account) VALUES ('City', '1')"));
    open<ModifyBankWindow>();
    choose("Combo2", QStringLiteral("1"));
    // Deleting the row after it was loaded leaves the save nothing to update.
    db().exec(QStringLiteral("DELETE FROM Bank"));
    child<QPushButton>("Save")->click();
    EXPECT_EQ(test::messages().texts(),
              QStringList{QStringLiteral(
                  "The bank account was not saved: it is no longer in the database.")});
    // The window stays open after that message.
    EXPECT_FALSE(form.isNull());
}

} // namespace
} // namespace qm
