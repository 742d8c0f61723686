#pragma once

#include <QIcon>
#include <QImage>

class QPainter;
class QRectF;

namespace qm {

// The program's emblem, a school shield with a mortarboard over an open book,
// drawn by code so every size is sharp.
void DrawProgramEmblem(QPainter& painter, const QRectF& box);
// The emblem on a transparent square of `size` pixels.
QImage ProgramEmblemImage(int size);
// The emblem at the sizes title bars, task bars and launchers ask for.
QIcon ProgramIcon();

} // namespace qm
