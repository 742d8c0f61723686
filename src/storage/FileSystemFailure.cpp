/*
 * Phrases that FileSystemFailure notes for a page failing its HMAC check in a named file, or
 * reading back wrong in a copy.
 */
#include "storage/FileSystemFailure.h"

namespace qm {

QString FileSystemFailure::pageWords(qint64 page, const char* file) {
    return QStringLiteral("page %1 of %2 failed its HMAC check").arg(page).arg(QLatin1String(file));
}

QString FileSystemFailure::copyPageWords(qint64 page) {
    return QStringLiteral("page %1 of the copy did not read back as it was written").arg(page);
}

} // namespace qm
