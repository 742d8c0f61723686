#include "setup/SetupCatalog.h"

#include "setup/BackupWindows.h"
#include "setup/ChangeSessionWindow.h"
#include "setup/NewSessionWindow.h"
#include "setup/SchoolInfoWindow.h"
#include "ui/Registrar.h"

namespace qm {

void RegisterSetup(Registrar& registrar) {
    constexpr WindowHolds nothing = WindowHolds::Nothing;
    constexpr WindowHolds database = WindowHolds::DatabaseData;
    // The settings row, of which it never writes the current session.
    registrar.window(
        "sch", WindowKind::WorkStaysMaximised, [] { return new SchoolInfoWindow; }, database);
    registrar.window(
        "FRM_BACK_UP", WindowKind::FixedDialogAtTopLeft, [] { return new BackupWindow; }, nothing);
    registrar.window(
        "FRM_RESTORE", WindowKind::FixedDialogAtTopLeft, [] { return new RestoreWindow; }, nothing);
    registrar.window(
        "frm_sel_path", WindowKind::FixedDialog, [] { return new FolderChooserWindow; }, nothing);
    // The stored sessions; a new session is copied from the one current when it is made.
    registrar.window(
        "NewSes", WindowKind::FixedDialog, [] { return new NewSessionWindow; }, database);
    registrar.window(
        "Change_session", WindowKind::Work, [] { return new ChangeSessionWindow; }, database);
}

} // namespace qm
