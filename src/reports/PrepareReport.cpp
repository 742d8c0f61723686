#include "reports/PrepareReport.h"

#include "db/ProgramFolder.h"
#include "reports/ReportControl.h"

namespace qm {

void PrepareReport(ReportControl& cr1) {
    cr1.setDataFile(0, ProgramFolder::database());
    cr1.setReportFile(QString());
    cr1.setLogonUser(QStringLiteral("Admin"));
    const QString key = DatabaseKey();
    cr1.setLogonPassword(key + QLatin1Char('\n') + key);
    cr1.setRecordSelection(QString());
    cr1.setReportHeading(QString());
    cr1.setWindowCaption(QString());
    cr1.zoomPreview(89);
    cr1.setPreviewWindowState(2);
}

} // namespace qm
