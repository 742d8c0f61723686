#pragma once

namespace qm {

class ReportControl;

// Puts the main window's report control into its known state before a print:
// the database file, the logon, no selection, heading, caption or handed
// values, zoom 89 and a maximised preview.  BooleanOption and RunAction are
// left as they are.
void PrepareReport(ReportControl& cr1);

} // namespace qm
