#pragma once

#include <QImage>
#include <QSize>
#include <QString>

namespace qm {

// Every picture format the program reads, as a chooser filter
// ("Pictures|*.bmp;*.gif;...|All files|*").
QString PictureFilter();

// Where picture choosers start: the user's pictures folder, else the home folder.
QString PictureFolder();

// The pixel size of the picture in `path`, read from its header without
// decoding it; invalid when the file holds no picture the program reads.
QSize PictureFileSize(const QString& path);

// The picture in `path`, decoded once and scaled to the `box` it is drawn in
// (device-independent pixels, at the screen's `pixelRatio`): kept in
// proportion inside the box (Qt::KeepAspectRatio) or stretched to fill it
// (Qt::IgnoreAspectRatio).  Null when the file holds no picture.
QImage ScaledPicture(const QString& path, const QSize& box, Qt::AspectRatioMode mode,
                     qreal pixelRatio = 1.0);

} // namespace qm
