#pragma once

#include <QString>

namespace qm {

// Open-file and folder choosers.  Windows ask through FileChooser so tests can
// answer without a dialog.  An empty result means the user cancelled.
class FileChooserSink {
public:
    virtual ~FileChooserSink() = default;
    virtual QString openFile(const QString& caption, const QString& filter,
                             const QString& startFolder) = 0;
    virtual QString folder(const QString& caption, const QString& startFolder) = 0;
};

class FileChooser {
public:
    static QString openFile(const QString& caption, const QString& filter,
                            const QString& startFolder = {});
    static QString folder(const QString& caption, const QString& startFolder = {});
    // Returns the previous sink.  With no sink every choice is cancelled.
    static FileChooserSink* setSink(FileChooserSink* sink);
};

} // namespace qm
