/*
 * A window for entering one new student. It lays out the shared StudentBoxes beside the guardian
 * and control groups and proposes the next student number. On Save it writes the student in one
 * unit of work. After a successful save, m_saved holds the new number, Save is disabled and Print
 * is enabled, and propose no longer replaces the number shown.
 */
#include "students/AdmissionWindow.h"

#include "cashbook/Posting.h"
#include "core/Clock.h"
#include "core/Failures.h"
#include "core/Messages.h"
#include "db/Database.h"
#include "db/DbError.h"
#include "reports/MainReportControls.h"
#include "students/StudentPrints.h"
#include "ui/ChildWindow.h"
#include "ui/DataReplaced.h"
#include "ui/DayPicker.h"
#include "ui/EmptyPlaceholder.h"
#include "ui/FormParts.h"
#include "ui/HeldPicture.h"
#include "ui/MainFrame.h"
#include "ui/RollNoWord.h"
#include "ui/SelectAllOnFocus.h"
#include "ui/StyledButton.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <stdexcept>

namespace qm {

AdmissionWindow::AdmissionWindow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("newstud"));
    setWindowTitle(QStringLiteral("Add New Student"));
    parts::fillBackground(this, Qt::white);
    // The shared boxes are built first, because everything below places or fills them.
    m_boxes.build(this, true);
    m_boxes.number->setObjectName(QStringLiteral("Label1(1)")); // its design name

    QGroupBox* guardians = parts::colouredGroup(this, QStringLiteral("Authorized Guardians:"),
                                                QColor(0xC0, 0xC0, 0xFF), QStringLiteral("Frame3"));
    guardians->setFont(m_boxes.basic->font());
    auto* grid = new QGridLayout(guardians);
    // Row 0 holds the headings, and rows 1 to 3 each hold a number label and three edits.
    const char* headings[] = {"Name", "NIC Number", "Contact No:"};
    for (int c = 0; c < 3; ++c)
        grid->addWidget(new QLabel(QString::fromLatin1(headings[c]), guardians), 0, c + 1);
    // Design names by row: name, identity card, contact.
    const char* names[] = {"Text19", "Text24", "Text25", "Text20", "Text23",
                           "Text26", "Text21", "Text22", "Text27"};
    for (int r = 0; r < 3; ++r) {
        grid->addWidget(new QLabel(QStringLiteral("%1.").arg(r + 1), guardians), r + 1, 0);
        for (int c = 0; c < 3; ++c) {
            auto* edit = new QLineEdit(guardians);
            edit->setObjectName(QString::fromLatin1(names[r * 3 + c]));
            m_guardians[r * 3 + c] = edit;
            grid->addWidget(edit, r + 1, c + 1);
        }
    }
    // This hidden box receives the joined guardian text when the student is saved.
    m_guardiansText = new QLineEdit(this);
    m_guardiansText->setObjectName(QStringLiteral("Text33"));
    m_guardiansText->hide();

    QGroupBox* control = parts::colouredGroup(this, QStringLiteral("Control:"),
                                              QColor(0xFF, 0xC0, 0xFF), QStringLiteral("Frame4"));
    auto* buttons = new QHBoxLayout(control);
    m_save = new StyledButton(QStringLiteral("Save Student"), control);
    m_print = new StyledButton(QStringLiteral("Print Form"), control);
    auto* close = new StyledButton(QStringLiteral("Close"), control);
    // Print stays disabled until a save succeeds, since PrintForm needs m_saved.
    m_print->setEnabled(false);
    buttons->addWidget(m_save);
    buttons->addWidget(m_print);
    buttons->addWidget(close);

    auto* top = new QHBoxLayout;
    top->addWidget(m_boxes.rollNoCaption);
    top->addWidget(m_boxes.number);
    top->addStretch();
    auto* right = new QVBoxLayout;
    right->addWidget(m_boxes.accounts);
    right->addWidget(guardians);
    right->addWidget(control);
    right->addStretch();
    auto* columns = new QHBoxLayout;
    // The left column takes three parts of the width and the right column two.
    columns->addWidget(m_boxes.basic, 3);
    columns->addLayout(right, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(columns);

    // Starting texts.
    for (QLineEdit* edit : {m_boxes.name, m_boxes.fname, m_boxes.designation, m_boxes.fatherNic,
                            m_boxes.permanentAddress, m_boxes.location, m_boxes.phone,
                            m_boxes.mobile, m_boxes.domicile, m_boxes.bloodType, m_boxes.allergies,
                            m_boxes.disabilities, m_boxes.previousSchool})
        EmptyPlaceholder::start(edit);
    for (QLineEdit* edit : m_guardians)
        EmptyPlaceholder::start(edit);
    for (QLineEdit* edit :
         {m_boxes.awrno, m_boxes.yearsAttended, m_boxes.admissionFee, m_boxes.annualFee,
          m_boxes.tuitionFee, m_boxes.transportFee, m_boxes.hostelFee, m_boxes.securityDeposit,
          m_boxes.hostelAdmission, m_boxes.registrationFee})
        EmptyPlaceholder::startMoney(edit);
    // Religion starts at the first entry of its list.
    m_boxes.religion->setCurrentIndex(0);
    for (QLineEdit* edit :
         {m_boxes.name, m_boxes.fname, m_boxes.designation, m_boxes.fatherNic,
          m_boxes.permanentAddress, m_boxes.location, m_boxes.phone, m_boxes.mobile,
          m_boxes.domicile, m_boxes.disabilities, m_boxes.bloodType, m_boxes.allergies,
          m_boxes.previousSchool, m_boxes.yearsAttended})
        SelectAllOnFocus(edit);
    for (QLineEdit* edit : m_guardians)
        SelectAllOnFocus(edit);

    // Both dates start at today, and the birth date's words are then shown from that date.
    m_boxes.admissionDate->setDate(Clock::today());
    m_boxes.birthDate->setDate(Clock::today());
    m_boxes.showBirthDateWords();
    m_boxes.picture->showMissing();

    connect(m_save, &QPushButton::clicked, this, &AdmissionWindow::SaveStudent);
    connect(m_print, &QPushButton::clicked, this, &AdmissionWindow::PrintForm);
    connect(close, &QPushButton::clicked, this, [this] { closeWindow(this); });
    ConnectPictureButtons(m_boxes.picture, m_boxes.addPic, m_boxes.takePic, CaptureNewStudent);

    // The lists are filled before propose, which then shows the caption and the next number.
    m_boxes.fillLists();
    propose();
}

