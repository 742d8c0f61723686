/*
 * Turns the texts of the report windows' boxes into an account or an account type, or into the
 * message that refuses the print, and builds the report orders that the report control prints: a
 * file, a record-selection formula, a caption and a heading. Dates enter each formula as two
 * FormulaDate values joined by " To ". For the ledger, BalanceBroughtForward sums the ledger rows
 * dated before the range straight from the database, and PrintLedger then sets the control's
 * members from one order and that balance, ending with the run action.
 */
#include "cashbook/TransactionReports.h"

#include "db/Connection.h"
#include "db/ProgramFolder.h"
#include "reports/PrepareReport.h"
#include "reports/ReportControl.h"

namespace qm {

namespace {

// Both ends go into the formula's "In" clause; e.g. 1 and 30 April 2009 give "Date (2009,04,01) To
// Date (2009,04,30)".
QString range(const QDate& from, const QDate& to) {
    return FormulaDate(from) + QStringLiteral(" To ") + FormulaDate(to);
}

// Only ASCII '0' to '9' pass, so a sign ("-5", "+5"), a space or a letter fails, and empty text is
// refused outright.
bool digitsOnly(const QString& text) {
    if (text.isEmpty())
        return false;
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

} // namespace

// The order of checks decides the result: both boxes blank refuses; a name alone must match
// exactly one account; otherwise the number decides, and a name given with it must be that
// account's.
ReportAccount ReportAccountOf(Connection& connection, const QString& nameText,
                              const QString& numberText) {
    const QString number = numberText.trimmed();
    const bool named = !nameText.trimmed().isEmpty();
    // Both texts are trimmed for these tests, so boxes holding only spaces count as blank.
    if (number.isEmpty() && !named)
        return {std::nullopt, QStringLiteral("Choose an account by its name or number: no report "
                                             "was printed.")};
    if (number.isEmpty()) {
        // With no number the name must pick one account; none refuses, and two or more refuse with
        // the count, e.g. "2 accounts are named "Fees": choose the number of the one to print."
        const QList<AccountEntry> found = AccountsNamed(connection, nameText);
        if (found.isEmpty())
            return {
                std::nullopt,
                QStringLiteral("No account is named \"%1\": no report was printed.").arg(nameText)};
        if (found.size() > 1)
            return {std::nullopt, QStringLiteral("%1 accounts are named \"%2\": choose the "
                                                 "number of the one to print.")
                                      .arg(found.size())
                                      .arg(nameText)};
        return {found.first(), QString()};
    }
    // Both tests gate the lookup. digitsOnly refuses a sign that toLongLong would take, and ok is
    // false when the digits overflow qint64, e.g. twenty nines. Either way the found list is empty
    // and the refusal says no account has that number.
    bool ok = false;
    const qint64 value = number.toLongLong(&ok);
    const QList<AccountEntry> found =
        digitsOnly(number) && ok ? AccountsNumbered(connection, value) : QList<AccountEntry>();
    if (found.isEmpty())
        return {
            std::nullopt,
            QStringLiteral("No account has the number \"%1\": no report was printed.").arg(number)};
    // Only the first account found for the number is checked and returned. A name given with it
    // must equal that account's name exactly as typed.
    if (named && found.first().name != nameText)
        return {std::nullopt, QStringLiteral("Account %1 is \"%2\", not \"%3\": choose the "
                                             "name and number of one account. No report was "
                                             "printed.")
                                  .arg(found.first().number)
                                  .arg(found.first().name, nameText)};
    return {found.first(), QString()};
}

// Blank text refuses. Otherwise FindAccountType decides, and any text it does not find is quoted
// back in the refusal.
ReportType ReportTypeOf(Connection& connection, const QString& typeText) {
    if (typeText.trimmed().isEmpty())
        return {std::nullopt, QStringLiteral("Choose an account type: no report was printed.")};
    if (const std::optional<qint64> type = FindAccountType(connection, typeText))
        return {type, QString()};
    return {
        std::nullopt,
        QStringLiteral("No account type is named \"%1\": no report was printed.").arg(typeText)};
}

// The "yyyy,MM,dd" format pads the month and the day, so 5 March 2010 gives "Date (2010,03,05)".
QString FormulaDate(const QDate& day) {
    return QStringLiteral("Date (%1)").arg(day.toString(QStringLiteral("yyyy,MM,dd")));
}

ReportOrder DateRangeReport(const QDate& from, const QDate& to) {
    // The one title serves as both caption and heading.
    const QString title = QStringLiteral("Transactions Report for Selected Date Range");
    return {QStringLiteral("trans.rpt"),
            QStringLiteral("{Transactions.TransactionDate} In ") + range(from, to), title, title};
}

ReportOrder DetailReport(const QDate& from, const QDate& to) {
    // The detailed report gets a caption but an empty heading.
    return {QStringLiteral("trans_detail.rpt"),
            QStringLiteral("{Transactions.TransactionDate} In ") + range(from, to),
            QStringLiteral("Detailed Transactions Report"), QString()};
}

ReportOrder AccountTypeReport(qint64 type, std::optional<std::pair<QDate, QDate>> dates) {
    // Without dates the formula selects every transaction of the type. With dates the range clause
    // is appended; e.g. type 3 and April 2009 give "{Accounts.AccounttypeID} = 3 and
    // {transactions.transactiondate} in Date (2009,04,01) To Date (2009,04,30)".
    QString selection = QStringLiteral("{Accounts.AccounttypeID} = ") + QString::number(type);
    if (dates)
        selection += QStringLiteral(" and {transactions.transactiondate} in ") +
                     range(dates->first, dates->second);
    const QString title = QStringLiteral("Transactions Report for Selected Account Type");
    return {QStringLiteral("trans.rpt"), selection, title, title};
}

std::optional<ReportOrder> AccountReport(const QString& account,
                                         std::optional<std::pair<QDate, QDate>> dates) {
    // The account text is pasted into the formula as it stands, so anything other than plain
    // digits yields no order at all.
    if (!digitsOnly(account))
        return std::nullopt;
    QString selection = QStringLiteral("{Transactions.AccountID} = ") + account;
    if (dates)
        selection += QStringLiteral(" and {transactions.transactiondate} in ") +
                     range(dates->first, dates->second);
    const QString title = QStringLiteral("Transactions Report for Selected Account");
    return ReportOrder{QStringLiteral("trans.rpt"), selection, title, title};
}

std::optional<ReportOrder> LedgerReport(const QString& account, const QString& name,
                                        std::optional<std::pair<QDate, QDate>> dates) {
    if (!digitsOnly(account))
        return std::nullopt;
    // The ledger filters on the Ledger table's fields and uses its own report file. The name goes
    // into caption and heading as given.
    QString selection = QStringLiteral("{Ledger.AccountID} = ") + account;
    if (dates)
        selection += QStringLiteral(" and {Ledger.transactiondate} in ") +
                     range(dates->first, dates->second);
    const QString title = QStringLiteral("Ledger Report for ") + name;
    return ReportOrder{QStringLiteral("trans_ledger.rpt"), selection, title, title};
}

Money BalanceBroughtForward(Connection& connection, qint64 account, const QDate& from) {
    // Only rows dated strictly before `from` count, so the first day's own rows belong to the
    // report itself.
    Statement rows = connection.prepare(
        QStringLiteral("SELECT DepositAmount, WithdrawalAmount FROM Ledger WHERE AccountID = ? "
                       "AND TransactionDate < ?"));
    rows.bindAll({account, from});
    Money balance;
    // A null amount adds nothing. Each double becomes Money before it is added, so the running sum
    // is kept in Money rather than in double. With no rows the default-constructed Money is
    // returned.
    while (rows.step()) {
        if (!rows.isNull(0))
            balance += Money::fromDouble(rows.value(0).toDouble());
        if (!rows.isNull(1))
            balance -= Money::fromDouble(rows.value(1).toDouble());
    }
    return balance;
}

void PrintLedger(ReportControl& cr3, const ReportOrder& order, const Money& openingBalance) {
    // The members are set in one pass from the order, and setRunAction is the last call, after
    // every other member is in place.
    cr3.setDataFile(0, ProgramFolder::database());
    cr3.setLogonUser(QStringLiteral("Admin"));
    cr3.setLogonPassword(QString());
    cr3.setReportFile(ProgramFolder::file(order.file));
    cr3.setRecordSelection(order.selection);
    cr3.setWindowCaption(order.caption);
    cr3.setReportHeading(order.heading);
    // Values are cleared before openingBalance is set, so a value from an earlier print on the
    // same control is not carried over.
    cr3.clearValues();
    cr3.setValue(QStringLiteral("openingBalance"), openingBalance);
    cr3.zoomPreview(89);
    cr3.setPreviewWindowState(2);
    cr3.setRunAction(1);
}

} // namespace qm
