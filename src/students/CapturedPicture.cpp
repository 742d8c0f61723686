/*
 * Turns a camera frame into a picture sized to a box. PreviewOf paints the frame onto a black
 * image, and CapturedPicture decodes frame bytes and saves that preview as BMP.
 */
#include "students/CapturedPicture.h"

#include <QBuffer>
#include <QPainter>

namespace qm {

QImage PreviewOf(const QImage& frame, QSize box) {
    QImage shown(box, QImage::Format_RGB32);
    shown.fill(Qt::black);
    // A null frame yields a plain black box.
    if (frame.isNull())
        return shown;
    QPainter painter(&shown);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(0, 0, 640, 480), frame);
    return shown;
}

QByteArray CapturedPicture(const QByteArray& frameBytes, QSize box) {
    const QImage frame = QImage::fromData(frameBytes);
    // Bytes that cannot be decoded, or a save that fails, give an empty array.
    if (frame.isNull())
        return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!PreviewOf(frame, box).save(&buffer, "BMP"))
        return {};
    return bytes;
}

} // namespace qm
