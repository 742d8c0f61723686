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
    // The file main.mdb leads to: main.mdb, or where it is a symbolic link,
    // the file the link names.  The program works on that file where it is,
    // so that the link stays a link.
    static QString databaseFile();
    // The folder of databaseFile(): a compaction's copy and the copies kept
    // aside lie beside the file they are copies of.
    static QString databaseFolder();
    static QString compactionTarget();
};

// The key on main.mdb.  A setting (database/key) whose default is the key the
// school's files were made with; read once and never shown or logged.
QString DatabaseKey();

} // namespace qm
