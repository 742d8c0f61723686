#pragma once

#include "core/FileChooser.h"

#include <QString>
#include <deque>

namespace qm::test {

// Answers the program's file and folder choosers from the scenario's queued
// choices while a scenario runs; an empty queue cancels, as a user would.
// A file choice given to a folder chooser (or the other way round) and a
// choice no chooser used fail the scenario.
class ChooserLedger final : public FileChooserSink {
public:
    ChooserLedger();
    ~ChooserLedger() override;
    ChooserLedger(const ChooserLedger&) = delete;
    ChooserLedger& operator=(const ChooserLedger&) = delete;

    void queue(const QString& path, bool folder, int line);
    // Fails when a chooser met a choice of the other kind since the last call.
    void noteAsked();
    // Fails on a choice no chooser used.
    void finish() const;

    QString openFile(const QString& caption, const QString& filter,
                     const QString& startFolder) override;
    QString folder(const QString& caption, const QString& startFolder) override;
    // A save-file chooser takes a file choice.
    QString saveFile(const QString& caption, const QString& filter, const QString& startFolder,
                     const QString& proposedName) override;

private:
    struct Choice {
        QString path;
        bool folder;
        int line;
    };
    QString next(bool folder);

    std::deque<Choice> m_choices;
    QString m_misfit;
    FileChooserSink* m_previous;
};

} // namespace qm::test
