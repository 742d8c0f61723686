/*
 * Loads one student's master record into the shared StudentBoxes, lets the user correct it, and
 * writes it back to the school and session tables. A load runs from the picker's text to
 * pickedStudent, then ClearStudentFields, then the boxes, and it sets m_loaded. After each load
 * and each successful save, noteShown records in m_shown what the boxes show. The save passes the
 * columns left untouched as kept, so their stored values stay as they were. m_loadedGuardians
 * holds the guardians text exactly as stored, so an unedited box writes back the same bytes. Save
 * and print both refuse while m_loaded is empty.
 */
#include "students/StudentRecordWindow.h"

#include "cashbook/Posting.h"
#include "core/Clock.h"
#include "core/Messages.h"
#include "db/Database.h"
#include "reports/MainReportControls.h"
#include "students/StudentPrints.h"
#include "ui/ChildWindow.h"
#include "ui/DayPicker.h"
#include "ui/EmptyPlaceholder.h"
#include "ui/FormParts.h"
#include "ui/HeldPicture.h"
#include "ui/MainFrame.h"
#include "ui/RefusedBox.h"
#include "ui/RollNoWord.h"
#include "ui/StudentPicker.h"
#include "ui/StyledButton.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <stdexcept>

namespace qm {

QString NoStudentLoadedMessage() {
    return QStringLiteral("No student is loaded. Choose a student number first.");
}

// The shared boxes are built without the starting month. The search, guardians and button frames
// follow, with object names taken from the design. fill() runs last, after every signal is
// connected, so its load finds the picker and all the boxes already in place.
StudentRecordWindow::StudentRecordWindow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Modstud"));
    setWindowTitle(QStringLiteral(" Modify Students Records"));
    parts::fillBackground(this, Qt::white);
    m_boxes.build(this, false);
    m_boxes.number->setObjectName(QStringLiteral("Label1(1)")); // its design name

    QGroupBox* search = parts::colouredGroup(this, QStringLiteral("Search Records"),
                                             QColor(0xFF, 0xFF, 0xC0), QStringLiteral("Frame5"));
    search->setFont(m_boxes.basic->font());
    auto* searchRow = new QHBoxLayout(search);
    m_pickerCaption = new QLabel(QStringLiteral("VNO:"), search);
    m_picker = new StudentPicker(PickerLoads{true, true, true, true}, search);
    m_picker->setObjectName(QStringLiteral("Combo5"));
    m_pickerCaption->setBuddy(m_picker);
    auto* find = new StyledButton(QStringLiteral("Search"), search);
    searchRow->addWidget(m_pickerCaption);
    searchRow->addWidget(m_picker, 1);
    searchRow->addWidget(find);

    QGroupBox* guardians = parts::colouredGroup(this, QStringLiteral("Authorized Guardians:"),
                                                QColor(0xC0, 0xC0, 0xFF), QStringLiteral("Frame3"));
    auto* guardiansLayout = new QVBoxLayout(guardians);
    m_guardians = new QPlainTextEdit(guardians);
    m_guardians->setObjectName(QStringLiteral("Text33"));
    guardiansLayout->addWidget(m_guardians);

    QGroupBox* control =
        parts::colouredGroup(this, QString(), QColor(0xFF, 0xC0, 0xFF), QStringLiteral("Frame4"));
    auto* buttons = new QHBoxLayout(control);
    auto* update = new StyledButton(QStringLiteral("Update Records"), control);
    auto* print = new StyledButton(QStringLiteral("Print Form"), control);
    auto* close = new StyledButton(QStringLiteral("Close"), control);
    buttons->addWidget(update);
    buttons->addWidget(print);
    buttons->addWidget(close);

