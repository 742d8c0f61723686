#pragma once

#include <QByteArray>
#include <functional>

namespace qm {

// A second database engine beside the encrypted one: the system's own SQLite
// library (libsqlite3.so.0), loaded at run time into a namespace of its own,
// for the work the encrypted engine does slowly.  It only ever sees plaintext
// images held in this process's memory: every file it makes, its temporary
// files included, is kept in memory too, so nothing plaintext reaches the disk.
// This is the one place that knows about it.
class ImageEngine {
public:
    // The engine, loaded on first use; null when the library is missing or
    // lacks a call this class makes (then callers do without it).
    static const ImageEngine* get();

    // The library's version, as 3040001 for 3.40.1.
    int versionNumber() const;

    // Called now and then during a rebuild with the bytes written so far;
    // returning false stops it.
    using Steps = std::function<bool(qint64 written)>;

    // The database held in `image` (whole pages, page 1 with its plain
    // header) written anew, as VACUUM INTO writes it: every table and index
    // rebuilt in order, no free page, pages of `pageSize` bytes with the
    // image's reserve.  The image is only read.  Throws DbError; a stop by
    // `steps` throws DbError(SQLITE_INTERRUPT).
    QByteArray rebuild(const QByteArray& image, int pageSize, const Steps& steps = {}) const;

    struct Api;

private:
    explicit ImageEngine(const Api* api) : m_api(api) {}
    const Api* m_api;
};

} // namespace qm
