#include "app/MainCommandCatalog.h"

#include "app/MainCommands.h"
#include "app/MainReports.h"
#include "app/MainWindow.h"

namespace qm {

void RegisterMainCommands(MainCommands& commands) {
    // Each command adds one line here:
    // commands.set(MainCommand::..., [](MainWindow& window, const Command& command) { ... });
    commands.set(MainCommand::AdmissionRegister, [](MainWindow& window, const Command&) {
        PrintAdmissionRegister(window.reports().cr1);
    });
    commands.set(MainCommand::TodaysTransactions, [](MainWindow& window, const Command&) {
        PrintTodaysTransactions(window.reports().cr1);
    });
    commands.set(MainCommand::MonthsTransactions, [](MainWindow& window, const Command&) {
        PrintThisMonthsTransactions(window.reports().cr1);
    });
    commands.set(MainCommand::SalariesReport, [](MainWindow& window, const Command&) {
        PrintSalaries(window.reports().Teach_cer);
    });
}

} // namespace qm
