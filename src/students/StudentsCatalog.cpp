/*
 * Gives the registrar each student window's name, its window kind and a lambda that builds a new
 * form when called. The search and the camera entries also say what data the window holds.
 */
#include "students/StudentsCatalog.h"

#include "students/AdmissionWindow.h"
#include "students/CertificateWindow.h"
#include "students/DropStudentWindow.h"
#include "students/IdCardWindows.h"
#include "students/ImageCaptureWindow.h"
#include "students/SearchWindow.h"
#include "students/StudentRecordWindow.h"
#include "ui/Registrar.h"

namespace qm {

void RegisterStudents(Registrar& registrar) {
    registrar.window("newstud", WindowKind::Work, [] { return new AdmissionWindow; });
    registrar.window("Modstud", WindowKind::Work, [] { return new StudentRecordWindow; });
    registrar.window("frmDropStud", WindowKind::WorkStaysMaximised,
                     [] { return new DropStudentWindow; });
    // The search reads every student ever admitted, not a session's.
    registrar.window(
        "Search", WindowKind::Work, [] { return new SearchWindow; }, WindowHolds::DatabaseData);
    // The five certificate windows share one class. Each is registered under the name its design
    // gives, and its lambda captures the kind by value, so each name builds its own kind of
    // certificate.
    for (CertificateKind kind :
         {CertificateKind::Academic, CertificateKind::General, CertificateKind::Sports,
          CertificateKind::Birth, CertificateKind::Character})
        registrar.window(QString::fromLatin1(DesignOf(kind).name), WindowKind::Work,
                         [kind] { return new CertificateWindow(kind); });
    // Both ID card windows are fixed dialogs rather than work windows.
    registrar.window("ID_Class", WindowKind::FixedDialog, [] { return new ClassIdCardWindow; });
    registrar.window("ID_Stud", WindowKind::FixedDialog, [] { return new StudentIdCardWindow; });
    // The camera holds no data: a session change leaves it open.
    registrar.window(
        "frmImageCapture", WindowKind::WorkStaysMaximised, [] { return new ImageCaptureWindow; },
        WindowHolds::Nothing);
}

} // namespace qm
