/*
 * Fills the main command table. Four report commands are bound here to print functions that use
 * the main frame's report controls. Each registered subsystem then adds its own handlers through a
 * Registrar built with a null first argument and this command table.
 */
#include "app/MainCommandCatalog.h"

#include "app/MainReports.h"
#include "app/WindowCatalog.h"
#include "core/MainCommands.h"
#include "reports/MainReportControls.h"
#include "ui/MainFrame.h"

namespace qm {

void RegisterMainCommands(MainCommands& commands) {
    // Each command adds one line here:
    // commands.set(MainCommand::..., [](MainFrame& window, const Command& command) { ... });
    commands.set(MainCommand::AdmissionRegister, [](MainFrame& window, const Command&) {
        PrintAdmissionRegister(window.reports().cr1);
    });
    commands.set(MainCommand::TodaysTransactions, [](MainFrame& window, const Command&) {
        PrintTodaysTransactions(window.reports().cr1);
    });
    commands.set(MainCommand::MonthsTransactions, [](MainFrame& window, const Command&) {
        PrintThisMonthsTransactions(window.reports().cr1);
    });
    commands.set(MainCommand::SalariesReport, [](MainFrame& window, const Command&) {
        // Salaries print on the Teach_cer control rather than on cr1.
        PrintSalaries(window.reports().Teach_cer);
    });

    Registrar registrar(nullptr, &commands);
    for (SubsystemRegistration subsystem : Subsystems())
        subsystem(registrar);
}

} // namespace qm
