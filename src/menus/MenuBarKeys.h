#pragma once

class QMenuBar;

namespace qm {

// A menu bar reached by key as a plain menu bar is: Alt pressed and released
// alone highlights its first menu, F10 opens it; Left and Right move along
// the bar, Down or Enter opens the popup, Esc closes it and a second Esc
// leaves the bar, giving the focus back where it was.  Inside a popup the
// arrows walk the entries and Enter runs one.  Attached once; a second call
// changes nothing.
void FollowMenuBarKeys(QMenuBar* bar);

} // namespace qm
