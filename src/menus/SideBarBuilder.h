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

} // namespace qm
