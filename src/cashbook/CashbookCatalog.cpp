/*
 * Registers each cash-book window with the registrar under its form name. Each registration gives
 * the window kind, a factory that makes a new instance, and what data the window holds. Of the
 * twelve windows, only the two date-range reports are registered as holding nothing; all the
 * others hold database data.
 */
#include "cashbook/CashbookCatalog.h"

#include "cashbook/AccountTypeWindow.h"
#include "cashbook/AccountWindow.h"
#include "cashbook/BankWindows.h"
#include "cashbook/CashToBankWindow.h"
#include "cashbook/ExpenditureWindow.h"
#include "cashbook/MiscIncomeWindow.h"
#include "cashbook/ReportWindows.h"
#include "ui/Registrar.h"

namespace qm {

void RegisterCashbook(Registrar& registrar) {
    // The chart of accounts belongs to the database, not to a session.
    constexpr WindowHolds database = WindowHolds::DatabaseData;
    constexpr WindowHolds nothing = WindowHolds::Nothing;
    registrar.window(
        "NewAcTyp", WindowKind::FixedDialog, [] { return new AccountTypeWindow; }, database);
    registrar.window(
        "NewAcNm", WindowKind::FixedDialog, [] { return new AccountWindow; }, database);
    // NewBank, ModBank and frmMiscIncome are registered as WorkStaysMaximised, while Exp and
    // Bank_Send are plain Work windows.
    registrar.window(
        "NewBank", WindowKind::WorkStaysMaximised, [] { return new NewBankWindow; }, database);
    registrar.window(
        "ModBank", WindowKind::WorkStaysMaximised, [] { return new ModifyBankWindow; }, database);
    registrar.window(
        "Exp", WindowKind::Work, [] { return new ExpenditureWindow; }, database);
    registrar.window(
        "Bank_Send", WindowKind::Work, [] { return new CashToBankWindow; }, database);
    registrar.window(
        "frmMiscIncome", WindowKind::WorkStaysMaximised, [] { return new MiscIncomeWindow; },
        database);
    // The report windows read the database when they open and write nothing.
    registrar.window(
        "sel_dat_range", WindowKind::FixedDialog, [] { return new DateRangeReportWindow(false); },
        nothing);
    registrar.window(
        "frmDet_Trns_rep", WindowKind::FixedDialog, [] { return new DateRangeReportWindow(true); },
        nothing);
    // Unlike the two date-range forms, the account-type, account and ledger report choosers are
    // registered as holding database data.
    registrar.window(
        "sel_acct", WindowKind::FixedDialog, [] { return new AccountTypeReportWindow; }, database);
    registrar.window(
        "sel_acc", WindowKind::FixedDialog, [] { return new AccountReportWindow; }, database);
    registrar.window(
        "sel_acc_Ledger", WindowKind::FixedDialog, [] { return new LedgerReportWindow; }, database);
}

} // namespace qm
