#pragma once

#include <QString>

namespace qm {

class ReportControl;

// How each student report is handed to its report control.  Student numbers
// are whole numbers here, so no typed text reaches a formula or heading.

// The admission form (adm.rpt) on the admission-form control.
void PrintAdmissionForm(ReportControl& admForm, qint64 vno);
// The school-leaving certificate (slc.rpt) on the shared control, after its reset.
void PrintLeavingCertificate(ReportControl& cr1, qint64 vno);
// A certificate template on the certificate control, the text as its heading.
void PrintCertificate(ReportControl& studCer, const QString& templateFile, qint64 vno,
                      const QString& text);
// The cards of a class's students on roll, on the dialog's own control.
void PrintClassIdCards(ReportControl& control, const QString& className);
// One student's card, on the dialog's own control.
void PrintStudentIdCard(ReportControl& control, qint64 vno, const QString& rollNoLabel);

} // namespace qm
