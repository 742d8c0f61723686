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

} // namespace qm::test
