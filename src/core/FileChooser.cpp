/*
 * Routes each chooser request to the one sink last set through setSink, which all three choosers
 * share; with no sink, each returns an empty string, read as a cancelled choice.
 */
#include "core/FileChooser.h"

namespace qm {

namespace {
FileChooserSink* currentSink = nullptr;
}

QString FileChooser::openFile(const QString& caption, const QString& filter,
                              const QString& startFolder) {
    return currentSink ? currentSink->openFile(caption, filter, startFolder) : QString();
}

QString FileChooser::folder(const QString& caption, const QString& startFolder) {
    return currentSink ? currentSink->folder(caption, startFolder) : QString();
}

QString FileChooser::saveFile(const QString& caption, const QString& filter,
                              const QString& startFolder, const QString& proposedName) {
    return currentSink ? currentSink->saveFile(caption, filter, startFolder, proposedName)
                       : QString();
}

// The sink is never deleted here; handing back the old one lets a test put it back afterwards.
FileChooserSink* FileChooser::setSink(FileChooserSink* sink) {
    FileChooserSink* previous = currentSink;
    currentSink = sink;
    return previous;
}

} // namespace qm
