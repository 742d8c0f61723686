#pragma once

#include <QString>

namespace qm {

// Throws CompactionFailed, the copy removed, unless the compacted copy
// `copy` is still as its compaction proved it (IsContentChecked): "The
// database could not be compacted: the copy did not pass its check: it
// changed after its check."
void RequireCopyAsProved(const QString& copy);

// Puts the compacted copy `copy`, as its compaction proved it, in the place
// of `database` (both closed, in one folder) by a rename, once
// RequireCopyAsProved takes it.  The database is kept aside first
// (KeepDatabaseAside under DatabaseAsItWasStem: where this is stopped, the
// next start puts it back if `database` is missing or refused, and removes it
// once `database` is compacted and whole) and put back should the copy change
// while it is renamed, or fail to take its name.  Throws CompactionFailed, the
// database as it was and the copy gone, when the copy changed or could not be
// renamed or the database could not be kept aside; DbError(NotPutBack),
// naming where it is kept, when the database as it was could not take its
// name back.
void PutCompactedCopyInPlace(const QString& copy, const QString& database);

} // namespace qm
