#pragma once

#include <QString>

namespace qm {

// Open-file, save-file and folder choosers.  Windows ask through FileChooser so tests can
// answer without a dialog.  An empty result means the user cancelled.
class FileChooserSink {
public:
    virtual ~FileChooserSink() = default;
    virtual QString openFile(const QString& caption, const QString& filter,
                             const QString& startFolder) = 0;
    virtual QString folder(const QString& caption, const QString& startFolder) = 0;
    // `proposedName` is a file name, never a path; the dialog opens in
    // `startFolder` with that name filled in and asks before replacing a file.
    virtual QString saveFile(const QString& caption, const QString& filter,
                             const QString& startFolder, const QString& proposedName) = 0;
};

class FileChooser {
public:
    static QString openFile(const QString& caption, const QString& filter,
                            const QString& startFolder = {});
    static QString folder(const QString& caption, const QString& startFolder = {});
    static QString saveFile(const QString& caption, const QString& filter,
                            const QString& startFolder, const QString& proposedName);
    // Returns the previous sink.  With no sink every choice is cancelled.
    static FileChooserSink* setSink(FileChooserSink* sink);
};

} // namespace qm
