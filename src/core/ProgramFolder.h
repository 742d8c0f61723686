#pragma once

#include <QString>

namespace qm {

// The folder that holds main.mdb, the written-out report templates and the
// picture files: the user's data folder unless pointed elsewhere (tests, a
// portable copy).  Nothing is written beside the executable.
class ProgramFolder {
public:
    static QString path();
    static void setPath(const QString& folder);
    static QString file(const QString& name);
    static QString database() { return file(QStringLiteral("main.mdb")); }
    static QString compactionTarget() { return file(QStringLiteral("ComTemp.mdb")); }
};

// The key on main.mdb.  A setting (database/key) whose default is the key the
// school's files were made with; read once and never shown or logged.
QString DatabaseKey();

} // namespace qm
