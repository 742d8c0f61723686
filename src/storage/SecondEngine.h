#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <vector>

struct sqlite3_vfs;

namespace qm {

// A second database engine beside the encrypted one: the system's own SQLite
// library (libsqlite3.so.0), loaded at run time into a namespace of its own,
// for the work the encrypted engine does slowly.  It reads and writes only
// through a file system it is handed (CipherFileSystem), which keeps whatever
// plaintext it sees in this process's memory; its temporary storage is in
// memory too, and all the memory it takes is bounded.  This is the one place
// that knows about it.
class SecondEngine {
public:
    // The engine, loaded on first use; null when it is not to be had: the
    // library is missing, too old, lacks a call this class makes, or was
    // loaded already by another part of the process (then the two would not
    // be kept apart).  unavailable() says why.
    static const SecondEngine* get();
    static QString unavailable();

    // All the memory the engine may take (its caches hold a few megabytes);
    // past it a copy fails and the encrypted engine's export makes it instead.
    static constexpr qint64 kHeapLimit = 48 * 1024 * 1024;

    // The library's version, as 3040001 for 3.40.1.
    int versionNumber() const;

    // Called now and then during a copy; returning false stops it.
    using Steps = std::function<bool()>;

    // Copies the database `source` into `target`, both named in `files`, as
    // VACUUM INTO writes it: every table and index rebuilt in order, no free
    // page, pages of `pageSize` bytes with the source's reserve.  Then calls
    // `copied` (the copy is whole and closed), runs each of `afterwards`
    // (statements giving one whole number, such as a table's count) on the
    // source and returns their results in order.  The file system is
    // registered for the copy's length only.  Throws DbError, and what
    // `copied` throws; a stop by `steps` throws DbError(SQLITE_INTERRUPT).
    std::vector<qint64> copy(sqlite3_vfs* files, const QByteArray& source, const QByteArray& target,
                             int pageSize, const std::vector<QByteArray>& afterwards = {},
                             const Steps& steps = {},
                             const std::function<void()>& copied = {}) const;

    // The engine's own file system, for time and randomness.
    sqlite3_vfs* baseVfs() const;

    struct Api;

private:
    explicit SecondEngine(const Api* api) : m_api(api) {}
    const Api* m_api;
};

} // namespace qm
