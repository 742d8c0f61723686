#include "core/LinkedFile.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <climits>
#include <sys/stat.h>
#include <unistd.h>

namespace qm {

namespace {

// The system's own limit on the links it follows in one name.
constexpr int kMostLinks = 40;

} // namespace

LinkedFile FollowLinks(const QString& path) {
    LinkedFile found;
    QString at = QFileInfo(path).absoluteFilePath();
    for (int hops = 0;; ++hops) {
        struct stat info {};
        if (::lstat(QFile::encodeName(at).constData(), &info) != 0) {
            found.missing = errno == ENOENT || errno == ENOTDIR;
            found.loop = errno == ELOOP; // a folder on the way leads round in a circle
            break;
        }
        if (!S_ISLNK(info.st_mode))
            break;
        if (hops == kMostLinks) {
            found.loop = true;
            break;
        }
        QByteArray text(PATH_MAX, Qt::Uninitialized);
        const ssize_t size =
            ::readlink(QFile::encodeName(at).constData(), text.data(), size_t(text.size()));
        // A link whose text cannot be read leads nowhere that can be known;
        // `file` staying the link itself, nothing may be put in its place.
        if (size < 0 || size >= text.size()) {
            found.link = true;
            found.missing = true;
            break;
        }
        const QString target = QFile::decodeName(text.left(size));
        // Joined as the system joins it: a ".." after a link is the link's
        // target's parent, which no cleaning of the text can know.
        at = target.startsWith(u'/') ? target : at.left(at.lastIndexOf(u'/') + 1) + target;
        if (!found.link)
            found.firstTarget = at;
        found.link = true;
    }
    found.file = at;
    return found;
}

} // namespace qm
