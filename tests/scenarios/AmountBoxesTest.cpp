// One table of typed texts, driven through every kind of box whose amount is
// stored or posted, in the program's own windows: each text is typed key by
// key, the window's save pressed, and the amount stored, charged and posted
// (the same figure wherever it goes) and printed, or the refusal naming the
// box (with nothing written), checked.
#include "GeneratedScenario.h"
#include "ScenarioRunner.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <vector>

namespace qm::test {
namespace {

// Stored accepts the text; the other four are refusals, each with its own message in refusal().
enum class Outcome { Stored, NotANumber, TooLong, TooManyPlaces, Empty };

// stored and printed are set only for Stored; the refusal constants leave them null.
struct Result {
    Outcome outcome;
    const char* stored = nullptr;  // printf('%.4f') of the amount stored
    const char* printed = nullptr; // as a report prints it
};

// Builds an accepted result from the amount as printf('%.4f') gives it and as a report prints it.
Result stored(const char* amount, const char* printed) {
    return {Outcome::Stored, amount, printed};
}
constexpr Result kNotANumber{Outcome::NotANumber};
constexpr Result kTooLong{Outcome::TooLong};
constexpr Result kTooManyPlaces{Outcome::TooManyPlaces};
constexpr Result kEmpty{Outcome::Empty};

// Every money box takes the same texts: digits with at most one point, at
// most nine before it and four after it.
struct Typed {
    const char* text;
    Result result;
};

// Built once. The order matters, because scenarioFor numbers the texts for {n} and carries the
// last stored amount forward. Each refusal, coming after the accepted texts, must leave the last
// accepted amount, 999999999.9999, in place everywhere.
const std::vector<Typed>& typedTexts() {
    static const std::vector<Typed> texts = {
        {"1500", stored("1500.0000", "1,500.00")},
        {" 750 ", stored("750.0000", "750.00")},
        // The point is kept: never a hundred times the fee.
        {"1500.50", stored("1500.5000", "1,500.50")},
        {"2500.5", stored("2500.5000", "2,500.50")},
        {"12.3456", stored("12.3456", "12.3456")},
        {"0000000500", stored("500.0000", "500.00")},
        {"999999999", stored("999999999.0000", "999,999,999.00")},
        {"999999999.9999", stored("999999999.9999", "999,999,999.9999")},
        // More places than money keeps would be rounded away unseen.
        {"12.345678", kTooManyPlaces},
        {"0.00004", kTooManyPlaces},
        {"999999999.99995", kTooManyPlaces},
        {"1,500", kNotANumber},
        {"500abc", kNotANumber},
        {"1e3", kNotANumber},
        {"12,50", kNotANumber},
        {"-500", kNotANumber},
        {"1.2.3", kNotANumber},
        {"1234567890", kTooLong},
        {"abc", kNotANumber},
        {"", kEmpty},
    };
    return texts;
}

// One kind of amount box in its window.
struct AmountBox {
    const char* title;
    QString setup;      // steps before the first text
    QString entry;      // steps that type {text} into the box and press save; {n} counts
    QString afterSave;  // steps after an accepted save: its message, a print of {printed}, {stored}
    QString amountSql;  // printf('%.4f') of the amount last stored
    QString writtenSql; // the count of rows written, when saves add rows
    QString boxName;    // as refusals name it
    QString whenEmpty;  // the message for an empty box when the window has its own
    QString before;     // the amount stored before the first text, when there is one
    Result whenBlank = kEmpty; // what a blank box stores, when it is no refusal
    QStringList alsoSql = {};  // where else the amount goes: charged, posted
};

// Backslashes are escaped before quotes. The other order would double the backslash added in front
// of each quote. For example, a"b becomes "a\"b".
QString quoted(const QString& text) {
    QString out = text;
    out.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    out.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

// Gives the standard refusal naming the box. Stored yields an empty string, which scenarioFor
// treats as "expect no message".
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
    case Outcome::TooManyPlaces:
        return QStringLiteral("\"%1\" has too many places: an amount has at most four digits "
                              "after the point. Nothing was saved.")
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
    // Starts from the box's prior amount, so a window that already holds one checks that an early
    // refusal keeps it. Empty means nothing is stored yet, so the first refusals check no amount.
    QString lastStored = box.before;
    int n = 0;
    // The same figure must appear in the main place and in every alsoSql place, such as the ledger
    // and the transactions table.
    const auto expectEverywhere = [&](const QString& amount) {
        for (const QString& sql : QStringList{box.amountSql} + box.alsoSql)
            steps << QStringLiteral("expect sql %1 is %2").arg(quoted(sql), quoted(amount));
    };
    for (const Typed& typed : typedTexts()) {
        ++n;
        Result result = typed.result;
        // An empty text takes the box's blank result, either the Empty refusal or a stored 0.
        if (result.outcome == Outcome::Empty)
            result = box.whenBlank;
        steps << QStringLiteral("# %1").arg(quoted(QString::fromLatin1(typed.text)));
        QString entry = box.entry;
        entry.replace(QStringLiteral("{text}"), quoted(QString::fromLatin1(typed.text)));
        // {n} counts from 1 across all texts, so values built from it, such as "A-{n}" or "Pupil
        // {n}", differ for each text.
        entry.replace(QStringLiteral("{n}"), QString::number(n));
        steps << entry;
        // Each accepted save adds one to the expected row count, and its amount becomes the one
        // later refusals must leave untouched.
        if (result.outcome == Outcome::Stored) {
            ++written;
            lastStored = QString::fromLatin1(result.stored);
            if (!box.afterSave.isEmpty()) {
                QString after = box.afterSave;
                after.replace(QStringLiteral("{printed}"),
                              quoted(QString::fromLatin1(result.printed)));
                // {stored} is filled with the printf('%.4f') form, as the after-save SQL checks
                // compare it.
                after.replace(QStringLiteral("{stored}"), quoted(lastStored));
                steps << after;
            }
            expectEverywhere(lastStored);
        } else {
            // isNull, not isEmpty, decides. Only a window that sets whenEmpty gets its own
            // empty-box message; a box passing QString() gets the standard refusal naming the box.
            const QString message = result.outcome == Outcome::Empty && !box.whenEmpty.isNull()
                                        ? box.whenEmpty
                                        : refusal(result.outcome, box.boxName);
            // An empty message adds no expectation.
            if (!message.isEmpty())
                steps << QStringLiteral("expect message %1").arg(quoted(message));
            // A refusal must leave the last stored amount in every place the box writes to.
            if (!lastStored.isEmpty())
                expectEverywhere(lastStored);
        }
        // The count must equal the accepted saves so far, so a refused text that still added a row
        // fails. After "1500", " 750 " and "1500.50" it is 3.
        if (!box.writtenSql.isEmpty())
            steps << QStringLiteral("expect sql %1 is %2")
                         .arg(quoted(box.writtenSql), quoted(QString::number(written)));
    }
    // The trailing newline ends the last step like every other one.
    return steps.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// A fixed day, a fresh database, and two accounts: 9 to post against, and 10, whose name is the
// account of the one Bank row, for the cash-to-bank box.
const QString kPostingAccounts = QStringLiteral(
    "today 2025-06-14\n"
    "fresh database\n"
    "sql \"INSERT INTO Accounts (AccountNumber, AccountName, AccountTypeID) VALUES (9, "
    "'Stationery', 0), (10, '0012-55', 7)\"\n"
    "sql \"INSERT INTO Bank (bank_name, Account) VALUES ('City', '0012-55')\"\n");

// Sets up session 2025 with a table copied from SesData and student 12 in it. April starts at
// 1000000000, the prior amount the account correction box starts from.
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

// The day's cash book printed, and the window of the box brought back.
QString printedToday(const char* window) {
    return QStringLiteral("menu \"Reports\" > \"Transactions Report\" > \"Current Day\"\n"
                          "expect report shows {printed}\n%1")
        .arg(QString::fromLatin1(window));
}

// The newest row's value by the order column. For example, lastOf("balance", "Bank") queries
// balance from Bank ordered by id descending, limit 1.
QString lastOf(const char* column, const char* table, const char* order = "id") {
    return QStringLiteral("SELECT printf('%.4f', %1) FROM %2 ORDER BY %3 DESC LIMIT 1")
        .arg(QLatin1String(column), QLatin1String(table), QLatin1String(order));
}

std::vector<AmountBox> amountBoxes() {
    std::vector<AmountBox> boxes;
    const QString expenditure = QStringLiteral("menu \"Cash Management\" > \"Expenditure\"");
    // Text2 is cleared before typing so the box holds only this text. The amount must match the
    // ledger's and the transactions' withdrawal.
    boxes.push_back({"expenditure",
                     kPostingAccounts + expenditure,
                     QStringLiteral("type \"Chalk\" into Text1\ntype \"\" into Text2\n"
                                    "type {text} into Text2\n"
                                    "choose \"9\" from Combo2\npress Add"),
                     printedToday("menu \"Cash Management\" > \"Expenditure\""),
                     lastOf("WithdrawalAmount", "Ledger"),
                     QStringLiteral("SELECT count(*) FROM Ledger"),
                     QStringLiteral("Amount"),
                     QStringLiteral("Data Missing"),
                     QString(),
                     kEmpty,
                     {lastOf("WithdrawalAmount", "transactions")}});
    boxes.push_back(
        {"miscellaneous income",
         kPostingAccounts +
             QStringLiteral("menu \"Cash Management\" > \"Income\" > \"General Income\""),
         QStringLiteral("type \"Donation\" into Text1\ntype \"\" into Text2\n"
                        "type {text} into Text2\n"
                        "choose \"9\" from Combo2\npress Add"),
         QStringLiteral("expect message \"Transaction Saved\"\n") +
             printedToday("menu \"Cash Management\" > \"Income\" > \"General Income\""),
         lastOf("DepositAmount", "Ledger"),
         QStringLiteral("SELECT count(*) FROM Ledger"),
         QStringLiteral("Amount"),
         QStringLiteral("Data Missing"),
         QString(),
         kEmpty,
         {lastOf("DepositAmount", "transactions")}});
    // The same amount must appear as a BankTr deposit, a transactions withdrawal and a ledger
    // deposit.
    boxes.push_back(
        {"cash to bank",
         kPostingAccounts + QStringLiteral("menu \"Cash Management\" > \"Send To Bank\""),
         QStringLiteral("type \"Deposit\" into Text1\ntype \"\" into Text2\n"
                        "type {text} into Text2\n"
                        "choose \"10\" from Combo2\npress Add"),
         printedToday("menu \"Cash Management\" > \"Send To Bank\""),
         lastOf("DepositAmount", "BankTr"),
         QStringLiteral("SELECT count(*) FROM BankTr"),
         QStringLiteral("Amount"),
         QStringLiteral("Data Missing"),
         QString(),
         kEmpty,
         {lastOf("WithdrawalAmount", "transactions"), lastOf("DepositAmount", "Ledger")}});
    // An empty starting balance is missing data, as an empty account number is.
    boxes.push_back({"bank account opening", QStringLiteral("fresh database"),
                     QStringLiteral("menu \"Add\" > \"Accounts\" > \"Bank Account\"\n"
                                    "type \"A-{n}\" into Text5\nchoose \"Current\" from Combo1\n"
                                    "type \"\" into Text8\ntype {text} into Text8\npress Save"),
                     QStringLiteral("expect message \"Bank Account Created.\""),
                     lastOf("balance", "Bank"), QStringLiteral("SELECT count(*) FROM Bank"),
                     QStringLiteral("Starting Balance"),
                     QStringLiteral("Data Missing: \"Starting Balance\" is empty. Nothing was "
                                    "saved."),
                     QString()});
    // AprPaid is set back to 0 after each save, so each accepted text is checked alone; the ledger
    // and transactions rows get the deposit.
    boxes.push_back({"monthly fee paid",
                     kStudentInSession +
                         QStringLiteral("menu \"Cash Management\" > \"Income\" > \"Monthly Dues\""),
                     QStringLiteral("choose \"12\" from Combo1 in Stud_fee\n"
                                    "type {text} into \"Text8(0)\" in Stud_fee\n"
                                    "press \"Save n Print Receipt\" in Stud_fee"),
                     // The paid box holds what was paid in all: each text pays afresh.
                     QStringLiteral("expect report file \"receipt.rpt\" shows {printed}\n"
                                    "expect sql \"SELECT printf('%.4f', AprPaid) FROM `2025`\" is "
                                    "{stored}\nsql \"UPDATE `2025` SET AprPaid = 0\""),
                     lastOf("DepositAmount", "Ledger"),
                     QStringLiteral("SELECT count(*) FROM Ledger"),
                     QStringLiteral("Tuition Paid of April"),
                     QString(),
                     QString(),
                     kEmpty,
                     {lastOf("DepositAmount", "transactions")}});
    // Student 12 is chosen once in setup; each text then searches, picks the annual fee and saves,
    // and the VReciept.rpt print must show the amount.
    boxes.push_back(
        {"one-time fee paid",
         kStudentInSession +
             QStringLiteral("menu \"Cash Management\" > \"Income\" > \"Admission/Annual "
                            "Fee\"\nchoose \"12\" from Combo3"),
         QStringLiteral("press Search in VeFee\nchoose \"Annual Fee\" from Combo1 in "
                        "VeFee\ntype {text} into Text8 in VeFee\npress \"Save / "
                        "Print\" in VeFee"),
         QStringLiteral("expect report file \"VReciept.rpt\" shows {printed}"),
         lastOf("DepositAmount", "Ledger"),
         QStringLiteral("SELECT count(*) FROM Ledger"),
         QStringLiteral("Paid Amount"),
         QString(),
         QString(),
         kEmpty,
         {lastOf("DepositAmount", "transactions")}});
    // The correction rewrites the charge: a refusal leaves the last one stored.
    boxes.push_back({"account correction",
                     kStudentInSession + QStringLiteral("menu \"Modify\" > \"Students Accounts\" > "
                                                        "\"Current Students Records\""),
                     QStringLiteral("type {text} into \"Text5(0)\"\npress Update"),
                     QStringLiteral("expect message \"Updated\""),
                     QStringLiteral("SELECT printf('%.4f', April) FROM `2025`"), QString(),
                     QStringLiteral("Tuition Fee of April"), QString(),
                     QStringLiteral("1000000000.0000")});
    // Admission: the fee stored in the student's row, the monthly ones charged
    // in every month of the session row from the starting month, and printed
    // on the admission form.  A blank box is no fee.
    const QString admission = kStudentInSession + QStringLiteral("menu \"Add\" > \"New Student\"");
    // %1 is the box name, so one set of steps serves every admission box. The pupil's name carries
    // {n}, and the box is cleared before typing.
    const QString admit = QStringLiteral("menu \"Add\" > \"New Student\"\ntype \"Pupil {n}\" into "
                                         "Text1\ntype \"\" into %1\ntype {text} into %1\n"
                                         "press \"Save Student\"");
    const QString admitted = QStringLiteral(
        "expect message \"Student Added to Database. Click on 'Print' to print Admission "
        "Form.\"\npress \"Print Form\"\nexpect report file \"adm.rpt\" shows {printed}\n"
        "press Close in newstud");
    // One student is already in school from kStudentInSession, so subtracting 1 leaves the number
    // of accepted admissions.
    const QString admittedCount = QStringLiteral("SELECT count(*) - 1 FROM school");
    // New students are told apart by vno, so the newest is the highest vno.
    const auto newest = [](const char* column, const char* table) {
        return lastOf(column, table, "vno");
    };
    // For the admission boxes a blank box stores 0 and prints 0.00 instead of being refused.
    boxes.push_back({"admission fee", admission, admit.arg(QStringLiteral("Text6")), admitted,
                     newest("admission_fee", "school"), admittedCount,
                     QStringLiteral("Addmission Fee"), QString(), QString(),
                     stored("0.0000", "0.00")});
    // The tuition fee must also be charged into the session row's TuitionFee, April and March
    // columns for the new student.
    boxes.push_back(
        {"admission tuition fee",
         admission,
         admit.arg(QStringLiteral("Text8")),
         admitted,
         newest("tuition_fee", "school"),
         admittedCount,
         QStringLiteral("Tuition Fee"),
         QString(),
         QString(),
         stored("0.0000", "0.00"),
         {newest("TuitionFee", "`2025`"), newest("April", "`2025`"), newest("March", "`2025`")}});
    // Like tuition: the transport fee goes into TransportFee, Apriltr and Marchtr of the newest
    // session row.
    boxes.push_back({"admission transport fee",
                     admission,
                     admit.arg(QStringLiteral("Text9")),
                     admitted,
                     newest("transport_fee", "school"),
                     admittedCount,
                     QStringLiteral("Transport Fee"),
                     QString(),
                     QString(),
                     stored("0.0000", "0.00"),
                     {newest("TransportFee", "`2025`"), newest("Apriltr", "`2025`"),
                      newest("Marchtr", "`2025`")}});
    // Only the save message is checked before closing; no print follows.
    boxes.push_back(
        // The form does not print the hostel admission fee.
        {"admission hostel admission fee", admission, admit.arg(QStringLiteral("Text34")),
         QStringLiteral("expect message \"Student Added to Database. Click on 'Print' to print "
                        "Admission Form.\"\npress Close in newstud"),
         newest("hostel_admission_fee", "school"), admittedCount,
         QStringLiteral("Hostel Admission"), QString(), QString(), stored("0.0000", "0.00")});
    // The record window: the fee and the session row's rate, and the form.
    boxes.push_back(
        {"student record tuition fee",
         kStudentInSession + QStringLiteral("toolbar \"Student Records\""),
         QStringLiteral("type {text} into Text8 in Modstud\npress \"Update Records\" in Modstud"),
         QStringLiteral("expect message \"Saved\"\npress \"Print Form\" in Modstud\n"
                        "expect report file \"adm.rpt\" shows {printed}"),
         QStringLiteral("SELECT printf('%.4f', tuition_fee) FROM school WHERE vno = 12"),
         QString(),
         QStringLiteral("Tuition Fee"),
         QString(),
         QString(),
         stored("0.0000", "0.00"),
         {QStringLiteral("SELECT printf('%.4f', TuitionFee) FROM `2025` WHERE vno = 12")}});
    // Keeps the default blank result and no message of its own, so an empty box expects the
    // standard refusal naming "Basic Salary".
    boxes.push_back({"teacher's basic salary", QStringLiteral("fresh database"),
                     QStringLiteral("menu \"Add\" > \"New Teacher\"\ntype {text} into "
                                    "Text7\npress Save"),
                     QStringLiteral("expect message \"Teacher Added to Database.\""),
                     lastOf("base_salary", "teacher"),
                     QStringLiteral("SELECT count(*) FROM teacher"), QStringLiteral("Basic Salary"),
                     QString(), QString()});
    // Each accepted save must add one row to nteach, with the amount in monthly_salary.
    boxes.push_back({"staff member's monthly salary", QStringLiteral("fresh database"),
                     QStringLiteral("menu \"Add\" > \"New Non-Teaching Staff\"\ntype {text} into "
                                    "txtSalary\npress Save"),
                     QStringLiteral("expect message \"New Staff Member Created.\""),
                     lastOf("monthly_salary", "nteach"),
                     QStringLiteral("SELECT count(*) FROM nteach"),
                     QStringLiteral("Monthly Salary"), QString(), QString()});
    return boxes;
}

// Each box runs as its own generated scenario under its title, so a failure names the window it
// came from.
TEST(AmountBoxes, EveryTypedTextIsStoredWhollyOrRefusedNamingItsBox) {
    for (const AmountBox& box : amountBoxes())
        ExpectGeneratedScenarioPasses(box.title, scenarioFor(box));
}

} // namespace
} // namespace qm::test
