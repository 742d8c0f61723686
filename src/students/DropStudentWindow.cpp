/*
 * Runs the drop-student window: pick a session student, see their details, status and amount due,
 * then take them off the roll, put them back, or print the school-leaving certificate. LoadStudent
 * fills m_loaded and the shown fields and passes the roll flag to showOnRoll, which sets which of
 * the date, Drop!, RE-Admit and Print SLC controls are usable. Drop and Readmit each run their
 * change inside WriteAsOneUnit and update the window only after it succeeds, and every action
 * first checks that a student is loaded.
 */
#include "students/DropStudentWindow.h"

#include "cashbook/Posting.h"
#include "core/Clock.h"
#include "core/DbError.h"
#include "core/Failures.h"
#include "core/LenientNumber.h"
#include "core/Messages.h"
#include "core/SharedValues.h"
#include "db/Database.h"
#include "reports/MainReportControls.h"
#include "students/StudentParts.h"
#include "students/StudentPrints.h"
#include "students/StudentRecordWindow.h"
#include "ui/CenterFrame.h"
#include "ui/ChildWindow.h"
#include "ui/Colors.h"
#include "ui/DayPicker.h"
#include "ui/Fonts.h"
#include "ui/FormParts.h"
#include "ui/MainFrame.h"
#include "ui/RefusedBox.h"
#include "ui/StudentPicker.h"
#include "ui/StyledButton.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <stdexcept>

namespace qm {

DropStudentWindow::DropStudentWindow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmDropStud"));
    setWindowTitle(QStringLiteral("Drop Student"));
    parts::fillBackground(this, Qt::white);
    setFont(designFont(QStringLiteral("Verdana"), 8.25, true));

    m_frame = parts::colouredGroup(
        this, QStringLiteral("Drop Student and Issue School Leaving Certificate"), Qt::white,
        QStringLiteral("Frame1"));
    m_frame->resize(640, 420);
    auto* grid = new QGridLayout(m_frame);

    QGroupBox* select = parts::colouredGroup(m_frame, QStringLiteral("Select Student"),
                                             colors::kFrameLightBlue, QStringLiteral("Frame2"));
    auto* selectGrid = new QGridLayout(select);
    auto* vnoCaption = new QLabel(QStringLiteral("VNO:"), select);
    m_picker = new StudentPicker(PickerLoads{true, false, true, true}, select);
    m_picker->setObjectName(QStringLiteral("Combo3"));
    m_picker->setFont(designFont(QStringLiteral("Verdana"), 12, true));
    vnoCaption->setBuddy(m_picker);
    auto* search = new StyledButton(QStringLiteral("Search"), select);
    selectGrid->addWidget(vnoCaption, 0, 0);
    selectGrid->addWidget(m_picker, 1, 0);
    selectGrid->addWidget(search, 1, 1);
    grid->addWidget(select, 0, 0, 1, 2);

    // row is shared by reference with addShownStudent and gridRow, and the buttons go on the row
    // it holds after the last field.
    int row = 1;
    const auto put = [&](QLabel* caption, QWidget* control) {
        studentparts::gridRow(grid, row, caption, control);
    };
    m_shown = studentparts::addShownStudent(m_frame, grid, row, QStringLiteral("VNO:"));
    m_date = new DayPicker(QStringLiteral("DTPicker1"), m_frame);
    put(new QLabel(QStringLiteral("SLC Issue Date:"), m_frame), m_date);

    const QFont big = designFont(QStringLiteral("Verdana"), 12, true);
    m_status = parts::label(m_frame, QStringLiteral("Status:"), big, Qt::red);
    m_status->setObjectName(QStringLiteral("Label4"));
    put(parts::label(m_frame, QStringLiteral("Current Status:"), big, Qt::red), m_status);
    m_due = parts::label(m_frame, QStringLiteral("0"), big, Qt::red);
    m_due->setObjectName(QStringLiteral("Label3"));
    put(parts::label(m_frame, QStringLiteral("Amount Due:"), big, Qt::red), m_due);

