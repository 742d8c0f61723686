// One table of typed texts, driven through every kind of box whose amount is
// stored or posted, in the program's own windows: each text is typed, the
// window's save pressed, and the amount stored or the refusal naming the box
// (with nothing written) checked.
#include "ScenarioRunner.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <vector>

namespace qm::test {
namespace {

enum class Outcome { Stored, NotANumber, TooLong, Empty };

struct Result {
    Outcome outcome;
    const char* stored = nullptr; // printf('%.4f') of the amount stored
};

Result stored(const char* amount) {
    return {Outcome::Stored, amount};
}
constexpr Result kNotANumber{Outcome::NotANumber};
constexpr Result kTooLong{Outcome::TooLong};
constexpr Result kEmpty{Outcome::Empty};

// What a box that takes any text stores, and what a digits-only box stores:
// there only the digits of the text reach the box, as the keys are pressed.
struct Typed {
    const char* text;
    Result anyText;
    Result digitsOnly;
};

const std::vector<Typed>& typedTexts() {
    static const std::vector<Typed> texts = {
        {"1500", stored("1500.0000"), stored("1500.0000")},
        {" 750 ", stored("750.0000"), stored("750.0000")},
        {"12.5", stored("12.5000"), stored("125.0000")},
        {"0000000500", stored("500.0000"), stored("500.0000")},
        {"999999999", stored("999999999.0000"), stored("999999999.0000")},
        {"12.123456789", stored("12.1235"), kTooLong},
        {"1,500", kNotANumber, stored("1500.0000")},
        {"500abc", kNotANumber, stored("500.0000")},
        {"1e5", kNotANumber, stored("15.0000")},
        {"12,50", kNotANumber, stored("1250.0000")},
        {"-300", kNotANumber, stored("300.0000")},
        {"1.2.3", kNotANumber, stored("123.0000")},
        {"1234567890", kTooLong, kTooLong},
        {"abc", kNotANumber, kEmpty},
        {"", kEmpty, kEmpty},
    };
    return texts;
}

// One kind of amount box in its window.
struct AmountBox {
    const char* title;
    QString setup;      // steps before the first text
    QString entry;      // steps that type {text} into the box and press save; {n} counts
    QString afterSave;  // steps after an accepted save (its message)
    QString amountSql;  // printf('%.4f') of the amount last stored
    QString writtenSql; // the count of rows written, when saves add rows
    QString boxName;    // as refusals name it
    bool digitsOnly = false;
    QString whenEmpty;               // the message for an empty box when the window has its own
    QString before;                  // the amount stored before the first text, when there is one
    const char* whenBlank = nullptr; // what a blank box stores, when it is no refusal
};

QString quoted(const QString& text) {
    QString out = text;
    out.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    out.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

QString refusal(Outcome outcome, const QString& box) {
    switch (outcome) {
    case Outcome::NotANumber:
        return QStringLiteral("\"%1\" is not an amount: type digits with at most one decimal "
                              "point, without commas, signs or letters. Nothing was saved.")
            .arg(box);
    case Outcome::TooLong:
        return QStringLiteral("\"%1\" is too long: an amount has at most nine digits before the "
                              "point. Nothing was saved.")
            .arg(box);
    case Outcome::Empty:
        return QStringLiteral("\"%1\" is empty: type an amount (0 for none). Nothing was saved.")
            .arg(box);
    case Outcome::Stored:
        break;
    }
    return QString();
}

// The scenario that types every text of the table into the box.
QString scenarioFor(const AmountBox& box) {
    QStringList steps{box.setup};
    int written = 0;
    QString lastStored = box.before;
    int n = 0;
    for (const Typed& typed : typedTexts()) {
        ++n;
        Result result = box.digitsOnly ? typed.digitsOnly : typed.anyText;
        if (result.outcome == Outcome::Empty && box.whenBlank)
            result = stored(box.whenBlank);
        steps << QStringLiteral("# %1").arg(quoted(QString::fromLatin1(typed.text)));
        QString entry = box.entry;
        entry.replace(QStringLiteral("{text}"), quoted(QString::fromLatin1(typed.text)));
        entry.replace(QStringLiteral("{n}"), QString::number(n));
        steps << entry;
        if (result.outcome == Outcome::Stored) {
            ++written;
            lastStored = QString::fromLatin1(result.stored);
            if (!box.afterSave.isEmpty())
                steps << box.afterSave;
            steps << QStringLiteral("expect sql %1 is %2")
                         .arg(quoted(box.amountSql), quoted(lastStored));
        } else {
            const QString message = result.outcome == Outcome::Empty && !box.whenEmpty.isNull()
                                        ? box.whenEmpty
                                        : refusal(result.outcome, box.boxName);
            if (!message.isEmpty())
                steps << QStringLiteral("expect message %1").arg(quoted(message));
            if (!lastStored.isEmpty())
                steps << QStringLiteral("expect sql %1 is %2")
                             .arg(quoted(box.amountSql), quoted(lastStored));
        }
        if (!box.writtenSql.isEmpty())
            steps << QStringLiteral("expect sql %1 is %2")
                         .arg(quoted(box.writtenSql), quoted(QString::number(written)));
    }
    return steps.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

const QString kPostingAccounts = QStringLiteral(
    "today 2025-06-14\n"
    "fresh database\n"
    "sql \"INSERT INTO Accounts (AccountNumber, AccountName, AccountTypeID) VALUES (9, "
    "'Stationery', 0), (10, '0012-55', 7)\"\n"
    "sql \"INSERT INTO Bank (bank_name, Account) VALUES ('City', '0012-55')\"\n");

const QString kStudentInSession = QStringLiteral(
    "today 2025-06-14\n"
    "fresh database\n"
    "sql \"UPDATE basic SET CurrentSession = '2025'\"\n"
    "sql \"INSERT INTO tblsession (sessionName) VALUES ('2025')\"\n"
    "sql \"CREATE TABLE `2025` AS SELECT * FROM SesData\"\n"
    "sql \"INSERT INTO school (vno, name, account_no, annual_fee, inschool) VALUES (12, 'NN', "
    "40, 1200, 1)\"\n"
    "sql \"INSERT INTO `2025` (vno, inschool, April, AprPaid, AnnualPaid) VALUES (12, 1, "
    "1000000000, 0, 0)\"\n");

std::vector<AmountBox> amountBoxes() {
    std::vector<AmountBox> boxes;
    boxes.push_back(
        {"expenditure",
         kPostingAccounts + QStringLiteral("menu \"Cash Management\" > \"Expenditure\""),
         QStringLiteral("type \"Chalk\" into Text1\ntype \"\" into Text2\n"
                        "type {text} into Text2\n"
                        "choose \"9\" from Combo2\npress Add"),
         QString(),
         QStringLiteral("SELECT printf('%.4f', WithdrawalAmount) FROM Ledger ORDER "
                        "BY id DESC LIMIT 1"),
         QStringLiteral("SELECT count(*) FROM Ledger"), QStringLiteral("Amount"), true,
         QStringLiteral("Data Missing"), QString()});
    boxes.push_back(
        {"miscellaneous income",
         kPostingAccounts +
             QStringLiteral("menu \"Cash Management\" > \"Income\" > \"General Income\""),
         QStringLiteral("type \"Donation\" into Text1\ntype \"\" into Text2\n"
                        "type {text} into Text2\n"
                        "choose \"9\" from Combo2\npress Add"),
         QStringLiteral("expect message \"Transaction Saved\""),
         QStringLiteral(
             "SELECT printf('%.4f', DepositAmount) FROM Ledger ORDER BY id DESC LIMIT 1"),
         QStringLiteral("SELECT count(*) FROM Ledger"), QStringLiteral("Amount"), true,
         QStringLiteral("Data Missing"), QString()});
    boxes.push_back(
        {"cash to bank",
         kPostingAccounts + QStringLiteral("menu \"Cash Management\" > \"Send To Bank\""),
         QStringLiteral("type \"Deposit\" into Text1\ntype \"\" into Text2\n"
                        "type {text} into Text2\n"
                        "choose \"10\" from Combo2\npress Add"),
         QString(),
         QStringLiteral(
             "SELECT printf('%.4f', DepositAmount) FROM BankTr ORDER BY id DESC LIMIT 1"),
         QStringLiteral("SELECT count(*) FROM BankTr"), QStringLiteral("Amount"), true,
         QStringLiteral("Data Missing"), QString()});
    // An empty starting balance saves nothing and says nothing.
    boxes.push_back(
        {"bank account opening", QStringLiteral("fresh database"),
         QStringLiteral("menu \"Add\" > \"Accounts\" > \"Bank Account\"\n"
                        "type \"A-{n}\" into Text5\nchoose \"Current\" from Combo1\n"
                        "type \"\" into Text8\ntype {text} into Text8\npress Save"),
         QStringLiteral("expect message \"Bank Account Created.\""),
         QStringLiteral("SELECT printf('%.4f', balance) FROM Bank ORDER BY id DESC LIMIT 1"),
         QStringLiteral("SELECT count(*) FROM Bank"), QStringLiteral("Starting Balance"), true,
         QStringLiteral(""), QString()});
    boxes.push_back(
        {"monthly fee paid",
         kStudentInSession +
             QStringLiteral("menu \"Cash Management\" > \"Income\" > \"Monthly Dues\""),
         QStringLiteral("sql \"UPDATE `2025` SET AprPaid = 0\"\n"
                        "choose \"12\" from Combo1 in Stud_fee\n"
                        "type {text} into \"Text8(0)\" in Stud_fee\n"
                        "press \"Save n Print Receipt\" in Stud_fee"),
         QString(),
         QStringLiteral("SELECT printf('%.4f', DepositAmount) FROM Ledger ORDER BY id DESC "
                        "LIMIT 1"),
         QStringLiteral("SELECT count(*) FROM Ledger"), QStringLiteral("Tuition Paid of April"),
         false, QString(), QString()});
    boxes.push_back(
        {"one-time fee paid",
         kStudentInSession +
             QStringLiteral("menu \"Cash Management\" > \"Income\" > \"Admission/Annual Fee\"\n"
                            "choose \"12\" from Combo3"),
         QStringLiteral("press Search in VeFee\nchoose \"Annual Fee\" from Combo1 in VeFee\n"
                        "type {text} into Text8 in VeFee\npress \"Save / Print\" in VeFee"),
         QString(),
         QStringLiteral("SELECT printf('%.4f', DepositAmount) FROM Ledger ORDER BY id DESC "
                        "LIMIT 1"),
         QStringLiteral("SELECT count(*) FROM Ledger"), QStringLiteral("Paid Amount"), false,
         QString(), QString()});
    // The correction rewrites the charge: a refusal leaves the last one stored.
    boxes.push_back({"account correction",
                     kStudentInSession + QStringLiteral("menu \"Modify\" > \"Students Accounts\" > "
                                                        "\"Current Students Records\""),
                     QStringLiteral("type {text} into \"Text5(0)\"\npress Update"),
                     QStringLiteral("expect message \"Updated\""),
                     QStringLiteral("SELECT printf('%.4f', April) FROM `2025`"), QString(),
                     QStringLiteral("Tuition Fee of April"), false, QString(),
                     QStringLiteral("1000000000.0000")});
    const QString admission = kStudentInSession + QStringLiteral("menu \"Add\" > \"New Student\"");
    const QString admit = QStringLiteral("menu \"Add\" > \"New Student\"\ntype \"Pupil {n}\" into "
                                         "Text1\ntype \"\" into %1\ntype {text} into %1\n"
                                         "press \"Save Student\"");
    const QString admitted = QStringLiteral(
        "expect message \"Student Added to Database. Click on 'Print' to print Admission "
        "Form.\"\npress Close");
    boxes.push_back({"admission fee", admission, admit.arg(QStringLiteral("Text6")), admitted,
                     QStringLiteral("SELECT printf('%.4f', admission_fee) FROM school ORDER BY "
                                    "vno DESC LIMIT 1"),
                     QStringLiteral("SELECT count(*) - 1 FROM school"),
                     QStringLiteral("Addmission Fee"), true, QString(), QString(), "0.0000"});
    boxes.push_back({"admission hostel admission fee", admission,
                     admit.arg(QStringLiteral("Text34")), admitted,
                     QStringLiteral("SELECT printf('%.4f', hostel_admission_fee) FROM school "
                                    "ORDER BY vno DESC LIMIT 1"),
                     QStringLiteral("SELECT count(*) - 1 FROM school"),
                     QStringLiteral("Hostel Admission"), false, QString(), QString(), "0.0000"});
    boxes.push_back({"teacher's basic salary", QStringLiteral("fresh database"),
                     QStringLiteral("menu \"Add\" > \"New Teacher\"\ntype {text} into "
                                    "Text7\npress Save"),
                     QStringLiteral("expect message \"Teacher Added to Database.\""),
                     QStringLiteral("SELECT printf('%.4f', base_salary) FROM teacher ORDER BY id "
                                    "DESC LIMIT 1"),
                     QStringLiteral("SELECT count(*) FROM teacher"), QStringLiteral("Basic Salary"),
                     false, QString(), QString()});
    boxes.push_back({"staff member's monthly salary", QStringLiteral("fresh database"),
                     QStringLiteral("menu \"Add\" > \"New Non-Teaching Staff\"\ntype {text} into "
                                    "txtSalary\npress Save"),
                     QStringLiteral("expect message \"New Staff Member Created.\""),
                     QStringLiteral("SELECT printf('%.4f', monthly_salary) FROM nteach ORDER BY "
                                    "id DESC LIMIT 1"),
                     QStringLiteral("SELECT count(*) FROM nteach"),
                     QStringLiteral("Monthly Salary"), false, QString(), QString()});
    return boxes;
}

TEST(AmountBoxes, EveryTypedTextIsStoredWhollyOrRefusedNamingItsBox) {
    for (const AmountBox& box : amountBoxes()) {
        const QString text = scenarioFor(box);
        const ScenarioOutcome outcome = ScenarioRunner().run(text);
        if (!outcome.passed) {
            const QStringList lines = text.split(QLatin1Char('\n'));
            const QString step = outcome.line > 0 && outcome.line <= lines.size()
                                     ? lines.at(outcome.line - 1)
                                     : QString();
            ADD_FAILURE() << box.title << ", line " << outcome.line << " (" << step.toStdString()
                          << "): " << outcome.reason.toStdString();
        }
    }
}

} // namespace
} // namespace qm::test
