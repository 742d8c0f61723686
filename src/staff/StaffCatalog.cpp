/*
 * Registers each staff, transport, certificate, task and stock window with the registrar under its
 * object name. Each entry is paired with its window kind and a lambda that builds a fresh instance
 * whenever the registrar calls it. The two certificate entries share one class and are told apart
 * only by the serving flag passed to the constructor. Every window except the task and stock ones
 * is marked as holding database data.
 */
#include "staff/StaffCatalog.h"

#include "staff/CertificateWindows.h"
#include "staff/StaffWindows.h"
#include "staff/TaskWindows.h"
#include "staff/TeacherWindows.h"
#include "staff/TransportWindows.h"
#include "ui/Registrar.h"

namespace qm {

void RegisterStaff(Registrar& registrar) {
    // Staff, drivers and routes belong to the database, not to a session.
    constexpr WindowHolds database = WindowHolds::DatabaseData;
    // The three task and stock windows are registered as holding nothing, unlike the staff and
    // transport windows above.
    constexpr WindowHolds nothing = WindowHolds::Nothing;
    registrar.window(
        "teach", WindowKind::Work, [] { return new NewTeacherWindow; }, database);
    registrar.window(
        "ModTeach", WindowKind::WorkStaysMaximised, [] { return new TeacherRecordWindow; },
        database);
    registrar.window(
        "NewStaff", WindowKind::Work, [] { return new NewStaffWindow; }, database);
    registrar.window(
        "ModStaff", WindowKind::WorkStaysMaximised, [] { return new StaffRecordWindow; }, database);
    registrar.window(
        "NewDriver", WindowKind::FixedDialog, [] { return new NewDriverWindow; }, database);
    registrar.window(
        "ModDriver", WindowKind::FixedDialog, [] { return new ModifyDriverWindow; }, database);
    registrar.window(
        "NewTrans", WindowKind::FixedDialog, [] { return new NewRouteWindow; }, database);
    registrar.window(
        "Mod_Trn_rut", WindowKind::FixedDialog, [] { return new ModifyRouteWindow; }, database);
    registrar.window(
        "Sel_Trn_rpt", WindowKind::FixedDialog, [] { return new RouteReportWindow; }, database);
    // This name matches the object name the constructor sets when serving is false, and
    // teach_cert_exist matches the one it sets for true.
    registrar.window(
        "Teach_cert", WindowKind::FixedDialog, [] { return new TeacherCertificateWindow(false); },
        database);
    registrar.window(
        "teach_cert_exist", WindowKind::FixedDialog,
        [] { return new TeacherCertificateWindow(true); }, database);
    registrar.window(
        "NewTask", WindowKind::Work, [] { return new NewTaskWindow; }, nothing);
    registrar.window(
        "ModTask", WindowKind::WorkStaysMaximised, [] { return new ModifyTaskWindow; }, nothing);
    registrar.window(
        "ModStock", WindowKind::WorkStaysMaximised, [] { return new ModifyStockWindow; }, nothing);
}

} // namespace qm
