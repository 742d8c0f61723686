#pragma once

#include "cashbook/ChartOfAccounts.h"
#include "core/Money.h"
#include "reports/PrepareReport.h"

#include <QDate>
#include <QString>
#include <optional>

namespace qm {

class Connection;
class ReportControl;

// The account a report's name and number boxes show, or why they show none
// (the message to give, and no report).  A number decides; a name with it must
// be that account's; a name alone must be one account's only.
struct ReportAccount {
    std::optional<AccountEntry> account;
    QString refusal;
};
ReportAccount ReportAccountOf(Connection& connection, const QString& nameText,
                              const QString& numberText);
// The type a report's type box names, or why it names none.
struct ReportType {
    std::optional<qint64> type;
    QString refusal;
};
ReportType ReportTypeOf(Connection& connection, const QString& typeText);

// "Date (2009,04,01)": a day inside a record-selection formula.
QString FormulaDate(const QDate& day);

ReportOrder DateRangeReport(const QDate& from, const QDate& to);
ReportOrder DetailReport(const QDate& from, const QDate& to);
// The range counts only when `range` is given.
ReportOrder AccountTypeReport(qint64 type, std::optional<std::pair<QDate, QDate>> range);
// Null unless the account text is decimal digits only, so it never changes the formula.
std::optional<ReportOrder> AccountReport(const QString& account,
                                         std::optional<std::pair<QDate, QDate>> range);

// The ledger of one account under "Ledger Report for " and the name shown;
// null unless the account text is decimal digits only.
std::optional<ReportOrder> LedgerReport(const QString& account, const QString& name,
                                        std::optional<std::pair<QDate, QDate>> range);
// What the account's ledger holds before `from`: deposits less withdrawals,
// summed exactly.
Money BalanceBroughtForward(Connection& connection, qint64 account, const QDate& from);
// Sets every member of the ledger's own control that a print needs, the
// open database and the opening balance included, and prints.
void PrintLedger(ReportControl& cr3, const ReportOrder& order, const Money& openingBalance);

} // namespace qm
