#pragma once

#include <QIcon>
#include <QPixmap>

namespace qm {

// The pictures of the main window's side tool-bar buttons, drawn at run
// time: one per button, in tool-bar order (left bar 0 to 5, right bar 6 to 9).
QPixmap ToolBarPicture(int index);

} // namespace qm
