#pragma once

#include <QString>

namespace qm {

// True when the file system can tell the length of the file at `path`: false
// for an empty or malformed path, a missing file or folder, or a folder.
bool FileExists(const QString& path);

} // namespace qm
