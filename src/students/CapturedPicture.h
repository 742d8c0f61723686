#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

namespace qm {

// The preview box of the camera window, in pixels (1695 by 2175 twips).
inline constexpr QSize kCapturePictureBox{113, 145};
// The frame as the preview shows it: scaled to 640 by 480, its top left part
// in the box.
QImage PreviewOf(const QImage& frame, QSize box = kCapturePictureBox);
// What the camera window stores: the box's picture as BMP bytes; empty when
// the frame holds no picture.
QByteArray CapturedPicture(const QByteArray& frameBytes, QSize box = kCapturePictureBox);

} // namespace qm
