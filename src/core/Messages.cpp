#include "core/Messages.h"

#include "core/Log.h"

#include <cstdio>

namespace qm {

namespace {

// Where no window can be shown: the terminal, if there is one, and the log,
// which is there whether or not the program was started from a terminal.
class StderrSink final : public MessageSink {
public:
    MessageAnswer show(const MessageRequest& request) override {
        std::fprintf(stderr, "[%s] %s\n", qPrintable(request.title), qPrintable(request.text));
        Log::write(QStringLiteral("Told where no window could show it: ") + request.text);
        return request.buttons == MessageButtons::YesNo ? MessageAnswer::Yes : MessageAnswer::Ok;
    }
};

StderrSink fallbackSink;
MessageSink* currentSink = nullptr;

} // namespace

void Messages::show(const QString& text) {
    show(MessageRequest{text, QString::fromLatin1(kAppTitle)});
}

void Messages::showError(const QString& text) {
    show(MessageRequest{text, QString::fromLatin1(kAppTitle), MessageIcon::Critical});
}

MessageAnswer Messages::show(const MessageRequest& request) {
    return sink()->show(request);
}

MessageSink* Messages::setSink(MessageSink* sink) {
    MessageSink* previous = currentSink;
    currentSink = sink;
    return previous;
}

MessageSink* Messages::sink() {
    return currentSink ? currentSink : &fallbackSink;
}

} // namespace qm
