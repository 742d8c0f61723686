/*
 * Defines six report windows for academic results. Each one lays out a single frame through
 * selectionFrame and viewButton, and fills its lists in reloadData. Clicking the button either
 * rebuilds a scratch table through rebuild and then prints, or prints straight away with a
 * selection formula. A session filter is added only when keepToSession finds that the chosen code,
 * or a code in acdresult, also belongs to another session. The class result prints on the window's
 * own m_cr1; the others print on the main frame's cr1, directly or through
 * academic::PrintOnMainCr1.
 */
#include "academics/ResultWindows.h"

#include "academics/AcademicParts.h"
#include "academics/ClassResult.h"
#include "academics/ExamLists.h"
#include "academics/ResultFeeds.h"
#include "core/DbError.h"
#include "core/Failures.h"
#include "core/LenientNumber.h"
#include "core/ProgramFolder.h"
#include "core/SharedValues.h"
#include "db/Database.h"
#include "reports/MainReportControls.h"
#include "ui/ChildWindow.h"
#include "ui/Colors.h"
#include "ui/FormParts.h"
#include "ui/MainFrame.h"
#include "ui/StudentPicker.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <cmath>
#include <functional>
#include <stdexcept>

namespace qm {

namespace {

// The frame width in the layout units that placeAt takes; twipsToPixels converts it for the window
// size.
constexpr int kFrameWidth = 5040;

// The window's one frame under its heading label, sized for `rows` fields.
QGroupBox* selectionFrame(QWidget* form, const QString& heading, int rows) {
    // Allows 600 for the heading, 480 per field row and 720 for the button. Example: 2 rows gives
    // 600 + 960 + 720 = 2280, and the form is resized to 5280 by 2520 before conversion.
    const int height = 600 + rows * 480 + 720;
    form->resize(twipsToPixels(QSize(kFrameWidth + 240, height + 240)));
    QGroupBox* frame =
        academic::frame(form, QString(), 120, 120, kFrameWidth, height, colors::kFrameLightBlue);
    frame->setObjectName(QStringLiteral("Frame1"));
    QLabel* label = parts::label(frame, heading, form->font());
    parts::placeAt(label, 240, 120, kFrameWidth - 480, 300);
    return frame;
}

QPushButton* viewButton(QGroupBox* frame, const QString& caption, int rows) {
    // The button ends 240 short of the frame's right edge (kFrameWidth - 2160 + 1920). Its top
    // sits 60 below the last field row; for 2 rows that is 600 + 960 + 60 = 1620.
    return academic::button(frame, caption, kFrameWidth - 2160, 600 + rows * 480 + 60, 1920);
}

// A report joins `exam` by code alone; only when the session's code is also
// another session's does it need holding to the session.
bool keepToSession(const std::function<bool(Connection&)>& shared) {
    // A lookup failure is logged and answered with false, so the report still prints, just without
    // a session filter.
    try {
        return shared(DbConnection());
    } catch (const DbError& error) {
        LogFailure(QStringLiteral("The examination could not be looked up."), error);
        return false;
    }
}

bool codeElsewhere(const QString& code) {
    return keepToSession([&](Connection& db) {
        // The code is trimmed and checked against the current session from Shared().
        return ExamCodeAlsoElsewhere(db, code.trimmed(), Shared().CurrentSession);
    });
}

// The year result's selection: none unless a code of its rows is shared.
QString yearSelection(const QString& session) {
    // Must run after the acdresult rebuild so that it inspects the fresh rows.
    return keepToSession([&](Connection& db) { return YearResultCodesElsewhere(db, session); })
               ? SessionExamSelection(session)
               : QString();
}

// Runs a rebuild of scratch rows; a failure is shown and false returned.
template <class Work> bool rebuild(const QString& what, Work work) {
    // Returns true only when the work finishes. A DbError is shown under `what`, and any other
    // std::exception is shown as a conversion failure. Every caller returns without printing when
    // this is false.
    try {
        work(DbConnection());
        return true;
    } catch (const DbError& error) {
        ShowFailure(what, error);
    } catch (const std::exception&) {
        // A stored mark too large to add up exactly.
        ShowFailure(what, DbError(DbError::ConversionFailed,
                                  QStringLiteral("A stored mark is too large to add up.")));
    }
    return false;
}

} // namespace

ClassResultWindow::ClassResultWindow(QWidget* parent) : QWidget(parent) {
    academic::setUp(this, QStringLiteral("cls_result"), QStringLiteral("Select Class/Level"),
                    QSize(5280, 2760), colors::kWhite);
    QGroupBox* frame =
        selectionFrame(this, QStringLiteral("Please Select a Class/Level to view:"), 2);
    m_class = academic::captionedList(frame, QStringLiteral("Combo1"),
                                      QStringLiteral("Class/Level:"), 600, false);
    m_exam = academic::captionedList(frame, QStringLiteral("Combo2"),
                                     QStringLiteral("Examination/Test:"), 1080, false);
    QPushButton* view = viewButton(frame, QStringLiteral("View Result"), 2);
    connect(view, &QPushButton::clicked, this, &ClassResultWindow::ClassResult);
    reloadData();
}

void ClassResultWindow::reloadData() {
    academic::setEntries(m_class, academic::Classes());
    academic::setEntries(m_exam, academic::SessionExams());
}

void ClassResultWindow::ClassResult() {
    // Nothing happens unless both lists have a selection.
    if (m_class->currentIndex() < 0 || m_exam->currentIndex() < 0)
        return;
    const QString level = m_class->currentText();
    const QString code = m_exam->currentText();
    // BuildClassResult takes the current session from Shared() at the moment of the click.
    if (!rebuild(QStringLiteral("The class result could not be worked out."), [&](Connection& db) {
            BuildClassResult(db, level, code, Shared().CurrentSession);
        }))
        return;
    // The window's own control is reconfigured in full on every click. An empty record selection
    // and caption clear whatever a previous run set.
    m_cr1.setBooleanOption(true);
    m_cr1.setDataFile(0, ProgramFolder::database());
    m_cr1.setLogonUser(QStringLiteral("Admin"));
    m_cr1.setLogonPassword(QString());
    m_cr1.setRecordSelection(QString());
    m_cr1.setWindowCaption(QString());
    m_cr1.setReportFile(ProgramFolder::file(QStringLiteral("classResult.rpt")));
    m_cr1.setReportHeading(QStringLiteral("Result for ") + level);
    // The preview is zoomed only after a successful run.
    if (m_cr1.run())
        m_cr1.zoomPreview(89);
}

SubjectResultWindow::SubjectResultWindow(QWidget* parent) : QWidget(parent) {
    academic::setUp(this, QStringLiteral("Subj_result"), QStringLiteral("View Subject-Wise Result"),
                    QSize(5280, 3240), colors::kWhite);
    QGroupBox* frame =
        selectionFrame(this, QStringLiteral("Please Select a Class/Level to view:"), 3);
    m_class = academic::captionedList(frame, QStringLiteral("Combo1"),
                                      QStringLiteral("Class/Level:"), 600, true);
    m_exam = academic::captionedList(frame, QStringLiteral("Combo2"),
                                     QStringLiteral("Examination/Test:"), 1080, true);
    m_subject = academic::captionedList(frame, QStringLiteral("Combo3"), QStringLiteral("Subject:"),
                                        1560, true);
    QPushButton* view = viewButton(frame, QStringLiteral("View Result"), 3);
    connect(view, &QPushButton::clicked, this, &SubjectResultWindow::ViewResult);
    reloadData();
}

void SubjectResultWindow::reloadData() {
    academic::setEntries(m_class, academic::Classes());
    academic::setEntries(m_exam, academic::SessionExams());
    academic::setEntries(m_subject, academic::Subjects());
}

void SubjectResultWindow::ViewResult() {
    const QString level = m_class->currentText();
    const QString code = m_exam->currentText();
    const QString subject = m_subject->currentText();
    // Any empty list text, including an unselected list, makes the click do nothing.
    if (level.isEmpty() || code.isEmpty() || subject.isEmpty())
        return;
    if (!rebuild(QStringLiteral("The subject-wise result could not be worked out."),
                 [&](Connection& db) { FillSubjectMarks(db, level, code, subject); }))
        return;
    MainFrame* main = MainFrame::current();
    // Without a main frame, TmpMarks stays filled but nothing prints.
    if (!main)
        return;
    ReportControl& cr1 = main->reports().cr1;
    cr1.setBooleanOption(true);
    cr1.setReportFile(ProgramFolder::file(QStringLiteral("subjResult.rpt")));
    cr1.setDataFile(0, ProgramFolder::database());
    cr1.setLogonUser(QStringLiteral("Admin"));
    cr1.setLogonPassword(QString());
    // A session filter is added only when the code also names another session's examination.
    cr1.setRecordSelection(codeElsewhere(code) ? SessionExamSelection(Shared().CurrentSession)
                                               : QString());
    cr1.setReportHeading(QString());
    cr1.setWindowCaption(QString());
    // Values left from an earlier report on the shared control are cleared before it runs.
    cr1.clearValues();
    cr1.zoomPreview(89);
    // The window closes only when the report ran.
    if (cr1.run())
        closeWindow(this);
}

StudentResultWindow::StudentResultWindow(QWidget* parent) : QWidget(parent) {
    academic::setUp(this, QStringLiteral("Stud_reslt"), QStringLiteral("View/Print Student Result"),
                    QSize(5280, 2760), colors::kWhite);
    QGroupBox* frame = selectionFrame(this, QStringLiteral("Please Select a Student and Exam:"), 2);
    m_student = new StudentPicker(frame);
    m_student->setObjectName(QStringLiteral("Combo1"));
    m_label = academic::captioned(frame, m_student, Shared().RollNoLabel, 600);
    m_exam = academic::captionedList(frame, QStringLiteral("Combo2"),
                                     QStringLiteral("Examination/Test:"), 1080, true);
    QPushButton* view = viewButton(frame, QStringLiteral("View Result"), 2);
    connect(view, &QPushButton::clicked, this, &StudentResultWindow::ViewResult);
    reloadData();
}

void StudentResultWindow::reloadData() {
    m_student->fill(StudentList::Session);
    academic::setEntries(m_exam, academic::SessionExams());
    m_label->setText(Shared().RollNoLabel);
}

void StudentResultWindow::ViewResult() {
    const QString student = m_student->currentText();
    const QString code = m_exam->currentText();
    if (student.isEmpty() || code.isEmpty())
        return;
    // A result of 0 means no student number could be read from the text, so nothing prints.
    const int vno = StudentNumberFromText(student);
    if (vno == 0)
        return;
    const QString session = Shared().CurrentSession;
    // The selection always names the student and the code. The session clause is added only when
    // the code is shared across sessions.
    if (academic::PrintOnMainCr1(QStringLiteral("stud_Result.rpt"),
                                 StudentResultSelection(vno, code, codeElsewhere(code), session),
                                 QString()))
        closeWindow(this);
}

ClassYearWindow::ClassYearWindow(QWidget* parent) : QWidget(parent) {
    academic::setUp(this, QStringLiteral("cls_result_Year"),
                    QStringLiteral("View Result for Current Session"), QSize(5280, 2280),
                    colors::kWhite);
    QGroupBox* frame =
        selectionFrame(this, QStringLiteral("Please Select a Class/Level to view:"), 1);
    m_class = academic::captionedList(frame, QStringLiteral("Combo1"),
                                      QStringLiteral("Class/Level:"), 600, true);
    QPushButton* view = viewButton(frame, QStringLiteral("View Result"), 1);
    connect(view, &QPushButton::clicked, this, &ClassYearWindow::ViewResult);
    reloadData();
}

void ClassYearWindow::reloadData() {
    academic::setEntries(m_class, academic::Classes());
}

void ClassYearWindow::ViewResult() {
    const QString level = m_class->currentText();
    const QString session = Shared().CurrentSession;
    // The rebuild uses the class text as it stands; there is no emptiness check here.
    if (!rebuild(QStringLiteral("The academic year result could not be worked out."),
                 [&](Connection& db) { FillClassYear(db, level, session); }))
        return;
    // The selection is worked out only after the rebuild, so it reflects the rows just written.
    academic::PrintOnMainCr1(QStringLiteral("Stud_Result_Aca.rpt"), yearSelection(session),
                             QString());
}

StudentYearWindow::StudentYearWindow(QWidget* parent) : QWidget(parent) {
    academic::setUp(this, QStringLiteral("Stud_result_Year"),
                    QStringLiteral("Indivisual Student Academic Year Result"), QSize(5280, 2280),
                    colors::kWhite);
    QGroupBox* frame = selectionFrame(this, QStringLiteral("Please Select a Student to view:"), 1);
    m_student = new StudentPicker(frame);
    m_student->setObjectName(QStringLiteral("Combo1"));
    m_label = academic::captioned(frame, m_student, Shared().RollNoLabel, 600);
    QPushButton* view = viewButton(frame, QStringLiteral("View Result"), 1);
    connect(view, &QPushButton::clicked, this, &StudentYearWindow::ViewResult);
    reloadData();
}

void StudentYearWindow::reloadData() {
    m_label->setText(Shared().RollNoLabel);
    m_student->fill(StudentList::Session);
}

void StudentYearWindow::ViewResult() {
    // Read as amounts are: the number the text starts with, else 0.
    const double number = ReadLenientNumber(m_student->currentText());
    // The number is rounded to the nearest whole. A non-finite value, or one of magnitude 1e15 or
    // more, becomes 0. Example: 12.6 gives 13.
    const qint64 vno = std::isfinite(number) && std::fabs(number) < 1e15 ? std::llround(number) : 0;
    const QString session = Shared().CurrentSession;
    if (!rebuild(QStringLiteral("The academic year result could not be worked out."),
                 [&](Connection& db) { FillStudentYear(db, vno, session); }))
        return;
    academic::PrintOnMainCr1(QStringLiteral("Stud_Result_Aca.rpt"), yearSelection(session),
                             QString());
}

ClassListWindow::ClassListWindow(QWidget* parent) : QWidget(parent) {
    academic::setUp(this, QStringLiteral("viewClassrpt"),
                    QStringLiteral("View Class/Level -Wise Report"), QSize(5280, 2280),
                    colors::kWhite);
    QGroupBox* frame =
        selectionFrame(this, QStringLiteral("Please Select a Class/Level to view:"), 1);
    m_class = academic::captionedList(frame, QStringLiteral("Combo1"),
                                      QStringLiteral("Class/Level:"), 600, false);
    QPushButton* view = viewButton(frame, QStringLiteral("View Report"), 1);
    connect(view, &QPushButton::clicked, this, &ClassListWindow::ViewReport);
    reloadData();
}

void ClassListWindow::reloadData() {
    academic::setEntries(m_class, academic::Classes());
}

void ClassListWindow::ViewReport() {
    const QString level = m_class->currentText();
    // The report is skipped when no class is chosen.
    if (level.isEmpty())
        return;
    // Unlike the other windows, the class text is also passed as the third argument.
    if (academic::PrintOnMainCr1(QStringLiteral("F1.rpt"), ClassListSelection(level), level))
        closeWindow(this);
}

} // namespace qm
