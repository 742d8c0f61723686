#pragma once

namespace qm {

class MainCommands;

// Registers the handlers of the main window's own commands that other
// subsystems supply (the main window's reports, dues slips, dues lists).
// Log out, Exit and Compact & Repair are the main window's and never listed.
void RegisterMainCommands(MainCommands& commands);

} // namespace qm