    m_drop = new StyledButton(QStringLiteral("Drop!"), m_frame);
    m_readmit = new StyledButton(QStringLiteral("RE-Admit"), m_frame);
    m_print = new StyledButton(QStringLiteral("Print SLC"), m_frame);
    auto* close = new StyledButton(QStringLiteral("Close"), m_frame);
    auto* buttons = new QHBoxLayout;
    for (StyledButton* button : {m_drop, m_readmit, m_print, close})
        buttons->addWidget(button);
    grid->addLayout(buttons, row, 0, 1, 2);
    // These stay disabled until LoadStudent enables them through showOnRoll.
    m_drop->setEnabled(false);
    m_readmit->setEnabled(false);
    m_print->setEnabled(false);

    connect(m_picker, &StudentPicker::loadRequested, this, [this] { LoadStudent(); });
    connect(search, &QPushButton::clicked, this, &DropStudentWindow::LoadStudent);
    connect(m_drop, &QPushButton::clicked, this, &DropStudentWindow::Drop);
    connect(m_readmit, &QPushButton::clicked, this, &DropStudentWindow::Readmit);
    connect(m_print, &QPushButton::clicked, this, &DropStudentWindow::PrintSlc);
    connect(close, &QPushButton::clicked, this, [this] { closeWindow(this); });

    m_date->setDate(Clock::today());
    reloadData();
}

void DropStudentWindow::reloadData() {
    // The loaded number is saved before clear() and looked up again after the refill.
    const std::optional<qint64> shown = m_loaded;
    m_picker->fill(StudentList::Session);
    // The word as loaded with the settings; only the admission and record
    // windows read it afresh.
    m_shown.numberCaption->setText(Shared().RollNoLabel);
    clear();
    if (shown) {
        m_picker->setEditText(QString::number(*shown));
        LoadStudent();
    }
}

// Recentres the frame each time the window is shown or resized.
void DropStudentWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    CenterFrame(this, m_frame, false);
}

void DropStudentWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    CenterFrame(this, m_frame, false);
}

void DropStudentWindow::clear() {
    m_loaded.reset();
    m_shown.clear();
    m_status->setText(QStringLiteral("Status:"));
    m_due->setText(QStringLiteral("0"));
    m_date->setEnabled(true);
    m_date->setDate(Clock::today());
    m_drop->setEnabled(false);
    m_readmit->setEnabled(false);
    m_print->setEnabled(false);
}

// A student on the roll can be dropped on the chosen date; an off-roll student can be re-admitted
// or given the certificate, with the date locked.
void DropStudentWindow::showOnRoll(bool onRoll) {
    m_status->setText(onRoll ? QStringLiteral("Active") : QStringLiteral("Droped"));
    m_date->setEnabled(onRoll);
    m_drop->setEnabled(onRoll);
    m_readmit->setEnabled(!onRoll);
    m_print->setEnabled(!onRoll);
}

namespace {

// What the master row asks for, for a student without a row in this session.
Money masterRowDue(const StudentRow& row) {
    Money fees;
    // Each column is read leniently and added; this sum runs inside LoadStudent's overflow_error
    // catch.
    for (const char* column : {"admission_fee", "annual_fee", "hostel_admission_fee"})
        fees += ReadLenientAmount(ShownValue(row.value(QString::fromLatin1(column))));
    return fees;
}

} // namespace