    auto* top = new QHBoxLayout;
    top->addWidget(m_boxes.rollNoCaption);
    top->addWidget(m_boxes.number);
    top->addStretch();
    auto* left = new QVBoxLayout;
    left->addWidget(m_boxes.basic);
    left->addWidget(guardians);
    auto* right = new QVBoxLayout;
    right->addWidget(search);
    right->addWidget(m_boxes.accounts);
    right->addWidget(control);
    right->addStretch();
    auto* columns = new QHBoxLayout;
    columns->addLayout(left, 3);
    columns->addLayout(right, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(columns);

    connect(m_picker, &StudentPicker::loadRequested, this, [this] { LoadStudentRecord(); });
    connect(find, &QPushButton::clicked, this, &StudentRecordWindow::LoadStudentRecord);
    connect(update, &QPushButton::clicked, this, &StudentRecordWindow::SaveStudentRecord);
    connect(print, &QPushButton::clicked, this, &StudentRecordWindow::PrintAdmissionForm);
    connect(close, &QPushButton::clicked, this, [this] { closeWindow(this); });
    ConnectPictureButtons(m_boxes.picture, m_boxes.addPic, m_boxes.takePic, CaptureStudentRecord);

    fill();
}

StudentRecordWindow::~StudentRecordWindow() = default;

// The number box is set to the first picker entry, or to 0 when the session list is empty. The
// load that follows empties the number box again when that text names no stored student.
void StudentRecordWindow::fill() {
    m_boxes.admissionDate->setDate(Clock::today());
    m_boxes.fillLists();
    const QString word = StoredRollNoLabel() + u':';
    m_boxes.rollNoCaption->setText(word);
    m_pickerCaption->setText(word);
    m_picker->fill(StudentList::Session);
    const QString first = m_picker->count() > 0 ? m_picker->itemText(0) : QString();
    m_boxes.number->setText(first.isEmpty() ? QStringLiteral("0") : first);
    m_picker->setEditText(first);
    LoadStudentRecord();
    // The words worked out at opening are the window's, not the user's change.
    m_boxes.showBirthDateWords();
    // Noted after the birth-date words are filled in, so the words the window worked out count as
    // shown and not as an edit.
    noteShown();
}

// Starts m_shown over. With no student loaded, nothing is noted at all.
void StudentRecordWindow::noteShown() {
    m_shown.clear();
    if (!m_loaded)
        return;
    m_boxes.noteShown(m_shown);
    m_shown.note(QStringLiteral("guardians"), m_guardians);
}

// Reloads the same student by putting its number back as the picker text. When no student was
// loaded, the text is empty and the load finds nobody.
void StudentRecordWindow::reloadData() {
    const QString shown = m_loaded ? QString::number(*m_loaded) : QString();
    m_boxes.fillLists();
    m_picker->fill(StudentList::Session);
    m_picker->setEditText(shown);
    LoadStudentRecord();
}

// Resets the boxes before every load. A column the row lacks shows the placeholder instead of the
// last student's value, because ReadStudent leaves Null columns out of the row. The admission,
// tuition and transport fees and religion are not touched here; LoadStudentRecord sets them itself
// in both of its branches.
void StudentRecordWindow::ClearStudentFields() {
    for (QLineEdit* edit : {m_boxes.name, m_boxes.fname, m_boxes.designation, m_boxes.fatherNic,
                            m_boxes.location, m_boxes.permanentAddress})
        EmptyPlaceholder::start(edit);
    m_boxes.transport->setEditText(EmptyPlaceholder::text());
    EmptyPlaceholder::start(m_boxes.phone);
    EmptyPlaceholder::start(m_boxes.mobile);
    m_boxes.birthDate->setDate(Clock::today());
    EmptyPlaceholder::start(m_boxes.birthWords);
    m_boxes.gender->setEditText(EmptyPlaceholder::text());
    m_boxes.admissionDate->setDate(Clock::today());
    m_boxes.className->setEditText(EmptyPlaceholder::text());
    for (QLineEdit* edit :
         {m_boxes.previousSchool, m_boxes.yearsAttended, m_boxes.awrno, m_boxes.bloodType,
          m_boxes.disabilities, m_boxes.domicile, m_boxes.allergies})
        EmptyPlaceholder::start(edit);
    // Fee boxes hold amounts: a fee with nothing stored shows as none.
    for (QLineEdit* edit : {m_boxes.annualFee, m_boxes.securityDeposit})
        EmptyPlaceholder::startMoney(edit);
    m_guardians->setPlainText(EmptyPlaceholder::text());
    // The placeholder also becomes the stored guardians text, and the document is marked
    // unmodified. A save with no edit then sends the placeholder text back unchanged.
    m_loadedGuardians = EmptyPlaceholder::text();
    m_guardians->document()->setModified(false);
    // These three fees show 0 when the row holds no value for them.
    for (QLineEdit* edit : {m_boxes.registrationFee, m_boxes.hostelAdmission, m_boxes.hostelFee})
        edit->setText(QStringLiteral("0"));
    m_boxes.picture->showMissingKeeping(QByteArray());
}

void StudentRecordWindow::LoadStudentRecord() {
    ClearStudentFields();
    m_shown.clear();
    const std::optional<studentparts::PickedStudent> picked =
        studentparts::pickedStudent(m_picker->currentText());
    if (!picked) {
        // Nothing of the last student may stay where a save would take it.
        m_loaded.reset();
        m_boxes.number->setText(QString());
        // These boxes and religion are left alone by ClearStudentFields, so they are emptied here.
        // Otherwise the last student's amounts would stay on screen.
        for (QLineEdit* edit : {m_boxes.admissionFee, m_boxes.tuitionFee, m_boxes.transportFee})
            edit->clear();
        m_boxes.religion->setEditText(QString());
        return;
    }
    const StudentRow* row = &picked->row;
    const auto text = [&](const char* column) { return picked->text(column); };
    // Only a column present in the row overwrites the placeholder. Present here means non-Null,
    // since ReadStudent drops Null cells.
    const auto fillBox = [&](QLineEdit* box, const char* column) {
        if (row->contains(QString::fromLatin1(column))) {
            box->setText(text(column));
            box->setCursorPosition(0); // a long text shows its start
        }
    };
    const auto fillCombo = [&](QComboBox* box, const char* column) {
        if (row->contains(QString::fromLatin1(column)))
            box->setEditText(text(column));
    };
    // A missing column or text that is not yyyy-MM-dd gives an invalid date. The picker then keeps
    // today, as set by ClearStudentFields.
    const auto fillDate = [&](DayPicker* picker, const char* column) {
        const QDate date = QDate::fromString(text(column), QStringLiteral("yyyy-MM-dd"));
        if (date.isValid())
            picker->setDate(date);
    };
    // m_loaded is set only once a stored student is found. It is the number that save and print
    // use, whatever the picker shows later.
    m_loaded = picked->vno;
    m_boxes.number->setText(text("vno"));
    fillBox(m_boxes.name, "name");
    fillBox(m_boxes.fname, "fname");
    fillBox(m_boxes.designation, "designation");
    fillBox(m_boxes.fatherNic, "father_nic_number");
    fillBox(m_boxes.location, "location");
    fillBox(m_boxes.permanentAddress, "permanent_address");
    fillCombo(m_boxes.transport, "Transport_Code");
    fillBox(m_boxes.phone, "phone");
    fillBox(m_boxes.mobile, "mobile");
    fillDate(m_boxes.birthDate, "birth_date");
    fillBox(m_boxes.birthWords, "birth_date_words");
    fillCombo(m_boxes.gender, "gender");
    fillDate(m_boxes.admissionDate, "admission_date");
    fillCombo(m_boxes.className, "class");
    // Set without the presence check, unlike the boxes around it, because the clearing step never
    // reset it.
    m_boxes.admissionFee->setText(text("admission_fee"));
    fillBox(m_boxes.annualFee, "annual_fee");
    fillBox(m_boxes.securityDeposit, "security_deposit");
    fillBox(m_boxes.previousSchool, "previous_school");
    fillBox(m_boxes.yearsAttended, "years_attended");
    fillBox(m_boxes.awrno, "awrno");
    fillBox(m_boxes.bloodType, "blood_type");
    fillBox(m_boxes.disabilities, "disabilities");
    fillBox(m_boxes.domicile, "domicile");
    fillBox(m_boxes.allergies, "allergies");
    // The stored text keeps its own line ends in m_loadedGuardians. The box shows both CRLF and a
    // bare CR as newlines, so "A\r\nB\rC" appears as three lines.
    if (row->contains(QStringLiteral("guardians"))) {
        m_loadedGuardians = text("guardians");
        QString shown = m_loadedGuardians;
        shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
        m_guardians->setPlainText(shown);
        m_guardians->document()->setModified(false);
    }
    m_boxes.showStoredPicture(row->value(QStringLiteral("picture")).toByteArray());
    m_boxes.tuitionFee->setText(text("tuition_fee"));
    m_boxes.transportFee->setText(text("transport_fee"));
    m_boxes.religion->setEditText(text("religion"));
    fillBox(m_boxes.hostelAdmission, "hostel_admission_fee");
    fillBox(m_boxes.hostelFee, "hostel_fee");
    fillBox(m_boxes.registrationFee, "registration_fee");
    // Noted last, after every box holds the stored value, so the save can tell which boxes the
    // user changed.
    noteShown();
}

// Gives true after telling the user, beside the picker, that no student is loaded.
bool StudentRecordWindow::refuseWithoutStudent() const {
    if (m_loaded)
        return false;
    RefuseBox(m_picker, NoStudentLoadedMessage());
    return true;
}

void StudentRecordWindow::SaveStudentRecord() {
    if (refuseWithoutStudent())
        return;
    // An unedited box gives back the stored text byte for byte; an edited one
    // ends its lines with a bare CR, as the admission stores them.
    QString guardians = m_loadedGuardians;
    if (m_guardians->document()->isModified())
        guardians = m_guardians->toPlainText().replace(u'\n', u'\r');
    // What the user did not change keeps its stored value, Null included.
    const QSet<QString> kept = m_shown.untouched();
    std::optional<StudentDetails> read;
    try {
        read = m_boxes.details(guardians, kept);
    } catch (const std::overflow_error&) {
        Messages::show(QStringLiteral("The admission register number is too large. The record "
                                      "was not saved."));
        return;
    }
    // A refusal from details() has already told the user which fee box holds no amount.
    if (!read)
        return;
    const StudentDetails& details = *read;
    const qint64 vno = *m_loaded;
    // The update runs as one unit with the given failure message. When that fails,
    // m_loadedGuardians and m_shown stay as they were, so the next save sends the same changes
    // again.
    if (!WriteAsOneUnit(DbConnection(), QStringLiteral("The student's record was not saved."),
                        [&](Connection& db) {
                            UpdateStudent(db, studentparts::session(), vno, details, kept);
                        }))
        return;
    // After a save, the written text becomes the baseline and every box is noted afresh. A second
    // save with no edits therefore keeps every column.
    m_loadedGuardians = guardians;
    m_guardians->document()->setModified(false);
    noteShown();
    Messages::show(QStringLiteral("Saved"));
}

void StudentRecordWindow::PrintAdmissionForm() {
    if (refuseWithoutStudent())
        return;
    if (MainFrame* frame = MainFrame::current())
        qm::PrintAdmissionForm(frame->reports().Adm_form, *m_loaded);
}

} // namespace qm
