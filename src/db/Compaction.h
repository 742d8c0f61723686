#pragma once

#include <QString>

namespace qm {

// Writes a compacted, keyed copy of `source` at `target`, at the current page
// size, in one transaction and without syncs: the caller puts it in place
// with replaceFile, which syncs it once before the rename.  Fails (DbError)
// when the target exists or the source is open in this program; a failure
// leaves no target behind that it made itself.
void CompactDatabase(const QString& source, const QString& target, const QString& key);

// True when the file opens with the key, passes the engine's integrity check
// and holds the settings table.
bool IsCompleteDatabase(const QString& path, const QString& key);

} // namespace qm
