/*
 * Sets up report controls for the main window's reports. printOnCr1 prepares cr1, points it at a
 * report file in the program folder, adds an optional record selection and a caption, and runs it.
 * The salaries report configures its own control directly instead.
 */
#include "app/MainReports.h"

#include "core/ProgramFolder.h"
#include "reports/PrepareReport.h"
#include "reports/ReportControl.h"

namespace qm {

namespace {

void printOnCr1(ReportControl& cr1, const char* file, const QString& selection,
                const char* caption) {
    PrepareReport(cr1);
    cr1.setReportFile(ProgramFolder::file(QLatin1String(file)));
    // An empty selection means setRecordSelection is not called at all, as with the admission
    // register.
    if (!selection.isEmpty())
        cr1.setRecordSelection(selection);
    cr1.setWindowCaption(QLatin1String(caption));
    cr1.setRunAction(1);
}

} // namespace

void PrintAdmissionRegister(ReportControl& cr1) {
    printOnCr1(cr1, "awr.rpt", QString(), "Admission/Withdrawl Register");
}

void PrintTodaysTransactions(ReportControl& cr1) {
    printOnCr1(cr1, "trans.rpt", QStringLiteral("{Transactions.TransactionDate} = currentDate "),
               "Today's Transactions Report");
}

void PrintThisMonthsTransactions(ReportControl& cr1) {
    // The month of this year only: the same month of earlier years is not this month.
    printOnCr1(cr1, "trans.rpt",
               QStringLiteral("Month ({Transactions.TransactionDate}) = Month (CurrentDate) and "
                              "Year ({Transactions.TransactionDate}) = Year (CurrentDate)"),
               "Current Month's Transactions Report");
}

void PrintSalaries(ReportControl& teachCer) {
    // Unlike the cr1 reports, this one also names the database file and logon user, and zooms the
    // preview to 89.
    teachCer.setReportFile(ProgramFolder::file(QStringLiteral("teach_sal.rpt")));
    teachCer.setDataFile(0, ProgramFolder::database());
    teachCer.setLogonUser(QStringLiteral("Admin"));
    teachCer.setLogonPassword(QString()); // the engine reads through the program's connection
    // Only teachers whose status field is true are listed.
    teachCer.setRecordSelection(QStringLiteral("{teacher.status} = true"));
    teachCer.setRunAction(1);
    teachCer.zoomPreview(89);
}

} // namespace qm
