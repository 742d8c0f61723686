#pragma once

namespace qm {

// What every window of the program shares on the desktop: the program's icon
// and Enter pressing the focused button.  Called once, after the application
// object exists and before the first window opens.
void InstallDesktopConventions();

} // namespace qm
