#include "storage/FileSystemFailure.h"

#include <cerrno>
#include <cstring>

namespace qm {

QString SystemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

bool IsFullDisk(int error) {
    return error == ENOSPC || error == EDQUOT || error == EFBIG;
}

QString FileSystemFailure::pageWords(qint64 page, const char* file) {
    return QStringLiteral("page %1 of %2 failed its HMAC check").arg(page).arg(QLatin1String(file));
}

} // namespace qm
