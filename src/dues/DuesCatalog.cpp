#include "dues/DuesCatalog.h"

#include "dues/DuesCommands.h"
#include "ui/MainFrame.h"
#include "ui/Registrar.h"

namespace qm {

// Binds the three dues menu commands to their runners; both slip commands share RunDuesSlips,
// which tells them apart by the command itself.
void RegisterDues(Registrar& registrar) {
    registrar.command(MainCommand::DuesSlipsOneTime, [](MainFrame& window, const Command& command) {
        RunDuesSlips(window.reports(), command);
    });
    registrar.command(MainCommand::DuesSlips, [](MainFrame& window, const Command& command) {
        RunDuesSlips(window.reports(), command);
    });
    registrar.command(MainCommand::DuesList, [](MainFrame& window, const Command& command) {
        RunDuesList(window.reports(), command);
    });
}

} // namespace qm
