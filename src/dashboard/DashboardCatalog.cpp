#include "dashboard/DashboardCatalog.h"

#include "dashboard/DashboardWindow.h"
#include "ui/Registrar.h"

namespace qm {

void RegisterDashboard(Registrar& registrar) {
    // It sums the current session's table and reloads when that is replaced.
    registrar.window(
        "info", WindowKind::Backdrop, [] { return new DashboardWindow; }, WindowHolds::SessionData);
}

} // namespace qm
