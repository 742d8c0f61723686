#pragma once

#include "core/FileChooser.h"
#include "core/Messages.h"

#include <QList>
#include <QString>
#include <deque>
#include <gtest/gtest.h>

namespace qm::test {

// Records every message box and answers it from a queue (OK, or Yes for a
// question, when the queue is empty).  Never blocks.
class ScriptedMessages final : public MessageSink {
public:
    MessageAnswer show(const MessageRequest& request) override;

    void queueAnswer(MessageAnswer answer) { m_answers.push_back(answer); }
    // While on, each message takes the focus as a real box does: a window
    // of its own is shown and made active, then closed, and the window
    // behind it made active again only after the call returns (as a window
    // manager does).  Wait for that window to be active before typing.
    void setTakesFocus(bool on) { m_takesFocus = on; }
    const QList<MessageRequest>& shown() const { return m_shown; }
    // Texts of the boxes shown so far, in order.
    QStringList texts() const;
    // Success when exactly one box was shown and its text begins with `start`.
    ::testing::AssertionResult onlyOneStartingWith(const QString& start) const;
    void clear();

private:
    QList<MessageRequest> m_shown;
    std::deque<MessageAnswer> m_answers;
    bool m_takesFocus = false;
};

// What a window asked a file chooser for.
struct ChooserRequest {
    enum class Kind { OpenFile, Folder, SaveFile };
    Kind kind = Kind::OpenFile;
    QString caption;
    QString filter;
    QString startFolder;
    QString proposedName; // save-file only
};

// Answers file and folder choosers from a queue (an empty queue cancels) and
// records every request.
class ScriptedFiles final : public FileChooserSink {
public:
    QString openFile(const QString& caption, const QString& filter,
                     const QString& startFolder) override;
    QString folder(const QString& caption, const QString& startFolder) override;
    QString saveFile(const QString& caption, const QString& filter, const QString& startFolder,
                     const QString& proposedName) override;

    void queueChoice(const QString& path) { m_choices.push_back(path); }
    const QList<ChooserRequest>& asked() const { return m_asked; }
    void clear() {
        m_choices.clear();
        m_asked.clear();
    }

private:
    QString answer(ChooserRequest request);
    std::deque<QString> m_choices;
    QList<ChooserRequest> m_asked;
};

// True when the text holds a piece of SQL (its keywords as the program writes
// them).  Every message box shown in a test is checked with it.
bool holdsSql(const QString& text);

// The instances the test main installs for the whole run.
ScriptedMessages& messages();
ScriptedFiles& files();

} // namespace qm::test
