#include "reports/PrepareReport.h"

#include "db/ProgramFolder.h"
#include "reports/ReportControl.h"

namespace qm {

void PrepareReport(ReportControl& cr1) {
    cr1.setDataFile(0, ProgramFolder::database());
    cr1.setReportFile(QString());
    cr1.setLogonUser(QStringLiteral("Admin"));
    // The engine reads through the program's connection: the key stays in db/.
    cr1.setLogonPassword(QString());
    cr1.setRecordSelection(QString());
    cr1.setReportHeading(QString());
    cr1.setWindowCaption(QString());
    cr1.clearValues();
    cr1.zoomPreview(89);
    cr1.setPreviewWindowState(2);
}

} // namespace qm
