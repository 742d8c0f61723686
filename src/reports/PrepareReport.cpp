/*
 * Resets a report control to a fixed state and, for one order, sets its file, selection, caption
 * and optional heading, then runs it.
 */
#include "reports/PrepareReport.h"

#include "core/ProgramFolder.h"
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

void PrintOnCr1(ReportControl& cr1, const ReportOrder& order) {
    PrepareReport(cr1);
    cr1.setReportFile(ProgramFolder::file(order.file));
    cr1.setRecordSelection(order.selection);
    cr1.setWindowCaption(order.caption);
    if (!order.heading.isEmpty())
        cr1.setReportHeading(order.heading);
    // Action 1 runs the report at once, handing it to the preview sink, then clears heading,
    // caption and values.
    cr1.setRunAction(1);
}

} // namespace qm
