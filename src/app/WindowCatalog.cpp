/*
 * Gathers every window the main window can open into one WindowRegistry. RegisterWindows adds the
 * shell's six windows, each with a name, a kind, a factory lambda and what it holds. It then
 * passes one Registrar to each subsystem's registration function in the order of Subsystems().
 */
#include "app/WindowCatalog.h"

#include "academics/AcademicsCatalog.h"
#include "app/AboutWindow.h"
#include "app/AgreementWindow.h"
#include "app/ChangePasswordWindow.h"
#include "app/NewUserWindow.h"
#include "app/UpdateWindow.h"
#include "cashbook/CashbookCatalog.h"
#include "dashboard/DashboardCatalog.h"
#include "dues/DuesCatalog.h"
#include "fees/FeesCatalog.h"
#include "reports/ReportOptionsWindow.h"
#include "setup/SetupCatalog.h"
#include "staff/StaffCatalog.h"
#include "students/StudentsCatalog.h"
#include "ui/WindowRegistry.h"

namespace qm {

std::span<const SubsystemRegistration> Subsystems() {
    // A static constexpr array lives for the whole program, so the span returned below never
    // dangles.
    static constexpr SubsystemRegistration subsystems[] = {
        RegisterSetup, RegisterCashbook,  RegisterDashboard, RegisterDues,
        RegisterStaff, RegisterAcademics, RegisterFees,      RegisterStudents,
    };
    return subsystems;
}

void RegisterWindows(WindowRegistry& registry) {
    // The shell's own windows, and what each holds when that is less than the
    // current session's data.
    constexpr WindowHolds nothing = WindowHolds::Nothing;
    constexpr WindowHolds database = WindowHolds::DatabaseData;
    // Each lambda builds a new parentless window on every call.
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
    // SelRpt is the only shell window of the Work kind; the other five are fixed dialogs.
    registry.add(
        "SelRpt", WindowKind::Work, [] { return new ReportOptionsWindow; }, database);

    // A single registrar serves every subsystem, so all their windows land in the same registry as
    // the shell's.
    Registrar registrar(&registry, nullptr);
    for (SubsystemRegistration subsystem : Subsystems())
        subsystem(registrar);
}

} // namespace qm
