#include "core/ProgramFolder.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

namespace qm {

namespace {
QString& folderOverride() {
    static QString folder;
    return folder;
}
} // namespace

QString ProgramFolder::path() {
    if (!folderOverride().isEmpty())
        return folderOverride();
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(folder);
    return folder;
}

void ProgramFolder::setPath(const QString& folder) {
    folderOverride() = folder;
}

QString ProgramFolder::file(const QString& name) {
    return QDir(path()).filePath(name);
}

QString DatabaseKey() {
    static const QString key =
        QSettings()
            .value(QStringLiteral("database/key"), QStringLiteral(R"(\ruvkD{xeh)"))
            .toString();
    return key;
}

} // namespace qm
