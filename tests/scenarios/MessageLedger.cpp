/*
 * Keeps a scenario's account of message boxes on top of the shared recorder returned by
 * messages(). The constructor and destructor both clear that recorder, so no boxes or answers pass
 * between scenarios. queueAnswer puts each answer both in the recorder and in m_queued with its
 * step's line. After a step, noteShown gives every newly shown box that line and pairs it with the
 * oldest queued answer, following the order in which the recorder uses them. expect walks the
 * shown boxes in order, with m_expected as the cursor. finish fails on boxes or answers left over,
 * and unexpected lists leftover boxes for a failure's reason.
 */
#include "MessageLedger.h"

#include "ScriptedServices.h"
#include "StepFailure.h"

#include <QStringList>

namespace qm::test {

namespace {

// Values outside the three named answers give an empty name.
QString nameOf(MessageAnswer answer) {
    switch (answer) {
    case MessageAnswer::Ok:
        return QStringLiteral("OK");
    case MessageAnswer::Yes:
        return QStringLiteral("Yes");
    case MessageAnswer::No:
        return QStringLiteral("No");
    }
    return {};
}

} // namespace

MessageLedger::MessageLedger() {
    messages().clear();
}

MessageLedger::~MessageLedger() {
    messages().clear();
}

void MessageLedger::queueAnswer(MessageAnswer answer, int line) {
    messages().queueAnswer(answer);
    m_queued.push_back({answer, line});
}

void MessageLedger::noteShown(int line) {
    const QList<MessageRequest>& shown = messages().shown();
    QString misfit;
    // The boxes past m_shownAt's length are those shown since the last call, and each pass records
    // one of them.
    while (m_shownAt.size() < shown.size()) {
        const MessageRequest& box = shown[m_shownAt.size()];
        m_shownAt.append(line);
        // The recorder answers from the same queue in the same order.
        if (m_queued.empty())
            continue;
        const Queued answer = m_queued.front();
        m_queued.pop_front();
        const bool yesNo = box.buttons == MessageButtons::YesNo;
        // A Yes/No box answered OK, or an OK-only box answered Yes or No, is a misfit. Only the
        // first misfit is kept. The loop still runs to the end so that every box gets its line and
        // m_queued stays aligned before the throw.
        if (misfit.isEmpty() && yesNo == (answer.answer == MessageAnswer::Ok))
            misfit = QStringLiteral("the message box \"%1\" has %2, but the answer queued at line "
                                    "%3 is %4")
                         .arg(box.text,
                              yesNo ? QStringLiteral("Yes and No buttons")
                                    : QStringLiteral("only an OK button"),
                              QString::number(answer.line), nameOf(answer.answer));
    }
    if (!misfit.isEmpty())
        throw StepFailure{misfit};
}

void MessageLedger::expect(const QString& text, const std::optional<QString>& title) {
    // m_expected counts the boxes already matched, so reaching m_shownAt's length means no
    // unchecked box is left.
    if (m_expected >= m_shownAt.size())
        throw StepFailure{QStringLiteral("expected the message \"%1\", but no further message box "
                                         "was shown")
                              .arg(text)};
    const MessageRequest& box = messages().shown()[m_expected];
    if (box.text != text)
        throw StepFailure{QStringLiteral("the next message box (shown at line %1) says \"%2\", "
                                         "not \"%3\"")
                              .arg(QString::number(m_shownAt[m_expected]), box.text, text)};
    // With no title given, any title passes. The text must always match.
    if (title && box.title != *title)
        throw StepFailure{QStringLiteral("the message box \"%1\" is titled \"%2\", not \"%3\"")
                              .arg(box.text, box.title, *title)};
    ++m_expected;
}

void MessageLedger::finish() const {
    // The second argument points the failure at the step that showed the box, not at the end of
    // the scenario.
    if (m_expected < m_shownAt.size())
        throw StepFailure{QStringLiteral("the message box \"%1\" was shown here and no step "
                                         "expected it")
                              .arg(messages().shown()[m_expected].text),
                          m_shownAt[m_expected]};
    // Only the oldest unused answer is reported, with the line of its answer step.
    if (!m_queued.empty())
        throw StepFailure{QStringLiteral("the answer %1 queued here was never used: no message "
                                         "box asked")
                              .arg(nameOf(m_queued.front().answer)),
                          m_queued.front().line};
}

QString MessageLedger::unexpected() const {
    QStringList boxes;
    for (qsizetype i = m_expected; i < m_shownAt.size(); ++i)
        boxes << QStringLiteral("\"%1\" (line %2)")
                     .arg(messages().shown()[i].text, QString::number(m_shownAt[i]));
    return boxes.join(QLatin1String(", "));
}

} // namespace qm::test
