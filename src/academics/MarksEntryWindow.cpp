/*
 * Collects one paper's marks student by student. The exam, class, subject and total are picked
 * once, and each roll number with its obtained marks is passed to a MarksSheet, which checks it
 * and appends it to the read-only grid. A refused mark is reported on the box it concerns, chosen
 * through box. Save Result asks the sheet to store all rows together and closes the window only
 * when that succeeds; until then the typed rows live only in this window.
 */
#include "academics/MarksEntryWindow.h"

#include "academics/AcademicParts.h"
#include "academics/ExamLists.h"
#include "academics/MarksSheet.h"
#include "core/DbError.h"
#include "core/Failures.h"
#include "core/Messages.h"
#include "core/SharedValues.h"
#include "db/Database.h"
#include "ui/CenterFrame.h"
#include "ui/ChildWindow.h"
#include "ui/Colors.h"
#include "ui/DigitsOnly.h"
#include "ui/FormParts.h"
#include "ui/Keys.h"
#include "ui/MainFrame.h"
#include "ui/ReadingOrder.h"
#include "ui/RefusedBox.h"
#include "ui/RollNoWord.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

namespace qm {

MarksEntryWindow::MarksEntryWindow(QWidget* parent) : QWidget(parent) {
    academic::setUp(this, QStringLiteral("MarksEntry"), QStringLiteral("Marks Entry Form"),
                    QSize(12600, 8400), colors::kWhite);
    m_frame = academic::frame(this, QStringLiteral("Examination/Test Marks Entry"), 120, 120, 12360,
                              7920, colors::kFrameLightBlue);
    m_frame->setObjectName(QStringLiteral("Frame1"));

    QGroupBox* picks =
        academic::frame(m_frame, QString(), 240, 360, 5880, 2280, colors::kFrameLightBlue);
    m_exam = academic::captionedList(picks, QStringLiteral("Combo1"), QStringLiteral("Exam Code:"),
                                     240, false);
    m_class = academic::captionedList(picks, QStringLiteral("Combo2"),
                                      QStringLiteral("Level/Form:"), 720, false);
    m_subject = academic::captionedList(picks, QStringLiteral("Combo3"), QStringLiteral("Subject:"),
                                        1200, false);
    m_total = academic::captionedList(picks, QStringLiteral("Combo4"),
                                      QStringLiteral("Total Marks:"), 1680, true);
    // Opens the NewExam window through the main frame, when there is one.
    QPushButton* addExam = academic::button(picks, QStringLiteral("Add"), 4860, 210, 900, 390);
    addExam->setObjectName(QStringLiteral("AddExam"));
    QPushButton* addClass = academic::button(picks, QStringLiteral("Add"), 4860, 690, 900, 390);
    addClass->setObjectName(QStringLiteral("AddClass"));
    QPushButton* addSubject = academic::button(picks, QStringLiteral("Add"), 4860, 1170, 900, 390);
    addSubject->setObjectName(QStringLiteral("AddSubject"));

    QGroupBox* entry =
        academic::frame(m_frame, QString(), 240, 2760, 11880, 4320, colors::kFrameLightBlue);
    m_vno = parts::textBox(entry, QStringLiteral("Text1"), font());
    m_vnoLabel = academic::captioned(entry, m_vno, QStringLiteral("Vendle No:"), 240);
    m_obtained = parts::textBox(entry, QStringLiteral("Text2"), font());
    academic::captioned(entry, m_obtained, QStringLiteral("Obtained Marks:"), 720);
    QPushButton* add = academic::button(entry, QStringLiteral("Add"), 3405, 1200);
    // The sheet is a child of the window, so the typed rows go when the window does.
    m_sheet = new MarksSheet(this);
    m_grid = new QTableView(entry);
    m_grid->setObjectName(QStringLiteral("DataGrid1"));
    m_grid->setModel(m_sheet);
    // The grid only shows the sheet; rows enter it through AddMark alone.
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ShowsOnly(m_grid);
    parts::placeAt(m_grid, 4980, 240, 6660, 3960);
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);

