/*
 * Builds the program's grey placeholder portrait as PNG bytes and chooses which placeholder is
 * used. A readable picture in the file np of the program folder wins; otherwise the drawn one is
 * used. InstallNoPicture writes the drawn one there only when no file is present, so a file
 * already in place is kept.
 */
#include "core/NoPicture.h"

#include "core/FileReplace.h"
#include "core/ProgramFolder.h"
#include "core/ReadFully.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace qm {

QByteArray NoPicturePng() {
    // Passport-photograph proportions; drawn without text so no font is needed.
    QImage image(120, 150, QImage::Format_RGB32);
    image.fill(QColor(0xE6, 0xE6, 0xE6));
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0xA8, 0xA8, 0xA8));
        painter.drawEllipse(QRectF(35, 22, 50, 56));
        QPainterPath shoulders;
        shoulders.moveTo(12, 150);
        shoulders.cubicTo(14, 100, 106, 100, 108, 150);
        painter.drawPath(shoulders);
        painter.setPen(QColor(0x90, 0x90, 0x90));
        painter.setBrush(Qt::NoBrush);
        // The half-pixel offsets put the one-pixel antialiased border exactly on the outermost
        // pixels of the 120 by 150 image.
        painter.drawRect(QRectF(0.5, 0.5, 119, 149));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QByteArray MissingPictureBytes() {
    const QString path = ProgramFolder::file(QStringLiteral("np"));
    // Only a file is read: the open of a named pipe would wait for good.
    ReadOnlyFile file(path);
    const qint64 size = file.size();
    // An empty file, a short read, or bytes that do not decode as an image all fall back to the
    // drawn picture.
    if (size > 0) {
        QByteArray bytes(qsizetype(size), Qt::Uninitialized);
        if (file.read(bytes.data(), size, 0) == size && !QImage::fromData(bytes).isNull())
            return bytes;
    }
    return NoPicturePng();
}

void InstallNoPicture() {
    const QString path = ProgramFolder::file(QStringLiteral("np"));
    if (!QFile::exists(path))
        writeFileAtomically(path, NoPicturePng());
}

} // namespace qm
