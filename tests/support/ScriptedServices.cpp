/*
 * Implements the scripted message and file-chooser sinks that tests install in place of real
 * dialogs. Each request is appended to a record list, then answered from the front of a queue of
 * scripted answers, with a default when the queue is empty. Every message text is also checked for
 * SQL. The two sinks are process-wide objects, reached through messages() and files().
 */
#include "ScriptedServices.h"

#include <QApplication>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

namespace qm::test {

bool holdsSql(const QString& text) {
    // Matching is case-sensitive, so only upper-case keywords count. Without the
    // dot-matches-everything option, SELECT and FROM must lie on the same line.
    static const QRegularExpression sql(QStringLiteral(
        "\\bSELECT\\b.*\\bFROM\\b|\\bINSERT INTO\\b|\\bUPDATE\\s+\\S+\\s+SET\\b|\\bDELETE "
        "FROM\\b|\\b(CREATE|DROP|ALTER) (TABLE|INDEX|VIEW)\\b|\\bPRAGMA\\b|\\bBEGIN IMMEDIATE\\b"));
    return sql.match(text).hasMatch();
}

MessageAnswer ScriptedMessages::show(const MessageRequest& request) {
    // Whatever the test, no message may put a statement on the screen.
    EXPECT_FALSE(holdsSql(request.text)) << "a message shows SQL: " << request.text.toStdString();
    m_shown.append(request);
    if (m_takesFocus) {
        // QPointer becomes null if that window is destroyed before the timer fires, so the later
        // activateWindow is skipped.
        QPointer<QWidget> behind = QApplication::activeWindow();
        QWidget box(nullptr, Qt::Dialog);
        box.setWindowTitle(request.title);
        box.show();
        box.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&box)) << "the stand-in box took no focus";
        box.hide();
        // A zero-delay timer runs only after control returns to the event loop, so reactivation
        // happens after show has returned.
        QTimer::singleShot(0, qApp, [behind] {
            if (behind)
                behind->activateWindow();
        });
    }
    // Answers are consumed first in, first out, one per message shown.
    if (!m_answers.empty()) {
        MessageAnswer answer = m_answers.front();
        m_answers.pop_front();
        return answer;
    }
    return request.buttons == MessageButtons::YesNo ? MessageAnswer::Yes : MessageAnswer::Ok;
}

QStringList ScriptedMessages::texts() const {
    QStringList out;
    for (const MessageRequest& r : m_shown)
        out << r.text;
    return out;
}

::testing::AssertionResult ScriptedMessages::onlyOneStartingWith(const QString& start) const {
    const QStringList shown = texts();
    if (shown.size() == 1 && shown.first().startsWith(start))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << shown.size() << " messages, expected one beginning \"" << start.toStdString()
           << "\": " << shown.join(u'|').toStdString();
}

void ScriptedMessages::clear() {
    m_shown.clear();
    m_answers.clear();
    // Also turns focus-taking off, so one test's setting does not carry into the next.
    m_takesFocus = false;
}

QString ScriptedFiles::openFile(const QString& caption, const QString& filter,
                                const QString& startFolder) {
    return answer({ChooserRequest::Kind::OpenFile, caption, filter, startFolder, {}});
}

QString ScriptedFiles::folder(const QString& caption, const QString& startFolder) {
    return answer({ChooserRequest::Kind::Folder, caption, {}, startFolder, {}});
}

QString ScriptedFiles::saveFile(const QString& caption, const QString& filter,
                                const QString& startFolder, const QString& proposedName) {
    return answer({ChooserRequest::Kind::SaveFile, caption, filter, startFolder, proposedName});
}

QString ScriptedFiles::answer(ChooserRequest request) {
    m_asked.append(std::move(request));
    // An empty string is the cancel answer.
    if (m_choices.empty())
        return {};
    QString choice = m_choices.front();
    m_choices.pop_front();
    return choice;
}

ScriptedMessages& messages() {
    // A function-local static is built on first call and kept for the rest of the process.
    static ScriptedMessages instance;
    return instance;
}

ScriptedFiles& files() {
    static ScriptedFiles instance;
    return instance;
}

} // namespace qm::test
