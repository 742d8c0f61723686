/*
 * Turns a dues menu command into a DuesRun, builds the dues table for it and prints the result.
 * Both Run functions follow the same path. A command that names no month shows the not-available
 * notice. A failed build is reported through built(), and printing happens only after a successful
 * build.
 */
#include "dues/DuesCommands.h"

#include "core/CommandTable.h"
#include "core/DbError.h"
#include "core/Failures.h"
#include "core/Log.h"
#include "core/MainCommands.h"
#include "core/Messages.h"
#include "core/ProgramFolder.h"
#include "db/SessionMonths.h"
#include "reports/MainReportControls.h"
#include "reports/PrepareReport.h"
#include "reports/ReportControl.h"

#include <functional>

namespace qm {

namespace {

// The school-year index of April, the first month; only this month fills hostel dues on slips and
// clears the list's record selection.
constexpr int kApril = 0;

const QString kNotBuilt =
    QStringLiteral("The dues could not be worked out, so nothing was printed.");

// True when `build` has put the dues in the table; otherwise the user has been
// told why not.
bool built(const std::function<void()>& build) {
    // A DbError is shown with its details through ShowFailure; any other std::exception is logged
    // with its text while the user sees only the plain message; other exceptions are not caught
    // here.
    try {
        build();
        return true;
    } catch (const DbError& error) {
        ShowFailure(kNotBuilt, error);
    } catch (const std::exception& error) {
        Log::write(kNotBuilt + QStringLiteral(" Reason: ") + QString::fromUtf8(error.what()));
        Messages::show(kNotBuilt);
    }
    return false;
}

} // namespace

std::optional<DuesRun> DuesSlipRun(const Command& command) {
    // The one-time command fills no months and no hostel dues, whatever command.month holds.
    if (command.main == MainCommand::DuesSlipsOneTime)
        return DuesRun{std::nullopt, false};
    const int month = SchoolYearIndex(command.month);
    if (month < 0)
        return std::nullopt;
    // For example, April gives DuesRun{0, true}, and the month at index 3 gives DuesRun{3, false}.
    return DuesRun{month, month == kApril};
}

std::optional<DuesRun> DuesListRun(const Command& command) {
    const int month = SchoolYearIndex(command.month);
    if (month < 0)
        return std::nullopt;
    return DuesRun{month, false};
}

void PrintDuesSlips(ReportControl& cr1) {
    PrintOnCr1(cr1, ReportOrder{QStringLiteral("dues.rpt"), {}, {}, {}});
}

void PrintDuesList(ReportControl& dueList, bool clearSelection) {
    dueList.setReportFile(ProgramFolder::file(QStringLiteral("dueslist.rpt")));
    dueList.setDataFile(0, ProgramFolder::database());
    dueList.setLogonUser(QStringLiteral("Admin"));
    dueList.setLogonPassword(QString()); // the engine reads through the program's connection
    if (clearSelection)
        dueList.setRecordSelection(QString());
    dueList.zoomPreview(89);
    dueList.setPreviewWindowState(2);
    dueList.setRunAction(1);
}

void RunDuesSlips(MainReportControls& reports, const Command& command) {
    const auto run = DuesSlipRun(command);
    if (!run) {
        ShowNotAvailable();
        return;
    }
    if (built([&] { BuildDuesTable(run->lastMonth, run->hostel); }))
        PrintDuesSlips(reports.cr1);
}

void RunDuesList(MainReportControls& reports, const Command& command) {
    const auto run = DuesListRun(command);
    if (!run) {
        ShowNotAvailable();
        return;
    }
    const int lastMonth = *run->lastMonth;
    // Dereferencing is sound because DuesListRun returns a run only with a month set.
    if (built([lastMonth] { FillDuesList(lastMonth); }))
        PrintDuesList(reports.due_list, lastMonth == kApril);
}

} // namespace qm
