#pragma once

#include "menus/MenuRegistry.h"

#include <QColor>
#include <QString>

class QWidget;

namespace qm {

// The side bar a "{SIDEBAR:" caption describes, fitted to a popup `height`
// pixels high; width 0 when it is dropped.  `owner` is the window whose
// controls (or whose active child window's controls) a picture side bar names.
SideBar BuildSideBar(const QString& caption, int height, const QColor& menuColour,
                     const QWidget* owner);

// Loads the font of a title side bar that `caption` describes at its starting
// size and draws its title turned once: the first use of a face reads it from
// disk and the first turned letters are drawn anew, which should not fall on a
// popup's first opening.  Nothing for other side bars.
void LoadSideBarFont(const QString& caption);

} // namespace qm
