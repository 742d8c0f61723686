#pragma once

#include "dues/DuesTable.h"

namespace qm {

struct Command;
class ReportControl;
struct MainReportControls;

// What a dues command hands to BuildDuesTable.
struct DuesRun {
    DuesLastMonth lastMonth;
    bool hostel = false;
    bool operator==(const DuesRun&) const = default;
};

// The one place where the menus' calendar months become school-year months:
// a dues-slip command (one-time only, a month, a term or the year; only April
// fills the hostel dues) and a dues-list command (never hostel dues).
// nullopt for a command that names no month.
std::optional<DuesRun> DuesSlipRun(const Command& command);
std::optional<DuesRun> DuesListRun(const Command& command);

// Prints `dues` as it stands: the slips on cr1 after PrepareReport, the list
// on its own control with its own settings.
void PrintDuesSlips(ReportControl& cr1);
void PrintDuesList(ReportControl& dueList, bool clearSelection);

// A whole command: the dues worked out, then printed.  A failure of the
// computation is shown and nothing is printed; nothing is thrown.
void RunDuesSlips(MainReportControls& reports, const Command& command);
void RunDuesList(MainReportControls& reports, const Command& command);

} // namespace qm
