#pragma once

#include "core/DbError.h"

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

// A failed write of a file replaced whole, with the system's reason.
class FileWriteError : public DbError {
public:
    FileWriteError(int error, const QString& message)
        : DbError(DbError::FileError, message), m_error(error) {}
    // The errno value.
    int error() const { return m_error; }

private:
    int m_error;
};

// A file written in pieces, for contents too large to hold whole: written to a
// temporary file beside `path` (given its permissions) with every write
// checked, then commit() syncs it, renames it over `path` and syncs the
// folder.  Until then `path` keeps its old bytes; the temporary file is
// removed unless committed.  Each step throws FileWriteError.
class ReplacingFile {
public:
    // What commit() does when only the folder's sync fails: the new file is
    // in place then, but the disk has not confirmed it.
    enum class UnsyncedFolder { Throw, Log };
    // The temporary file: named beside `path` (a name start-up clears in the
    // program's folder), or, where the file system allows, of no name until
    // commit() links it in as `path`, so that a process stopped on the way
    // leaves nothing at all (for a folder no start clears).  An unnamed file
    // put in the place of an existing one is given a temporary name only for
    // as long as the rename over it takes.
    enum class Temporary { Named, Unnamed };

    explicit ReplacingFile(const QString& path, Temporary temporary = Temporary::Named);
    // The same, given the owner and mode of `model` instead (a file the new
    // one is to take the place of); throws FileWriteError(EPERM) when the
    // owner cannot be given.
    ReplacingFile(const QString& path, const QString& model);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // The temporary file, open for writing where its writer chooses.
    int handle() const { return m_fd; }
    // Empty while the temporary file has no name.
    QString temporaryPath() const;

    void write(const char* data, qsizetype size);
    // Syncs what was written so far (any thread); commit() syncs again,
    // then with little left to do.
    void sync();
    // Has the system start writing what was written since the last call to
    // the disk, without waiting for it: a large file's sync at commit() then
    // finds less left to do.  Only a hint; commit() says whether it held.
    void startWriteback();
    void commit(UnsyncedFolder unsynced = UnsyncedFolder::Throw);

private:
    void open(const QString& model, bool keepOwner, Temporary temporary);
    // Names the unnamed temporary file: `path` where nothing is there, and
    // true; else a temporary name beside it, to be renamed over it.
    bool linkUnnamed();
    // Where the unnamed file cannot be linked in: copies it, synced, to a
    // temporary name beside `path` with its owner and mode.
    void copyUnnamed();
    [[noreturn]] void fail(int error);

    QString m_path;
    QByteArray m_temp;
    int m_fd = -1;
    bool m_committed = false;
    qint64 m_written = 0;
    qint64 m_writebackStarted = 0;
};

// Writes the bytes to a temporary file beside `path` with every write checked,
// syncs it, renames it over `path` and syncs the folder.  Throws
// DbError(FileError) on failure: `path` then holds its old bytes and the
// temporary file is gone, except when only the folder's sync failed, when the
// new bytes are in place but the disk did not confirm them.  A ReplacingFile
// written at once, refused for a file made read-only.
void writeFileAtomically(const QString& path, const QByteArray& bytes);

// As writeFileAtomically, but only when the file does not already hold exactly
// these bytes.  Returns whether it wrote.  What is no file at `path` (a named
// pipe, a socket, a device) is neither opened nor written over: it throws
// DbError(ReadRefused) naming its kind (NotAFileMessage).
bool writeFileIfChanged(const QString& path, const QByteArray& bytes);

// Clears the read-only, hidden-style protection: the owner may read and write.
void makeWritable(const QString& path);

// Removes a database file together with the journal SQLite may leave beside it.
void removeDatabaseFile(const QString& path);

// Removes only the journal files beside a database, which SQLite would
// otherwise play back into a file put in its place.  Throws DbError(FileError).
void removeJournalsOf(const QString& database);

} // namespace qm
