#pragma once

#include "core/Messages.h"

class QMessageBox;

namespace qm {

// Shows each message in a real QMessageBox over the active window; when no
// window can be painted (KeepPainterThreads), writes it to the standard error.
class QtMessageSink final : public MessageSink {
public:
    MessageAnswer show(const MessageRequest& request) override;
};

// Sets up `box` for the request: title, text, icon, buttons, and a width at
// which the window manager shows the whole title.
void PrepareMessageBox(QMessageBox& box, const MessageRequest& request);

// The least width of a box whose title bar shows `title` whole, with room for
// the title bar's own icon and buttons.
int MessageBoxMinimumWidth(const QString& title);

} // namespace qm
