#include "storage/FileSystemFailure.h"

namespace qm {

QString FileSystemFailure::pageWords(qint64 page, const char* file) {
    return QStringLiteral("page %1 of %2 failed its HMAC check").arg(page).arg(QLatin1String(file));
}

} // namespace qm
