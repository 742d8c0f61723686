#pragma once

#include "core/CommandTable.h"

#include <QMap>
#include <functional>

namespace qm {

class MainFrame;

// The text shown for a command or window that this version does not have yet.
QString NotAvailableText();
// Shows NotAvailableText() as a plain message.
void ShowNotAvailable();

// The handlers of the main window's own commands that live with other
// subsystems (reports, dues slips, dues lists), by command.  A command
// without a handler shows NotAvailableText().
class MainCommands {
public:
    using Handler = std::function<void(MainFrame&, const Command&)>;

    void set(MainCommand command, Handler handler);
    bool has(MainCommand command) const { return m_handlers.contains(command); }
    // Runs the command's handler, or shows the not-available message.
    void run(MainFrame& window, const Command& command) const;

private:
    QMap<MainCommand, Handler> m_handlers;
};

} // namespace qm
