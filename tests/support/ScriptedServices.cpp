#include "ScriptedServices.h"

namespace qm::test {

MessageAnswer ScriptedMessages::show(const MessageRequest& request) {
    m_shown.append(request);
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

void ScriptedMessages::clear() {
    m_shown.clear();
    m_answers.clear();
}

QString ScriptedFiles::openFile(const QString&, const QString&, const QString&) {
    return next();
}

QString ScriptedFiles::folder(const QString&, const QString&) {
    return next();
}

QString ScriptedFiles::next() {
    if (m_choices.empty())
        return {};
    QString choice = m_choices.front();
    m_choices.pop_front();
    return choice;
}

ScriptedMessages& messages() {
    static ScriptedMessages instance;
    return instance;
}

ScriptedFiles& files() {
    static ScriptedFiles instance;
    return instance;
}

} // namespace qm::test
