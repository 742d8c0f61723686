#pragma once

#include "core/Failures.h"
#include "core/SystemErrors.h"

#include <QString>
#include <atomic>
#include <mutex>
#include <sqlite3.h>

// A page whose HMAC is not the key's (the engine's own code since 3.38).
#ifndef SQLITE_IOERR_DATA
#define SQLITE_IOERR_DATA (SQLITE_IOERR | (32 << 8))
#endif

namespace qm {

// The first failure of any step, on any thread.
class FileSystemFailure {
public:
    void note(const QString& what, int error = 0) noexcept {
        m_failed.store(true);
        try {
            const std::lock_guard lock(m_mutex);
            if (m_what.isEmpty()) {
                m_what = what;
                m_error = error;
            }
        } catch (...) {
            // No memory to say why: that it failed is kept all the same.
        }
    }
    void noteCurrentException() noexcept {
        const CaughtFailure caught = CurrentFailure();
        note(caught.reason, caught.error);
    }
    // A page of the source that failed its HMAC check: the database is damaged.
    void noteDamage(qint64 page, const QString& what) noexcept {
        qint64 none = 0;
        m_damagedPage.compare_exchange_strong(none, page);
        note(what);
    }
    qint64 damagedPage() const { return m_damagedPage.load(); }
    // A page of the source its watch refused.
    void noteRefusal(qint64 page) noexcept {
        qint64 none = 0;
        m_refusedPage.compare_exchange_strong(none, page);
        note(QStringLiteral("page %1 of the database was refused as it was read").arg(page));
    }
    qint64 refusedPage() const { return m_refusedPage.load(); }
    bool failed() const { return m_failed.load(); }
    QString what() const {
        const std::lock_guard lock(m_mutex);
        return m_failed.load() && m_what.isEmpty() ? QStringLiteral("an unknown failure") : m_what;
    }
    int error() const {
        const std::lock_guard lock(m_mutex);
        return m_error;
    }
    // The engine's code for it.
    int code() const { return IsFullDisk(error()) ? SQLITE_FULL : SQLITE_IOERR_WRITE; }

    // "page <page> of <file> failed its HMAC check"
    static QString pageWords(qint64 page, const char* file);
    // "page <page> of the copy did not read back as it was written"
    static QString copyPageWords(qint64 page);

private:
    std::atomic<bool> m_failed{false};
    std::atomic<qint64> m_damagedPage{0};
    std::atomic<qint64> m_refusedPage{0};
    mutable std::mutex m_mutex;
    QString m_what;
    int m_error = 0;
};

} // namespace qm
