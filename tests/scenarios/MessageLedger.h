#pragma once

#include "core/Messages.h"

#include <QList>
#include <QString>
#include <deque>
#include <optional>

namespace qm::test {

// The scenario's account of message boxes: which step showed each one, which
// of them steps expected (in the order shown), and which answer each got.
// Starts and ends with an empty recorder.
class MessageLedger {
public:
    MessageLedger();
    ~MessageLedger();
    MessageLedger(const MessageLedger&) = delete;
    MessageLedger& operator=(const MessageLedger&) = delete;

    void queueAnswer(MessageAnswer answer, int line);
    // Takes the boxes shown since the last call as shown by the step at
    // `line`; fails when one got an answer it has no button for.
    void noteShown(int line);
    // Checks the next box no step has expected yet.
    void expect(const QString& text, const std::optional<QString>& title);
    // Fails on a box no step expected, or an answer no box used.
    void finish() const;
    // The boxes shown and not (yet) expected, for a failure's reason.
    QString unexpected() const;

private:
    struct Queued {
        MessageAnswer answer;
        int line;
    };
    std::deque<Queued> m_queued;
    QList<int> m_shownAt; // the line of the step that showed each box
    qsizetype m_expected = 0;
};

} // namespace qm::test