    QPushButton* save = academic::button(m_frame, QStringLiteral("Save Result"), 8280, 7260, 1800);
    QPushButton* cancel = academic::button(m_frame, QStringLiteral("Cancel"), 10200, 7260, 1800);

    academic::setEntries(m_exam, academic::SessionExams());
    academic::setEntries(m_subject, academic::Subjects());
    academic::setEntries(m_class, academic::Classes());
    m_total->addItems({QStringLiteral("25"), QStringLiteral("50"), QStringLiteral("75"),
                       QStringLiteral("100"), QStringLiteral("150"), QStringLiteral("200")});
    // The total starts at 25 and can be typed as well as picked, since its line edit is used
    // below.
    m_total->setEditText(QStringLiteral("25"));
    m_vnoLabel->setText(StoredRollNoLabel());
    DigitsOnly(m_vno);
    DigitsOnly(m_total->lineEdit());
    DigitsOnly(m_obtained);

    EnterMovesFocus(m_vno, m_obtained, true);
    EnterRuns(
        m_obtained, [this] { AddMark(); }, true);
    connect(addExam, &QPushButton::clicked, this, [] {
        if (MainFrame* main = MainFrame::current())
            main->openWindow(QStringLiteral("NewExam"));
    });
    connect(add, &QPushButton::clicked, this, &MarksEntryWindow::AddMark);
    connect(save, &QPushButton::clicked, this, &MarksEntryWindow::SaveResult);
    connect(cancel, &QPushButton::clicked, this, [this] { closeWindow(this); });
}

// The frame is centred when the window is shown and again on every resize.
void MarksEntryWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    CenterFrame(this, m_frame, true);
}

void MarksEntryWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    CenterFrame(this, m_frame, false);
}

QWidget* MarksEntryWindow::box(MarkBox which) const {
    switch (which) {
    case MarkBox::Exam:
        return m_exam;
    case MarkBox::Level:
        return m_class;
    case MarkBox::Subject:
        return m_subject;
    case MarkBox::RollNo:
        return m_vno;
    case MarkBox::Obtained:
        return m_obtained;
    case MarkBox::Total:
        // Total leaves the switch and falls to the return below, so every value, including one
        // outside the enum, yields a widget.
        break;
    }
    return m_total;
}

void MarksEntryWindow::AddMark() {
    const MarkInput input{m_exam->currentText(), m_class->currentText(), m_subject->currentText(),
                          m_vno->text(),         m_obtained->text(),     m_total->currentText()};
    std::optional<MarkRefusal> refusal;
    // A DbError means a lookup failed; the failure is shown and nothing is added or cleared.
    try {
        refusal = m_sheet->add(DbConnection(), input);
    } catch (const DbError& error) {
        ShowFailure(QStringLiteral("The mark was not added."), error);
        return;
    }
    if (refusal) {
        // The boxes keep their text so that the refused value can be corrected in place.
        RefuseBox(box(refusal->box), refusal->text);
        return;
    }
    // After a mark is added, the grid shows its new last row and only the student's two boxes are
    // cleared; exam, class, subject and total stay set for the next student of the same paper.
    m_grid->scrollToBottom();
    m_vno->clear();
    m_obtained->clear();
    m_vno->setFocus(Qt::OtherFocusReason);
}

void MarksEntryWindow::SaveResult() {
    // An empty sheet is reported instead of opening a transaction.
    if (m_sheet->rows().isEmpty()) {
        Messages::show(QStringLiteral("Nothing to Save"));
        return;
    }
    try {
        // A refusal means one row was already stored; nothing is written and the rows stay in the
        // sheet for the user.
        if (const std::optional<QString> refusal = m_sheet->save(DbConnection())) {
            Messages::show(*refusal);
            return;
        }
    } catch (const DbError& error) {
        ShowFailure(QStringLiteral("The marks were not saved."), error);
        return;
    }
    // The window closes only after every row is stored, and the sheet goes with it.
    closeWindow(this);
}

} // namespace qm
