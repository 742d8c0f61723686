/*
 * Runs main commands through handlers registered with set(); run() calls the one for a command's
 * main part, or shows the not-available message when none is set.
 */
#include "core/MainCommands.h"

#include "core/Messages.h"

namespace qm {

QString NotAvailableText() {
    return QStringLiteral("This feature is not available in this version.");
}

void ShowNotAvailable() {
    Messages::show(NotAvailableText());
}

void MainCommands::set(MainCommand command, Handler handler) {
    m_handlers.insert(command, std::move(handler));
}

void MainCommands::run(MainFrame& window, const Command& command) const {
    const auto handler = m_handlers.constFind(command.main);
    // An empty handler counts as none, so setting one turns the command off.
    if (handler == m_handlers.constEnd() || !*handler) {
        ShowNotAvailable();
        return;
    }
    (*handler)(window, command);
}

} // namespace qm
