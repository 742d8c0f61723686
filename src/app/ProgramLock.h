#pragma once

#include <QString>

namespace qm {

// Held while the program runs, so that a second copy on the same program
// folder finds it taken.  The lock is the system's (flock) on a file in the
// folder: a copy that crashed leaves no lock behind, and one that ends
// normally removes the file too.
class ProgramLock {
public:
    enum class Result { Acquired, HeldElsewhere, Failed };

    ProgramLock() = default;
    ~ProgramLock();
    ProgramLock(const ProgramLock&) = delete;
    ProgramLock& operator=(const ProgramLock&) = delete;

    // Takes the lock in `folder`; Failed leaves the reason in error().
    Result acquire(const QString& folder);
    void release();
    bool isHeld() const { return m_fd >= 0; }
    QString error() const { return m_error; }

    static QString fileName() { return QStringLiteral("Quillmere.lock"); }

private:
    int m_fd = -1;
    QString m_path;
    QString m_error;
};

} // namespace qm
