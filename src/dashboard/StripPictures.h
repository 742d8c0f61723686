#pragma once

#include <QImage>
#include <QSize>

namespace qm {

// The three photographs of the dashboard's picture strip: scenes of a
// school drawn by the program itself (the school building, the playing
// field, the library), each at the size it is shown.
QImage SchoolBuildingPicture(QSize size);
QImage PlayingFieldPicture(QSize size);
QImage LibraryPicture(QSize size);

} // namespace qm
