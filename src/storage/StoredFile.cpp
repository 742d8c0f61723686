/*
 * Works out how many pages the engine treats as the database: the header's own count, or else the
 * file's whole pages.
 */
#include "storage/StoredFile.h"

#include <QtEndian>

namespace qm {

qint64 DatabasePages(const unsigned char* header, qint64 fileSize, int pageSize) {
    const qint64 whole = fileSize / pageSize;
    const quint32 counted = qFromBigEndian<quint32>(header + 28);
    if (counted == 0 ||
        qFromBigEndian<quint32>(header + 24) != qFromBigEndian<quint32>(header + 92))
        return whole;
    // Example: with 4096-byte pages and a 40960-byte file, whole is 10, and a header count of 12
    // gives -1.
    return counted > whole ? -1 : qint64(counted);
}

} // namespace qm
