#pragma once

#include "ui/Registrar.h"

#include <span>

namespace qm {

class WindowRegistry;

// The subsystems whose windows and commands the main window offers; adding
// one is one line in this list.
std::span<const SubsystemRegistration> Subsystems();

// Registers every window the main window can open, under its name.  The main
// window and the scenario runner both fill their registry from here, so a
// scenario opens a window exactly as the menu does.
void RegisterWindows(WindowRegistry& registry);

} // namespace qm
