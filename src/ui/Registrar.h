#pragma once

#include "core/MainCommands.h"
#include "ui/WindowRegistry.h"

namespace qm {

// What a subsystem hands the main window: its windows by name and the
// handlers of the main window's commands it supplies.  The shell asks each
// subsystem twice, once for each; the side it is not filling is left out.
class Registrar {
public:
    Registrar(WindowRegistry* windows, MainCommands* commands)
        : m_windows(windows), m_commands(commands) {}

    void window(const QString& name, WindowKind kind, WindowRegistry::Factory factory,
                WindowHolds holds = WindowHolds::SessionData) {
        if (m_windows)
            m_windows->add(name, kind, std::move(factory), holds);
    }
    void command(MainCommand command, MainCommands::Handler handler) {
        if (m_commands)
            m_commands->set(command, std::move(handler));
    }

private:
    WindowRegistry* m_windows;
    MainCommands* m_commands;
};

// Each subsystem folder supplies one of these.
using SubsystemRegistration = void (*)(Registrar&);

} // namespace qm