void DropStudentWindow::LoadStudent() {
    // An empty picker leaves the window as it is, unlike an unknown entry, which clears it.
    if (m_picker->currentText().isEmpty())
        return;
    const std::optional<studentparts::PickedStudent> picked =
        studentparts::pickedStudent(m_picker->currentText());
    if (!picked) {
        clear();
        return;
    }
    const qint64 vno = picked->vno;
    std::optional<Money> due;
    try {
        // A database error or an empty result from AmountDue falls back to the master row's fees;
        // an overflow from either step leaves due empty, so the due label is blank.
        try {
            due = AmountDue(DbConnection(), studentparts::session(), vno);
        } catch (const DbError& error) {
            LogFailure(QStringLiteral("The amount due could not be read."), error);
        }
        if (!due)
            due = masterRowDue(picked->row);
    } catch (const std::overflow_error& error) {
        // Left blank: Drop! works it out again and says why it cannot.
        LogFailure(QStringLiteral("The amount due is too large to add up."),
                   DbError(DbError::ConversionFailed, QString::fromUtf8(error.what())));
    }
    m_loaded = vno;
    m_shown.show(*picked);
    m_due->setText(due ? due->toString() : QString());
    // A non-zero inschool means the student is on the roll.
    const bool onRoll = picked->row.value(QStringLiteral("inschool")).toLongLong() != 0;
    if (onRoll) {
        m_date->setDate(Clock::today());
    } else {
        // An off-roll student shows their leaving date when it parses as yyyy-MM-dd; otherwise the
        // date control keeps the value it had.
        const QDate left =
            QDate::fromString(picked->text("leaving_date"), QStringLiteral("yyyy-MM-dd"));
        if (left.isValid())
            m_date->setDate(left);
    }
    showOnRoll(onRoll);
}

// Returns true, after showing the refusal box, when no student is loaded, so callers stop.
bool DropStudentWindow::refuseWithoutStudent() const {
    if (m_loaded)
        return false;
    RefuseBox(m_picker, NoStudentLoadedMessage());
    return true;
}

namespace {

QString notInSessionMessage() {
    return QStringLiteral("This student has no row in the current session, so nothing was "
                          "changed.");
}

} // namespace

void DropStudentWindow::Drop() {
    if (refuseWithoutStudent())
        return;
    // Starts as Done but is overwritten by DropStudent inside the write; it is read only when
    // WriteAsOneUnit returns true.
    DropOutcome outcome = DropOutcome::Done;
    const qint64 vno = *m_loaded;
    const QDate leaving = m_date->date();
    if (!WriteAsOneUnit(DbConnection(), QStringLiteral("The student was not dropped."),
                        [&](Connection& db) {
                            outcome = DropStudent(db, studentparts::session(), vno, leaving);
                        }))
        return;
    // Only Done switches the window to off-roll; pending dues and a missing session row leave the
    // status and buttons as they were.
    switch (outcome) {
    case DropOutcome::DuesPending:
        Messages::show(QStringLiteral("There are dues pending in account of the Student.\r\n"
                                      "Please clear the dues to print SLC.\r\nThank You"));
        return;
    case DropOutcome::NotInSession:
        Messages::show(notInSessionMessage());
        return;
    case DropOutcome::Done:
        showOnRoll(false);
        return;
    }
}

void DropStudentWindow::Readmit() {
    if (refuseWithoutStudent())
        return;
    DropOutcome outcome = DropOutcome::Done;
    const qint64 vno = *m_loaded;
    if (!WriteAsOneUnit(
            DbConnection(), QStringLiteral("The student was not re-admitted."),
            [&](Connection& db) { outcome = ReadmitStudent(db, studentparts::session(), vno); }))
        return;
    // Only a missing session row is reported; any other outcome shows the student as on the roll.
    if (outcome == DropOutcome::NotInSession) {
        Messages::show(notInSessionMessage());
        return;
    }
    showOnRoll(true);
}

// Prints from the main frame's cr1 report control; without a main frame nothing happens.
void DropStudentWindow::PrintSlc() {
    if (refuseWithoutStudent())
        return;
    if (MainFrame* frame = MainFrame::current())
        PrintLeavingCertificate(frame->reports().cr1, *m_loaded);
}

} // namespace qm
