#pragma once

#include "core/Messages.h"

namespace qm {

// Shows each message in a real QMessageBox over the active window.
class QtMessageSink final : public MessageSink {
public:
    MessageAnswer show(const MessageRequest& request) override;
};

} // namespace qm
