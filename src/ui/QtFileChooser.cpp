#include "ui/QtFileChooser.h"

#include <QApplication>
#include <QFileDialog>

namespace qm {

QString qtNameFilter(const QString& filter) {
    if (!filter.contains(u'|'))
        return filter;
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

} // namespace qm
