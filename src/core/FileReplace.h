#pragma once

#include <QByteArray>
#include <QString>

namespace qm {

// A file that replaces another is written completely beside it first and then
// renamed over it, so the old file is never lost before the new one is whole.

// Renames `from` over `to` in one step (same folder), then syncs the folder.
// Throws DbError(FileError) on failure; `to` is then unchanged.  A folder that
// cannot be synced after the rename is logged, not thrown: the file has been
// replaced, and its callers (databases moved into place) go on with it.
void replaceFile(const QString& from, const QString& to);

// Writes the bytes to a temporary file beside `path` with every write checked,
// syncs it, renames it over `path` and syncs the folder.  Throws
// DbError(FileError) on failure: `path` then holds its old bytes and the
// temporary file is gone, except when only the folder's sync failed, when the
// new bytes are in place but the disk did not confirm them.
void writeFileAtomically(const QString& path, const QByteArray& bytes);

// As writeFileAtomically, but only when the file does not already hold exactly
// these bytes.  Returns whether it wrote.
bool writeFileIfChanged(const QString& path, const QByteArray& bytes);

// Clears the read-only, hidden-style protection: the owner may read and write.
void makeWritable(const QString& path);

// Removes a database file together with the journal SQLite may leave beside it.
void removeDatabaseFile(const QString& path);

// Removes only the journal files beside a database, which SQLite would
// otherwise play back into a file put in its place.  Throws DbError(FileError).
void removeJournalsOf(const QString& database);

} // namespace qm
