#include "app/WindowCatalog.h"

#include "app/AboutWindow.h"
#include "app/AgreementWindow.h"
#include "app/ChangePasswordWindow.h"
#include "app/NewUserWindow.h"
#include "app/UpdateWindow.h"
#include "reports/ReportOptionsWindow.h"
#include "setup/BackupWindows.h"
#include "setup/ChangeSessionWindow.h"
#include "setup/NewSessionWindow.h"
#include "setup/SchoolInfoWindow.h"
#include "ui/WindowRegistry.h"

namespace qm {

void RegisterWindows(WindowRegistry& registry) {
    // Each window adds one line here: registry.add("name", kind, factory).
    registry.add("NewUser", WindowKind::FixedDialog, [] { return new NewUserWindow; });
    registry.add("ModPass", WindowKind::FixedDialog, [] { return new ChangePasswordWindow; });
    registry.add("frmAbout", WindowKind::FixedDialog, [] { return new AboutWindow; });
    registry.add("frmAgree", WindowKind::FixedDialog, [] { return new AgreementWindow; });
    registry.add("Update", WindowKind::FixedDialog, [] { return new UpdateWindow; });
    registry.add("SelRpt", WindowKind::Work, [] { return new ReportOptionsWindow; });
    registry.add("sch", WindowKind::WorkStaysMaximised, [] { return new SchoolInfoWindow; });
    registry.add("FRM_BACK_UP", WindowKind::FixedDialog, [] { return new BackupWindow; });
    registry.add("FRM_RESTORE", WindowKind::FixedDialog, [] { return new RestoreWindow; });
    registry.add("frm_sel_path", WindowKind::FixedDialog, [] { return new FolderChooserWindow; });
    registry.add("NewSes", WindowKind::FixedDialog, [] { return new NewSessionWindow; });
    registry.add("Change_session", WindowKind::Work, [] { return new ChangeSessionWindow; });
}

} // namespace qm
