/*
 * Gives tests a temporary program folder holding a fresh database, and keeps a per-process list of
 * folders that a death test's child removes as it ends. The constructor points ProgramFolder at
 * the temporary folder, installs the fresh database there if none is present and can open it. The
 * destructor closes the database, clears the path and resets the shared values. exitProcess
 * removes its own folder, then every registered folder of this process, before _Exit.
 */
#include "TempProgramFolder.h"

#include "core/ProgramFolder.h"
#include "core/SharedValues.h"
#include "db/Database.h"
#include "db/FreshDatabase.h"

#include <QDir>
#include <QStringList>
#include <cstdlib>
#include <stdexcept>
#include <unistd.h>

namespace qm::test {

namespace {

struct RunFolder {
    QString path;
    // Only entries whose recorded pid equals the ending process's are removed, so a forked child
    // that inherits the list leaves the parent's folders in place.
    pid_t owner = 0; // a forked child shares the path but not the folder
};

QList<RunFolder>& runFolders() {
    static QList<RunFolder> folders;
    return folders;
}

} // namespace

void RemoveAtChildExit(const QString& folder) {
    runFolders().append({folder, ::getpid()});
}

void ExitChildProcess(int code) {
    for (const RunFolder& folder : runFolders()) {
        if (folder.owner == ::getpid())
            QDir(folder.path).removeRecursively();
    }
    // _Exit runs no destructors or atexit handlers, which is why the folders are removed just
    // before it.
    std::_Exit(code);
}

TempProgramFolder::TempProgramFolder(bool open) {
    if (!m_dir.isValid())
        throw std::runtime_error("no temporary folder");
    // The path is set first so that the install and the open below both work inside the temporary
    // folder.
    ProgramFolder::setPath(m_dir.path());
    InstallFreshDatabaseIfMissing();
    if (open)
        OpenDatabase();
}

TempProgramFolder::~TempProgramFolder() {
    CloseDatabase();
    ProgramFolder::setPath({});
    Shared() = SharedValues{};
}

void TempProgramFolder::exitProcess(int code) {
    QDir(m_dir.path()).removeRecursively();
    ExitChildProcess(code);
}

QString TempProgramFolder::file(const QString& name) const {
    return QDir(m_dir.path()).filePath(name);
}

} // namespace qm::test
