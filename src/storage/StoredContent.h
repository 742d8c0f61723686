#pragma once

#include "core/FileStamp.h"

#include <QString>

namespace qm {

class FileCipher;

// Accounts for every page of the file (AccountEveryPage, its limits
// checked): the end of a sentence that begins "The database ..." when the
// file holds more than the program writes (a text longer than it ever
// writes into its column, more sessions than a school has), else empty.
// Throws DbError(Damaged) for a damaged file, otherwise as StartAccount.  A
// file found fit is remembered while it stays as it is (the same file, size
// and time of its last change), and not read again; one found damaged or
// unfit is forgotten as checked (ForgetContentChecked).
QString StoredContentProblem(const QString& path, const FileCipher& cipher);

// Remembers a file as checked while it stands as `stamp` says
// (StampBeforeReading, taken before the check read it): a copy proved to
// hold what a file found fit holds.
void RememberContentChecked(const FileStamp& stamp);

// True when the file at `path`, as it now stands, is remembered as checked.
bool IsContentChecked(const QString& path);

// Forgets the file at `path` as checked, whatever its size and time of last
// change: one found damaged is read whole again by the next check, as damage
// below the file system keeps the time of its last change.
void ForgetContentChecked(const QString& path);

} // namespace qm
