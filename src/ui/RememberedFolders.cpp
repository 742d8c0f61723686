/*
 * Keeps one folder per FolderUse in QSettings under the key that key() gives for it. Reading
 * checks that the folder still exists; writing stores an absolute path or removes the key.
 */
#include "ui/RememberedFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace qm {

namespace {

// PdfExport, and any value not listed, use the PDF export key.
QString key(FolderUse use) {
    switch (use) {
    case FolderUse::Backup:
        return QStringLiteral("folders/backup");
    case FolderUse::PdfExport:
        break;
    }
    return QStringLiteral("folders/pdfExport");
}

} // namespace

QString RememberedFolder(FolderUse use) {
    const QString folder = QSettings().value(key(use)).toString();
    // A stored path that is no longer a directory gives empty, so RememberedFolderOrHome falls
    // back to the home folder.
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QString();
}

QString RememberedFolderOrHome(FolderUse use) {
    const QString folder = RememberedFolder(use);
    return folder.isEmpty() ? QDir::homePath() : folder;
}

void RememberFolder(FolderUse use, const QString& folder) {
    QSettings settings;
    // Empty removes the key; otherwise a relative path is made absolute against the current
    // directory before it is stored.
    if (folder.isEmpty())
        settings.remove(key(use));
    else
        settings.setValue(key(use), QFileInfo(folder).absoluteFilePath());
}

} // namespace qm
