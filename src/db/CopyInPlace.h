#pragma once

#include <QString>

namespace qm {

// Puts the compacted copy `copy`, as its compaction proved it, in the place
// of `database` (both closed, in one folder) by a rename.  A copy that is no
// longer as it was proved (IsContentChecked) is removed and the database
// stays as it was.  The database is linked aside first (a copy kept under
// KeptCompactionCopyStem: the next start removes it where this one is
// stopped) and put back should the copy change while it is renamed.
// Throws CompactionFailed, the database as it was and the copy gone, when
// the copy changed; DbError(FileError) when the rename failed (the database
// as it was).
void PutCompactedCopyInPlace(const QString& copy, const QString& database);

} // namespace qm
