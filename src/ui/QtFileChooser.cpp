/*
 * Answers the program's file and folder choices with the standard Qt dialogs, parented to the
 * active window. Filters written in the program's "name|patterns|name|patterns" form are turned
 * into Qt's form by qtNameFilter before any dialog sees them. Each chooser returns an empty string
 * when the user cancels.
 */
#include "ui/QtFileChooser.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace qm {

QString qtNameFilter(const QString& filter) {
    if (!filter.contains(u'|'))
        return filter;
    // "Pictures|*.jpg;*.bmp|All|*.*" splits into four parts and gives "Pictures (*.jpg *.bmp);;All
    // (*.*)"; a last name with no patterns after it is dropped.
    const QStringList parts = filter.split(u'|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(u';', u' ');
        filters.append(QStringLiteral("%1 (%2)").arg(parts[i], patterns));
    }
    return filters.join(QStringLiteral(";;"));
}

QString QtFileChooser::openFile(const QString& caption, const QString& filter,
                                const QString& startFolder) {
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), caption, startFolder,
                                        qtNameFilter(filter));
}

QString QtFileChooser::folder(const QString& caption, const QString& startFolder) {
    return QFileDialog::getExistingDirectory(QApplication::activeWindow(), caption, startFolder);
}

QString QtFileChooser::saveFile(const QString& caption, const QString& filter,
                                const QString& startFolder, const QString& proposedName) {
    // A dialog object rather than the static call, so a default suffix and a proposed name can be
    // set on it.
    QFileDialog dialog(QApplication::activeWindow(), caption, startFolder, qtNameFilter(filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // A name typed without the extension still gets the proposed one.
    dialog.setDefaultSuffix(QFileInfo(proposedName).suffix());
    // The proposed name is joined to the start folder so the dialog opens there with the name
    // already typed.
    dialog.selectFile(QDir(startFolder).filePath(proposedName));
    // A cancelled dialog, or one that returned no file, gives an empty string.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

} // namespace qm
