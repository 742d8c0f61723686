#include "TempProgramFolder.h"

#include "core/ProgramFolder.h"
#include "core/SharedValues.h"
#include "db/Database.h"
#include "db/FreshDatabase.h"

#include <QDir>
#include <cstdlib>
#include <stdexcept>

namespace qm::test {

TempProgramFolder::TempProgramFolder(bool open) {
    if (!m_dir.isValid())
        throw std::runtime_error("no temporary folder");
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
    std::_Exit(code);
}

QString TempProgramFolder::file(const QString& name) const {
    return QDir(m_dir.path()).filePath(name);
}

} // namespace qm::test
