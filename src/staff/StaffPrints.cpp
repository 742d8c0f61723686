/*
 * Builds the record selection formulas and sets up the report controls for ID cards, teacher
 * certificates and the route report. Each print points a control at a report file in the program
 * folder and at the program's database. It then logs on as Admin with an empty password, sets the
 * selection and the preview zoom, and sets the run action.
 */
#include "staff/StaffPrints.h"

#include "core/ProgramFolder.h"
#include "reports/ReportControl.h"
#include "schema/Identifiers.h"

namespace qm {

namespace {

// The engine reads through the program's connection, so no password is handed on.
void printCard(ReportControl& control, const QString& file, const QString& selection) {
    control.setReportFile(ProgramFolder::file(file));
    control.setDataFile(0, ProgramFolder::database());
    control.setLogonUser(QStringLiteral("Admin"));
    control.setLogonPassword(QString());
    control.setRecordSelection(selection);
    // The run action is set only after the file, data file, logon and selection; the route report
    // likewise sets it last.
    control.setRunAction(1);
    control.zoomPreview(89);
}

} // namespace

QString TeacherCardSelection(qint64 id) {
    return QStringLiteral("{teacher.id} = %1").arg(id);
}

QString StaffCardSelection(qint64 id) {
    return QStringLiteral("{nteach.id} = %1").arg(id);
}

void PrintTeacherIdCard(ReportControl& studCer, qint64 id) {
    printCard(studCer, QStringLiteral("teach_id.rpt"), TeacherCardSelection(id));
}

void PrintStaffIdCard(ReportControl& studCer, qint64 id) {
    printCard(studCer, QStringLiteral("staff_id.rpt"), StaffCardSelection(id));
}

QString CertificateSelection(std::optional<qint64> id, const QString& name, bool serving) {
    // A listed teacher is found by id alone, so the status test is left out.
    if (id)
        return TeacherCardSelection(*id);
    // A typed name passes through formulaText before entering the formula, and the status is
    // written as true or false. For example, a serving teacher gives {teacher.name} = <formulaText
    // of the name> and {teacher.status} = true.
    return QStringLiteral("{teacher.name} = %1 and {teacher.status} = %2")
        .arg(formulaText(name), serving ? QStringLiteral("true") : QStringLiteral("false"));
}

void PrintTeacherCertificate(ReportControl& teachCer, const QString& file,
                             const QString& selection) {
    printCard(teachCer, file, selection);
}

QString RouteReportSelection(const QString& code) {
    return QStringLiteral("{school.Transport_Code} = %1").arg(formulaText(code));
}

QString RouteReportHeading(const QString& code) {
    return QStringLiteral("Transport Report for ") + code;
}

// Makes the same settings as printCard, plus a preview window state and a heading naming the code;
// for example, code R1 gives the heading "Transport Report for R1".
void PrintRouteReport(ReportControl& trnR, const QString& code) {
    trnR.setDataFile(0, ProgramFolder::database());
    trnR.setReportFile(ProgramFolder::file(QStringLiteral("t1.rpt")));
    trnR.setRecordSelection(RouteReportSelection(code));
    trnR.setLogonUser(QStringLiteral("Admin"));
    trnR.setLogonPassword(QString());
    trnR.zoomPreview(89);
    trnR.setPreviewWindowState(2);
    trnR.setReportHeading(RouteReportHeading(code));
    trnR.setRunAction(1);
}

} // namespace qm
