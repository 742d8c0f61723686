#include "setup/SetupCatalog.h"

#include "setup/BackupWindows.h"
#include "setup/ChangeSessionWindow.h"
#include "setup/NewSessionWindow.h"
#include "setup/SchoolInfoWindow.h"
#include "ui/Registrar.h"

namespace qm {

void RegisterSetup(Registrar& registrar) {
    registrar.window("sch", WindowKind::WorkStaysMaximised, [] { return new SchoolInfoWindow; });
    registrar.window("FRM_BACK_UP", WindowKind::FixedDialog, [] { return new BackupWindow; });
    registrar.window("FRM_RESTORE", WindowKind::FixedDialog, [] { return new RestoreWindow; });
    registrar.window("frm_sel_path", WindowKind::FixedDialog,
                     [] { return new FolderChooserWindow; });
    registrar.window("NewSes", WindowKind::FixedDialog, [] { return new NewSessionWindow; });
    registrar.window("Change_session", WindowKind::Work, [] { return new ChangeSessionWindow; });
}

} // namespace qm
