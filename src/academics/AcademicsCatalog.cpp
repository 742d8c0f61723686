/*
 * Records the academic windows with the registrar. Each entry gives a window name, a window kind,
 * a lambda that builds a new window each time it is called, and whether the window holds
 * database-wide or session data.
 */
#include "academics/AcademicsCatalog.h"

#include "academics/MarksCorrectionWindow.h"
#include "academics/MarksEntryWindow.h"
#include "academics/ResultWindows.h"
#include "academics/VocabularyWindows.h"
#include "ui/Registrar.h"

namespace qm {

void RegisterAcademics(Registrar& registrar) {
    // Classes and subjects belong to the database; examinations and the
    // students listed belong to the current session.
    constexpr WindowHolds database = WindowHolds::DatabaseData;
    constexpr WindowHolds session = WindowHolds::SessionData;
    registrar.window(
        "NewClass", WindowKind::FixedDialog, [] { return new NewClassWindow; }, database);
    registrar.window(
        "NewSubj", WindowKind::FixedDialog, [] { return new NewSubjectWindow; }, database);
    registrar.window(
        "NewExam", WindowKind::FixedDialog, [] { return new NewExamWindow; }, session);
    // Marks entry is the only window here that is registered to stay maximised.
    registrar.window(
        "MarksEntry", WindowKind::WorkStaysMaximised, [] { return new MarksEntryWindow; }, session);
    // Marks correction is the only plain work window; every other window here is a fixed dialog.
    registrar.window(
        "ModExam", WindowKind::Work, [] { return new MarksCorrectionWindow; }, session);
    registrar.window(
        "cls_result", WindowKind::FixedDialog, [] { return new ClassResultWindow; }, session);
    registrar.window(
        "Subj_result", WindowKind::FixedDialog, [] { return new SubjectResultWindow; }, session);
    registrar.window(
        "Stud_reslt", WindowKind::FixedDialog, [] { return new StudentResultWindow; }, session);
    registrar.window(
        "cls_result_Year", WindowKind::FixedDialog, [] { return new ClassYearWindow; }, session);
    registrar.window(
        "Stud_result_Year", WindowKind::FixedDialog, [] { return new StudentYearWindow; }, session);
    // The class list is registered as database data, unlike the result windows before it.
    registrar.window(
        "viewClassrpt", WindowKind::FixedDialog, [] { return new ClassListWindow; }, database);
}

} // namespace qm
