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

// What kind of failure of the files themselves an error is, from its code,
// for the advice that goes with it.  Read: the disk failed a read of a file
// (the engine's read errors, DbError::ReadFailed), which says nothing of the
// folder; ReadRefused: the file may not be read by this user, or is no file
// (DbError::ReadRefused), which says nothing of the disk.
enum class FileFault { None, Access, Read, ReadRefused, Full, OutOfMemory, Damaged };
FileFault FileFaultOf(const DbError& error);
// What the user can do about such a failure, as a sentence after a space
// (" Check that ..."); empty where the reason says enough.
QString FileFaultAdvice(const DbError& error);

// The exception being handled, told in plain words: what kind it is, the
// engine's code for it, its reason, the system's error number where it
// carries one (a file write's) and the statement that failed, if any.
struct CaughtFailure {
    enum class Kind {
        Database,  // a DbError of any other kind
        FileWrite, // a FileWriteError: `error` holds its errno
        Memory,    // std::bad_alloc
        System,    // std::system_error: the system refused a thread or a lock
        Other      // any other exception
    };
    Kind kind = Kind::Other;
    int code = 0;
    QString reason;
    int error = 0;
    QString statement;
};
// Call only while an exception is handled (in a catch block).  Never throws
// (short of memory to say why, the reason may be empty).
CaughtFailure CurrentFailure() noexcept;

// A message as a clause to follow a colon: its first letter small, no full
// stop at its end.
QString AsClause(const QString& message);

} // namespace qm
