#pragma once

#include <QString>

namespace qm {

// The plain message box every window uses.  Windows never call QMessageBox
// themselves: they go through Messages, so tests can answer each box.
enum class MessageIcon { None, Information, Warning, Critical, Question };
enum class MessageButtons { Ok, YesNo };
enum class MessageAnswer { Ok, Yes, No };

struct MessageRequest {
    QString text;
    QString title;
    MessageIcon icon = MessageIcon::None;
    MessageButtons buttons = MessageButtons::Ok;
    bool systemModal = false;
};

// Shows a message and returns the answer.  The program installs a sink that
// shows a real box; tests install one that records and answers.
class MessageSink {
public:
    virtual ~MessageSink() = default;
    virtual MessageAnswer show(const MessageRequest& request) = 0;
};

class Messages {
public:
    static constexpr const char* kAppTitle = "Quillmere";

    // Plain box: OK button, no icon, the application's title.
    static void show(const QString& text);
    static MessageAnswer show(const MessageRequest& request);
    // A failure: OK button, critical icon, the application's title.
    static void showError(const QString& text);

    // Installs the sink; returns the previous one.  Null restores the fallback,
    // which writes the message to standard error and answers OK.
    static MessageSink* setSink(MessageSink* sink);
    static MessageSink* sink();
};

} // namespace qm
