#pragma once

#include "app/FileChooser.h"
#include "app/Messages.h"

#include <QList>
#include <QString>
#include <deque>

namespace qm::test {

// Records every message box and answers it from a queue (OK, or Yes for a
// question, when the queue is empty).  Never blocks.
class ScriptedMessages final : public MessageSink {
public:
    MessageAnswer show(const MessageRequest& request) override;

    void queueAnswer(MessageAnswer answer) { m_answers.push_back(answer); }
    const QList<MessageRequest>& shown() const { return m_shown; }
    // Texts of the boxes shown so far, in order.
    QStringList texts() const;
    void clear();

private:
    QList<MessageRequest> m_shown;
    std::deque<MessageAnswer> m_answers;
};

// Answers file and folder choosers from a queue; an empty queue cancels.
class ScriptedFiles final : public FileChooserSink {
public:
    QString openFile(const QString& caption, const QString& filter,
                     const QString& startFolder) override;
    QString folder(const QString& caption, const QString& startFolder) override;

    void queueChoice(const QString& path) { m_choices.push_back(path); }
    void clear() { m_choices.clear(); }

private:
    QString next();
    std::deque<QString> m_choices;
};

// True when the text holds a piece of SQL (its keywords as the program writes
// them).  Every message box shown in a test is checked with it.
bool holdsSql(const QString& text);

// The instances the test main installs for the whole run.
ScriptedMessages& messages();
ScriptedFiles& files();

} // namespace qm::test
