#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

namespace qm {

class ReportControl;

// ID cards select the record by its id.
QString TeacherCardSelection(qint64 id);
QString StaffCardSelection(qint64 id);
void PrintTeacherIdCard(ReportControl& studCer, qint64 id);
void PrintStaffIdCard(ReportControl& studCer, qint64 id);

// A certificate of the listed teacher with this id, or, for a name typed that
// is in no list entry, of the teachers so named with the status listed.
QString CertificateSelection(std::optional<qint64> id, const QString& name, bool serving);
void PrintTeacherCertificate(ReportControl& teachCer, const QString& file,
                             const QString& selection);

QString RouteReportSelection(const QString& code);
QString RouteReportHeading(const QString& code);
void PrintRouteReport(ReportControl& trnR, const QString& code);

} // namespace qm
