#pragma once

#include <QString>

namespace qm {

class DbError;

// How a failure of the database layer reaches the user and the log.  The user
// reads what failed, in their words, and the database's own reason, on one
// line; the statement goes to the log only.

// `what` is a whole sentence ("The school information was not saved.").
QString FailureText(const QString& what, const DbError& error);
// Writes what failed, the reason and the statement to the log.
void LogFailure(const QString& what, const DbError& error);
// Logs the failure and shows FailureText in a plain message box.
void ShowFailure(const QString& what, const DbError& error);

// What every writer tells the user to do about a full disk, as one sentence.
QString DiskFullAdvice();

// What kind of failure of the files themselves an error is, from the engine's
// result code, for the advice that goes with it.
enum class FileFault { None, Access, Full, OutOfMemory, Damaged };
FileFault FileFaultOf(const DbError& error);

} // namespace qm
