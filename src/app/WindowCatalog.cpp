#include "app/WindowCatalog.h"

#include "app/AboutWindow.h"
#include "app/AgreementWindow.h"
#include "app/ChangePasswordWindow.h"
#include "app/NewUserWindow.h"
#include "app/UpdateWindow.h"
#include "reports/ReportOptionsWindow.h"
#include "setup/SetupCatalog.h"
#include "ui/WindowRegistry.h"

#include <array>

namespace qm {

std::span<const SubsystemRegistration> Subsystems() {
    static constexpr std::array<SubsystemRegistration, 1> subsystems{
        RegisterSetup,
    };
    return subsystems;
}

void RegisterWindows(WindowRegistry& registry) {
    // The shell's own windows.
    registry.add("NewUser", WindowKind::FixedDialog, [] { return new NewUserWindow; });
    registry.add("ModPass", WindowKind::FixedDialog, [] { return new ChangePasswordWindow; });
    registry.add("frmAbout", WindowKind::FixedDialog, [] { return new AboutWindow; });
    registry.add("frmAgree", WindowKind::FixedDialog, [] { return new AgreementWindow; });
    registry.add("Update", WindowKind::FixedDialog, [] { return new UpdateWindow; });
    registry.add("SelRpt", WindowKind::Work, [] { return new ReportOptionsWindow; });

    Registrar registrar(&registry, nullptr);
    for (SubsystemRegistration subsystem : Subsystems())
        subsystem(registrar);
}

} // namespace qm
