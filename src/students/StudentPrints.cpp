/*
 * Hands each student report to its report control. Each function names the report file under the
 * program folder, a record selection built from the student number or the class, a heading or
 * window caption where it has one, and then sets the run action to 1. Most of them log on through
 * logOn. The leaving certificate instead first calls PrepareReport on the shared control and sets
 * no heading, caption or zoom. The order of the setters differs from report to report and is kept
 * as written.
 */
#include "students/StudentPrints.h"

#include "core/ProgramFolder.h"
#include "reports/PrepareReport.h"
#include "reports/ReportControl.h"
#include "schema/Identifiers.h"

namespace qm {

namespace {

// Builds a selection such as {school.vno} = 42. The number is written out as digits, so no typed
// text reaches the formula.
QString studentSelection(qint64 vno) {
    return QStringLiteral("{school.vno} = ") + QString::number(vno);
}

// Sets the database file as data file 0, plus the logon user and password, for every report here
// except the leaving certificate.
void logOn(ReportControl& control) {
    control.setDataFile(0, ProgramFolder::database());
    control.setLogonUser(QStringLiteral("Admin"));
    control.setLogonPassword(QString());
}

} // namespace

void PrintAdmissionForm(ReportControl& admForm, qint64 vno) {
    // The boolean option is set before the file and logon, as for both ID-card prints.
    admForm.setBooleanOption(true);
    admForm.setReportFile(ProgramFolder::file(QStringLiteral("adm.rpt")));
    logOn(admForm);
    admForm.setRecordSelection(studentSelection(vno));
    admForm.setReportHeading(QString());
    admForm.setWindowCaption(QString());
    admForm.zoomPreview(89);
    admForm.setRunAction(1);
}

void PrintLeavingCertificate(ReportControl& cr1, qint64 vno) {
    PrepareReport(cr1);
    cr1.setReportFile(ProgramFolder::file(QStringLiteral("slc.rpt")));
    cr1.setRecordSelection(studentSelection(vno));
    cr1.setRunAction(1);
}

void PrintCertificate(ReportControl& studCer, const QString& templateFile, qint64 vno,
                      const QString& text) {
    studCer.setReportFile(ProgramFolder::file(templateFile));
    logOn(studCer);
    studCer.setRecordSelection(studentSelection(vno));
    studCer.setReportHeading(text);
    studCer.setRunAction(1);
    studCer.zoomPreview(89);
}

void PrintClassIdCards(ReportControl& control, const QString& className) {
    control.setBooleanOption(true);
    logOn(control);
    // The class name goes through formulaText before it joins the formula. Only rows with inschool
    // = 1 are picked, so students who were dropped get no card.
    control.setRecordSelection(QStringLiteral("{school.class} = ") + formulaText(className) +
                               QStringLiteral(" AND {school.inschool} = 1"));
    control.setWindowCaption(QString());
    control.setReportFile(ProgramFolder::file(QStringLiteral("stud_ID.rpt")));
    control.setReportHeading(QStringLiteral("ID Cards for ") + className);
    control.setRunAction(1);
    control.zoomPreview(89);
}

void PrintStudentIdCard(ReportControl& control, qint64 vno, const QString& rollNoLabel) {
    // The same text serves as window caption and heading, e.g. "ID Card for " + rollNoLabel + "
    // 42".
    const QString title =
        QStringLiteral("ID Card for ") + rollNoLabel + u' ' + QString::number(vno);
    control.setBooleanOption(true);
    logOn(control);
    control.setRecordSelection(studentSelection(vno));
    control.setWindowCaption(title);
    control.setReportFile(ProgramFolder::file(QStringLiteral("stud_ID.rpt")));
    control.setReportHeading(title);
    control.setRunAction(1);
    // A single card is previewed at 200, where every other print here uses 89.
    control.zoomPreview(200);
}

} // namespace qm
