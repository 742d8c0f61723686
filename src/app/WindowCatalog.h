#pragma once

namespace qm {

class WindowRegistry;

// Registers every window the main window can open, under its name.  The main
// window and the scenario runner both fill their registry from here, so a
// scenario opens a window exactly as the menu does.
void RegisterWindows(WindowRegistry& registry);

} // namespace qm
