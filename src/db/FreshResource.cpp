/*
 * Installs the fresh database built into the program as a Qt resource, but only when the program
 * folder holds no database. A path that is a link leading nowhere or round in a circle is refused.
 */
#include "core/DbError.h"
#include "core/FileReplace.h"
#include "core/ProgramFolder.h"
#include "db/DatabaseLink.h"
#include "db/FreshDatabase.h"

#include <QByteArray>
#include <QFile>

// The resource initialiser must be called from outside any namespace.
static void initFreshResource() {
    Q_INIT_RESOURCE(fresh);
}

namespace qm {

bool InstallFreshDatabaseIfMissing() {
    const QString database = ProgramFolder::database();
    if (QFile::exists(database))
        return false;
    // QFile::exists follows links, so a dangling link reaches this point, and this check throws
    // before anything is written in the link's place.
    RequireDatabaseLinkLeadsToAFile(database);
    // The resource must be registered before its path can be opened.
    initFreshResource();
    QFile fresh(QStringLiteral(":/fresh/main.mdb"));
    if (!fresh.open(QIODevice::ReadOnly))
        throw DbError(DbError::FileError,
                      QStringLiteral("The fresh database is missing from the program."));
    writeFileAtomically(database, fresh.readAll());
    return true;
}

} // namespace qm
