/*
 * Picture helpers for file choosers and picture boxes, built on QImageReader and QStandardPaths.
 */
#include "ui/PictureFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QStandardPaths>
#include <QStringList>

namespace qm {

QString PictureFilter() {
    QStringList patterns;
    for (const QByteArray& format : QImageReader::supportedImageFormats())
        patterns << QStringLiteral("*.") + QString::fromLatin1(format).toLower();
    patterns.removeDuplicates();
    patterns.sort();
    return QStringLiteral("Pictures|%1|All files|*").arg(patterns.join(u';'));
}

QString PictureFolder() {
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // Falls back to the home folder when no pictures folder is known or that folder does not
    // exist.
    return !pictures.isEmpty() && QFileInfo(pictures).isDir() ? pictures : QDir::homePath();
}

QSize PictureFileSize(const QString& path) {
    QImageReader reader(path);
    return reader.canRead() ? reader.size() : QSize();
}

QImage ScaledPicture(const QString& path, const QSize& box, Qt::AspectRatioMode mode,
                     qreal pixelRatio) {
    QImageReader reader(path);
    QImage picture = reader.read();
    if (picture.isNull() || box.isEmpty())
        return picture;
    // Example: a 100x50 box at pixel ratio 2 targets 200x100 pixels, and the image is then marked
    // ratio 2 so that it paints at 100x50.
    const QSize target = (QSizeF(box) * pixelRatio).toSize();
    // A picture of one line still shows as one line, not as nothing.
    const QSize size = picture.size().scaled(target, mode).expandedTo(QSize(1, 1));
    QImage scaled = picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    scaled.setDevicePixelRatio(pixelRatio);
    return scaled;
}

} // namespace qm