AdmissionWindow::~AdmissionWindow() = default;

// The caption is always refreshed. The number is refreshed only while nothing is saved, so a saved
// student's number stays shown after reloadData.
void AdmissionWindow::propose() {
    m_boxes.rollNoCaption->setText(StoredRollNoLabel() + u':');
    if (m_saved != 0)
        return;
    try {
        m_boxes.number->setText(
            QString::number(NextStudentNumber(DbConnection(), studentparts::session())));
    } catch (const DbError& error) {
        LogFailure(QStringLiteral("The next student number could not be proposed."), error);
        m_boxes.number->setText(QString());
    }
}

void AdmissionWindow::reloadData() {
    m_boxes.fillLists();
    propose();
}

void AdmissionWindow::SaveStudent() {
    // The starting month is checked before anything else is read; an entry not in its list writes
    // nothing.
    const std::optional<int> month = StartingMonthIndex(m_boxes.startingMonth->currentText());
    if (!month) {
        Messages::show(QStringLiteral("The starting month must be one of the months in its "
                                      "list. The student was not saved."));
        return;
    }
    // The nine boxes are read row by row, in m_guardians' order, and then joined into one text.
    std::array<QString, 9> typed;
    for (int i = 0; i < 9; ++i)
        typed[i] = m_guardians[i]->text();
    const QString guardians = JoinGuardians(typed);
    m_guardiansText->setText(guardians);
    std::optional<StudentDetails> read;
    try {
        // details throws overflow_error when the admission register number is too large. An empty
        // result ends the save with nothing written.
        read = m_boxes.details(guardians);
    } catch (const std::overflow_error&) {
        Messages::show(QStringLiteral("The admission register number is too large. The student "
                                      "was not saved."));
        return;
    }
    if (!read)
        return;
    const StudentDetails& details = *read;
    AdmittedNumbers numbers;
    // When the unit of work fails, this returns with m_saved still 0, so Save stays enabled and
    // the proposal keeps refreshing.
    if (!WriteAsOneUnit(DbConnection(), QStringLiteral("The student was not saved."),
                        [&](Connection& db) {
                            numbers = AdmitStudent(db, studentparts::session(), details, *month);
                        }))
        return;
    // The saved vno replaces the proposed number, and the account lists are told that rows were
    // added.
    m_saved = numbers.vno;
    m_boxes.number->setText(QString::number(numbers.vno));
    AnnounceRowsAdded(ListedRows::Accounts);
    Messages::show(
        QStringLiteral("Student Added to Database. Click on 'Print' to print Admission Form."));
    // Save is disabled so the same student cannot be admitted twice from this window.
    m_save->setEnabled(false);
    m_print->setEnabled(true);
}

void AdmissionWindow::PrintForm() {
    // Nothing is printed before a save, or when there is no current MainFrame.
    if (m_saved == 0)
        return;
    if (MainFrame* frame = MainFrame::current())
        PrintAdmissionForm(frame->reports().Adm_form, m_saved);
}

} // namespace qm
