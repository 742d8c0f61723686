#include "ui/FileExists.h"

#include <QFileInfo>

namespace qm {

bool FileExists(const QString& path) {
    if (path.isEmpty() || path.contains(QChar(u'\0')))
        return false;
    // A stat, not an open: a file another program holds open still counts.
    const QFileInfo info(path);
    return info.exists() && info.isFile();
}

} // namespace qm
