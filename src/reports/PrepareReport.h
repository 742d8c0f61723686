#pragma once

#include <QString>

namespace qm {

class ReportControl;

// Puts the main window's report control into its known state before a print:
// the database file, the logon, no selection, heading, caption or handed
// values, zoom 89 and a maximised preview.  BooleanOption and RunAction are
// left as they are.
void PrepareReport(ReportControl& cr1);

// What a window hands the main window's report control for one print.
struct ReportOrder {
    QString file; // a report file of the program folder
    QString selection;
    QString caption;
    QString heading; // empty: none
};

// Resets the control and prints the order on it.
void PrintOnCr1(ReportControl& cr1, const ReportOrder& order);

} // namespace qm
