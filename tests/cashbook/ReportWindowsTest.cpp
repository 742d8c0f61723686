/*
 * Tests the report windows' starting dates and account boxes, and the two lookups that turn typed
 * names and numbers into what a report prints. Each test fixes today at 2010-03-15 and seeds one
 * type and three accounts, two of them named Hall. The windows are built but not shown.
 * ReportAccountOf and ReportTypeOf are called directly on the connection and give either a found
 * value or a refusal text.
 */
#include "cashbook/ReportWindows.h"

#include "ScriptedServices.h"
#include "TempProgramFolder.h"
#include "UiTestUtil.h"
#include "cashbook/TransactionReports.h"
#include "core/Clock.h"
#include "db/Connection.h"
#include "db/Database.h"
#include "ui/DayPicker.h"

#include <QComboBox>
#include <QRadioButton>
#include <gtest/gtest.h>
#include <memory>

namespace qm {
namespace {

class ReportWindowsTest : public ::testing::Test {
protected:
    ReportWindowsTest() {
        Clock::setToday(QDate(2010, 3, 15));
        // Type 8 is Rent; accounts 9 and 10 are of that type and 11 is of type 0, with Hall shared
        // by 9 and 11.
        DbConnection().exec(QStringLiteral("INSERT INTO Account_Types VALUES (8, 'Rent')"));
        DbConnection().exec(QStringLiteral(
            "INSERT INTO Accounts (AccountNumber, AccountName, AccountTypeID) VALUES "
            "(9, 'Hall', 8), (10, 'Canteen', 8), (11, 'Hall', 0)"));
    }
    ~ReportWindowsTest() override { Clock::setToday(QDate()); }

