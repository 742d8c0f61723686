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
    // Each window adds one line here: registry.add("name", kind, factory), and
    // what it holds when that is less than the current session's data.
    constexpr WindowHolds nothing = WindowHolds::Nothing;
    constexpr WindowHolds database = WindowHolds::DatabaseData;
    registry.add(
        "NewUser", WindowKind::FixedDialog, [] { return new NewUserWindow; }, nothing);
    registry.add(
        "ModPass", WindowKind::FixedDialog, [] { return new ChangePasswordWindow; }, nothing);
    registry.add(
        "frmAbout", WindowKind::FixedDialog, [] { return new AboutWindow; }, nothing);
    // The agreement's text is read from the database.
    registry.add(
        "frmAgree", WindowKind::FixedDialog, [] { return new AgreementWindow; }, database);
    registry.add(
        "Update", WindowKind::FixedDialog, [] { return new UpdateWindow; }, nothing);
    registry.add(
        "SelRpt", WindowKind::Work, [] { return new ReportOptionsWindow; }, database);
    // The settings row, of which it never writes the current session.
    registry.add(
        "sch", WindowKind::WorkStaysMaximised, [] { return new SchoolInfoWindow; }, database);
    registry.add(
        "FRM_BACK_UP", WindowKind::FixedDialog, [] { return new BackupWindow; }, nothing);
    registry.add(
        "FRM_RESTORE", WindowKind::FixedDialog, [] { return new RestoreWindow; }, nothing);
    registry.add(
        "frm_sel_path", WindowKind::FixedDialog, [] { return new FolderChooserWindow; }, nothing);
    // The stored sessions; a new session is copied from the one current when it is made.
    registry.add(
        "NewSes", WindowKind::FixedDialog, [] { return new NewSessionWindow; }, database);
    registry.add(
        "Change_session", WindowKind::Work, [] { return new ChangeSessionWindow; }, database);
}

} // namespace qm
