#pragma once

#include "core/FileKind.h"

#include <QString>
#include <QtGlobal>

namespace qm {

class ReadOnlyFile;

// "The database "<path>" is damaged: <what>.", the words for a file found
// damaged, `what` saying where.
QString DamagedMessage(const QString& path, const QString& what);
// "The database <path> is damaged: its page <page> ...", the words for a used
// page that fails its HMAC.
QString DamagedPageMessage(const QString& path, qint64 page);
// "a row on its page <page> holds a number the database engine never
// writes", the end of a DamagedMessage for a NaN stored as a real.
QString NeverWrittenNumber(qint64 page);
// The words for a database the engine found damaged, where no page is named.
QString DamagedDatabaseMessage(const QString& path);

// "The database <path> could not be opened: it <problem>."
QString UnfitDatabaseMessage(const QString& path, const QString& problem);

// The failures every reader of a database file throws, as DbError: a file
// that is no database of this program or whose key is wrong (NotADatabase),
// a proved page 1 of a file this program never wrote (NotADatabase), a file
// that cannot be read, by the kind of the system's error `error` (errno):
// one this user may not read, or no file (ReadRefused), or one the disk
// failed to read (ReadFailed), each naming the file; a file that ends before
// its last page (Damaged), a used page that fails its HMAC (Damaged).
[[noreturn]] void ThrowNotADatabase(const QString& path);
[[noreturn]] void ThrowNotOurs(const QString& path);
[[noreturn]] void ThrowUnreadable(const QString& path, int error);
// The same for what `file` could not open at `path`: what is no file (a named
// pipe, a socket, a device) told by its kind, as ThrowNotAFile does.
[[noreturn]] void ThrowUnreadable(const QString& path, const ReadOnlyFile& file);
// DbError(ReadRefused) with NotAFileMessage: what is at `path` is no file.
[[noreturn]] void ThrowNotAFile(const QString& path, FileKind kind);
[[noreturn]] void ThrowCutShort(const QString& path);
[[noreturn]] void ThrowDamagedPage(const QString& path, qint64 page);

} // namespace qm
