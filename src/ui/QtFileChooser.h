#pragma once

#include "core/FileChooser.h"

namespace qm {

// Answers file and folder choices with the standard Qt dialogs.
class QtFileChooser final : public FileChooserSink {
public:
    QString openFile(const QString& caption, const QString& filter,
                     const QString& startFolder) override;
    QString folder(const QString& caption, const QString& startFolder) override;
    QString saveFile(const QString& caption, const QString& filter, const QString& startFolder,
                     const QString& proposedName) override;
};

// A filter written "Pictures|*.jpg;*.bmp|All|*.*" in the Qt form
// "Pictures (*.jpg *.bmp);;All (*.*)"; a filter without '|' is returned as it is.
QString qtNameFilter(const QString& filter);

} // namespace qm
