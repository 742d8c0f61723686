#pragma once

#include <QString>
#include <QTemporaryDir>

namespace qm::test {

// A temporary program folder holding a fresh database, opened as the
// program's connection; closed and removed again when the fixture ends.
class TempProgramFolder {
public:
    explicit TempProgramFolder(bool open = true);
    ~TempProgramFolder();
    TempProgramFolder(const TempProgramFolder&) = delete;
    TempProgramFolder& operator=(const TempProgramFolder&) = delete;

    QString path() const { return m_dir.path(); }
    QString file(const QString& name) const;
    // Ends a death test's child process, which runs no destructor: the
    // folder is removed first, or every run would leave it behind.
    [[noreturn]] void exitProcess(int code);

private:
    QTemporaryDir m_dir;
};

// A folder this process made for its whole run (the user's settings), which
// a death test's child, ending without destructors, removes as it ends.
void RemoveAtChildExit(const QString& folder);
// Ends a death test's child process: the folders it made for its run are
// removed first, or every run would leave them behind.
[[noreturn]] void ExitChildProcess(int code);

} // namespace qm::test
