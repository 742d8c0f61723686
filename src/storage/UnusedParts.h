#pragma once

#include "storage/FirstPage.h"

#include <QString>
#include <QtGlobal>

namespace qm {

// What a compaction leaves out of a file.  The database's pages are those
// its header counts (a header that does not count them: every whole page of
// the file).  Pages the engine never reads need not carry their HMAC: the
// page that holds the file's lock bytes at 1 GiB (never written) and the
// leaves of the free list; nor do bytes after the last page.
struct UnusedParts {
    qint64 pages = 0;
    // Free-list leaves whose HMAC fails (the lock-byte page not counted).
    qint64 unprovedFreePages = 0;
    qint64 trailingBytes = 0;
};

// Counts, without reading the pages the database uses, what a compaction
// leaves out: free-list leaves that do not prove (the trunks listing them
// followed as far as they prove) and bytes after the last page; writes them
// to the log when there are any.  Reads page 1 first; throws as
// CheckFirstPage.
UnusedParts NoteUnusedParts(const QString& path, const FileCipher& cipher);
// The same from page 1 as `known` proved it (proved again, once, where the
// file changed since): a file whose header counts no free page is not read
// at all.  Throws DbError(Damaged) when the header
// counts pages past the file's end, DbError(FileError) when a free page
// cannot be read.
UnusedParts NoteUnusedParts(const QString& path, const FirstPage& known);

} // namespace qm