    template <class T> static T* child(QWidget* form, const char* name) {
        T* found = form->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    static QStringList entries(QWidget* form, const char* combo) {
        QStringList out;
        auto* box = child<QComboBox>(form, combo);
        for (int i = 0; i < box->count(); ++i)
            out.append(box->itemText(i));
        return out;
    }
    static void choose(QWidget* form, const char* combo, const QString& entry) {
        auto* box = child<QComboBox>(form, combo);
        const int index = box->findText(entry);
        ASSERT_GE(index, 0) << entry.toStdString();
        box->setCurrentIndex(index);
        Q_EMIT box->activated(index);
    }

    test::TempProgramFolder folder;
};

TEST_F(ReportWindowsTest, DatesStartThirtyDaysBackAndAllRecordsIsChosen) {
    AccountReportWindow form;
    // Thirty days before 2010-03-15: going back 28 days reaches 2010-02-15, and 2 more give
    // 2010-02-13.
    EXPECT_EQ(child<DayPicker>(&form, "DTPicker1")->date(), QDate(2010, 2, 13));
    EXPECT_EQ(child<DayPicker>(&form, "DTPicker2")->date(), QDate(2010, 3, 15));
    // The picker shows dates as dd-MMM-yyyy.
    EXPECT_EQ(child<DayPicker>(&form, "DTPicker1")->text(), QStringLiteral("13-Feb-2010"));
    EXPECT_TRUE(child<QRadioButton>(&form, "Option1")->isChecked());
}

TEST_F(ReportWindowsTest, AccountBoxesNarrowInStepAndStartEmpty) {
    // Both window kinds must behave the same way; the unique_ptr deletes each raw new at the end
    // of its pass.
    for (QWidget* form :
         std::initializer_list<QWidget*>{new AccountReportWindow, new LedgerReportWindow}) {
        std::unique_ptr<QWidget> owned(form);
        EXPECT_EQ(child<QComboBox>(form, "Combo2")->currentText(), QString());
        EXPECT_EQ(entries(form, "Combo1").mid(8), (QStringList{"Hall", "Canteen", "Hall"}));
        EXPECT_EQ(entries(form, "Combo2").mid(8), (QStringList{"9", "10", "11"}));
        // Account 11 is of type 0, so choosing Rent after it narrows both lists to 9 and 10 and
        // clears the chosen number.
        choose(form, "Combo2", QStringLiteral("11"));
        choose(form, "Combo3", QStringLiteral("Rent"));
        EXPECT_EQ(entries(form, "Combo1"), (QStringList{"Hall", "Canteen"}));
        EXPECT_EQ(entries(form, "Combo2"), (QStringList{"9", "10"}));
        EXPECT_EQ(child<QComboBox>(form, "Combo2")->currentText(), QString());
    }
    AccountReportWindow form;
    // In a fresh window the name alone narrows the numbers: Hall gives 9 and 11.
    choose(&form, "Combo1", QStringLiteral("Hall"));
    EXPECT_EQ(entries(&form, "Combo2"), (QStringList{"9", "11"}));
}

TEST_F(ReportWindowsTest, TheBoxesShowWhichAccountOrTypePrints) {
    struct Case {
        const char* name;
        const char* number;
        std::optional<qint64> account;
        const char* refusal;
    };
    // Boxes holding only blanks count as empty, and spaces around the number are trimmed. A name
    // alone works only when it is unique, and a number alone gives its account. A name and a
    // number must belong to the same account. Anything that is not an existing number, such as "9
    // or 1" or "-9", is refused with the text quoted as typed.
    const Case cases[] = {
        {"", "", std::nullopt, "Choose an account by its name or number: no report was printed."},
        {"  ", " ", std::nullopt,
         "Choose an account by its name or number: no report was printed."},
        {"", "10", 10, ""},
        {"", " 10 ", 10, ""},
        {"Canteen", "10", 10, ""},
        {"Canteen", "", 10, ""},
        {"Hall", "11", 11, ""},
        {"Hall", "", std::nullopt,
         "2 accounts are named \"Hall\": choose the number of the one "
         "to print."},
        {"Canteen", "9", std::nullopt,
         "Account 9 is \"Hall\", not \"Canteen\": choose the name and number of one account. "
         "No report was printed."},
        {"Nobody", "", std::nullopt, "No account is named \"Nobody\": no report was printed."},
        {"", "99", std::nullopt, "No account has the number \"99\": no report was printed."},
        {"", "9 or 1", std::nullopt,
         "No account has the number \"9 or 1\": no report was printed."},
        {"", "-9", std::nullopt, "No account has the number \"-9\": no report was printed."},
    };
    // A found account comes with an empty refusal, and a refusal comes with no account; each case
    // checks both fields.
    for (const Case& c : cases) {
        const ReportAccount chosen = ReportAccountOf(DbConnection(), QString::fromLatin1(c.name),
                                                     QString::fromLatin1(c.number));
        const std::optional<qint64> number =
            chosen.account ? std::optional<qint64>(chosen.account->number) : std::nullopt;
        EXPECT_EQ(number, c.account) << c.name << "/" << c.number;
        EXPECT_EQ(chosen.refusal, QString::fromLatin1(c.refusal)) << c.name << "/" << c.number;
    }
    // The found account also carries its name.
    EXPECT_EQ(ReportAccountOf(DbConnection(), QString(), QStringLiteral("10")).account->name,
              QStringLiteral("Canteen"));

    // A type is found by name and gives its id; an empty or unknown name gets a refusal instead.
    EXPECT_EQ(ReportTypeOf(DbConnection(), QStringLiteral("Rent")).type, std::optional<qint64>(8));
    EXPECT_EQ(ReportTypeOf(DbConnection(), QString()).refusal,
              QStringLiteral("Choose an account type: no report was printed."));
    EXPECT_EQ(ReportTypeOf(DbConnection(), QStringLiteral("Nothing Such")).refusal,
              QStringLiteral("No account type is named \"Nothing Such\": no report was "
                             "printed."));
}

} // namespace
} // namespace qm
