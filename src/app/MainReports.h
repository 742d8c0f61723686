#pragma once

namespace qm {

class ReportControl;

// The main window's own reports, each one set-up of a report control and a run.
void PrintAdmissionRegister(ReportControl& cr1);
void PrintTodaysTransactions(ReportControl& cr1);
void PrintThisMonthsTransactions(ReportControl& cr1);
void PrintSalaries(ReportControl& teachCer);

} // namespace qm
