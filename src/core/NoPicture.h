#pragma once

#include <QByteArray>

namespace qm {

// The picture that stands for a missing one (`np` in the program folder): a
// grey silhouette, as PNG bytes.
QByteArray NoPicturePng();

// The picture shown, and stored, for a person without one: `np` of the
// program folder when it holds a picture, else the program's own.
QByteArray MissingPictureBytes();

// Writes `np` into the program folder when it is not there; one already
// there, the school's own, is kept.
void InstallNoPicture();

} // namespace qm
