/*
 * Finds the folder the program keeps its data in, the files within it, and the database key. A
 * folder set through setPath wins over the user's application data folder. Every other path, from
 * the database file to the compaction copy, is built from path().
 */
#include "core/ProgramFolder.h"

#include "core/LinkedFile.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace qm {

namespace {
QString& folderOverride() {
    // An empty string means no folder was set, so setPath with an empty string returns to the data
    // folder.
    static QString folder;
    return folder;
}
} // namespace

QString ProgramFolder::path() {
    if (!folderOverride().isEmpty())
        return folderOverride();
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // The data folder is created on every call, so callers can write into it at once.
    QDir().mkpath(folder);
    return folder;
}

void ProgramFolder::setPath(const QString& folder) {
    folderOverride() = folder;
}

QString ProgramFolder::file(const QString& name) {
    return QDir(path()).filePath(name);
}

QString ProgramFolder::databaseFile() {
    return FollowLinks(database()).file;
}

QString ProgramFolder::databaseFolder() {
    return QFileInfo(databaseFile()).absolutePath();
}

QString ProgramFolder::compactionTarget() {
    return QDir(databaseFolder()).filePath(QStringLiteral("ComTemp.mdb"));
}

QString DatabaseKey() {
    // Read once, on the first call; a later change to the setting is not seen during the run.
    static const QString key =
        QSettings()
            .value(QStringLiteral("database/key"), QStringLiteral(R"(\ruvkD{xeh)"))
            .toString();
    return key;
}

} // namespace qm
