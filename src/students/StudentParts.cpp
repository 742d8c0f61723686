/*
 * Provides the shared pieces of the student forms. Helpers read a one-column list or a single
 * student from the database, and a read-only block of boxes shows a picked student. StudentBoxes
 * lays out the editable basic and accounts boxes of a student form and reads them back as
 * StudentDetails. Grid helpers place caption and control pairs two to a row, plus a full-width row
 * for the date of birth in words, which is sized to the widest such text. StudentBoxes::build
 * creates every box, so it must run before fillLists, details, noteShown and the picture methods.
 */
#include "students/StudentParts.h"

#include "core/DbError.h"
#include "core/Failures.h"
#include "core/LenientNumber.h"
#include "core/ProgramFolder.h"
#include "core/SharedValues.h"
#include "core/TypedAmount.h"
#include "db/Database.h"
#include "ui/Colors.h"
#include "ui/DayPicker.h"
#include "ui/DigitsOnly.h"
#include "ui/Fonts.h"
#include "ui/FormParts.h"
#include "ui/HeldPicture.h"
#include "ui/RefusedBox.h"
#include "ui/StyledButton.h"
#include "words/DateWords.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <algorithm>
#include <tuple>

namespace qm {

namespace studentparts {

// Collects the first column of each returned row as display text. A database error is logged and
// whatever rows were read before it are returned, so callers get a short or empty list instead of
// an exception.
QStringList listColumn(const QString& sql) {
    QStringList out;
    try {
        Statement rows = DbConnection().prepare(sql);
        while (rows.step())
            out << ShownValue(rows.value(0));
    } catch (const DbError& error) {
        LogFailure(QStringLiteral("A list could not be read."), error);
    }
    return out;
}

QString session() {
    return Shared().CurrentSession;
}

QString PickedStudent::text(const char* column) const {
    // Looks up the column by name in the stored row and formats it with ShownValue.
    return ShownValue(row.value(QString::fromLatin1(column)));
}

std::optional<PickedStudent> pickedStudent(const QString& pickerText) {
    // Text that is not a whole student number returns nothing without touching the database. An
    // unknown number or a read error also returns nothing, and the error is only logged.
    const std::optional<int> vno = WholeStudentNumber(pickerText);
    if (!vno)
        return std::nullopt;
    try {
        std::optional<StudentRow> row = ReadStudent(DbConnection(), *vno);
        if (row)
            return PickedStudent{*vno, std::move(*row)};
    } catch (const DbError& error) {
        LogFailure(QStringLiteral("The student could not be read."), error);
    }
    return std::nullopt;
}

namespace {

// A read-only box showing a student's value in green.
QLineEdit* shownBox(QWidget* parent, const char* name) {
    // Uses the parent's font and green text, and is read only so the shown values cannot be
    // edited.
    QLineEdit* box =
        parts::textBox(parent, QString::fromLatin1(name), parent->font(), colors::kTextGreen);
    box->setReadOnly(true);
    return box;
}

} // namespace

void ShownStudent::show(const PickedStudent& student) const {
    // Each box is filled from its own column; the route box reads the column spelled
    // Transport_Code.
    number->setText(student.text("vno"));
    name->setText(student.text("name"));
    className->setText(student.text("class"));
    fname->setText(student.text("fname"));
    route->setText(student.text("Transport_Code"));
    location->setText(student.text("location"));
}

void ShownStudent::clear() const {
    for (QLineEdit* box : {number, name, className, fname, route, location})
        box->clear();
}

// Puts the caption in column 0 and the control in column 1 of the current row. It makes the
// caption the control's buddy so its mnemonic focuses the control, and moves the caller's row on
// by one.
void gridRow(QGridLayout* grid, int& row, QLabel* caption, QWidget* control) {
    caption->setBuddy(control);
    grid->addWidget(caption, row, 0);
    grid->addWidget(control, row, 1);
    ++row;
}

ShownStudent addShownStudent(QWidget* parent, QGridLayout* grid, int& row,
                             const QString& numberCaption) {
    // The number row comes first with the caller's caption, then five fixed rows, each one moving
    // the caller's row counter on.
    ShownStudent shown;
    const auto put = [&](const char* caption, const char* name) {
        QLineEdit* box = shownBox(parent, name);
        gridRow(grid, row, new QLabel(QString::fromLatin1(caption), parent), box);
        return box;
    };
    shown.numberCaption = new QLabel(numberCaption, parent);
    shown.number = shownBox(parent, "Text1");
    gridRow(grid, row, shown.numberCaption, shown.number);
    shown.name = put("Student Name:", "Text3");
    shown.className = put("Class/Level:", "Text4");
    shown.fname = put("Father's Name:", "Text5");
    shown.route = put("Transport Code:", "Text6");
    shown.location = put("Location:", "Text7");
    return shown;
}

HeldPicture* photoBox(QWidget* parent) {
    auto* photo = new HeldPicture(QStringLiteral("Image1"), parent);
    // The fixed size makes every form show the photo at the same size, whatever the picture's own
    // size.
    photo->setFixedSize(113, 145);
    return photo;
}

} // namespace studentparts

namespace {

QLineEdit* box(QWidget* parent, const char* name) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

QComboBox* combo(QWidget* parent, const char* name, const QStringList& items) {
    return parts::typingList(parent, QString::fromLatin1(name), items);
}

// A caption and its control in the grid, two pairs to a row.
void put(QGridLayout* grid, int& cell, const QString& caption, QWidget* control) {
    // The caption shares the control's parent and is plain text, so characters in it are never
    // taken as markup.
    auto* label = new QLabel(caption, control->parentWidget());
    label->setTextFormat(Qt::PlainText);
    label->setBuddy(control);
    // cell counts pairs: cell 0 goes to row 0, columns 0 and 1; cell 1 to row 0, columns 2 and 3;
    // cell 2 to row 1, columns 0 and 1.
    const int row = cell / 2;
    const int column = (cell % 2) * 2;
    grid->addWidget(label, row, column);
    grid->addWidget(control, row, column + 1);
    ++cell;
}

// A caption and its control on a row of their own, the control across the
// room of the row's second pair.
void putWide(QGridLayout* grid, int& cell, const QString& caption, QWidget* control) {
    // cell is rounded up to even so the wide row starts a fresh grid row. At cell 8 it stays 8, so
    // the row is 4; the control spans columns 1 to 3, and cell becomes 10, the start of row 5.
    cell += cell % 2;
    auto* label = new QLabel(caption, control->parentWidget());
    label->setTextFormat(Qt::PlainText);
    label->setBuddy(control);
    grid->addWidget(label, cell / 2, 0);
    grid->addWidget(control, cell / 2, 1, 1, 3);
    cell += 2;
}

// The width of the widest date of birth in words, of the years a school's
// students are born in: its day, month and year each at their widest.
int widestBirthDateWords(const QFontMetrics& metrics) {
    const auto width = [&](const QDate& date) {
        return metrics.horizontalAdvance(BirthDateWords(date));
    };
    // Each part is varied on its own while the other two keep their 1 January 2000 form. Summing
    // the three maxima counts the unvaried parts' text twice too many, so twice the plain width is
    // subtracted. With a plain width of 100 and maxima of 110, 120 and 105, the result is
    // 110+120+105−200 = 135.
    const QDate plain(2000, 1, 1);
    int day = 0;
    for (int d = 1; d <= 31; ++d)
        day = std::max(day, width(QDate(2000, 1, d)));
    int month = 0;
    for (int m = 1; m <= 12; ++m)
        month = std::max(month, width(QDate(2000, m, 1)));
    int year = 0;
    // Birth years from 1950 through 2099 are measured.
    for (int y = 1950; y < 2100; ++y)
        year = std::max(year, width(QDate(y, 1, 1)));
    return day + month + year - 2 * width(plain);
}

// A one-line box wide enough to show `width` pixels of text whole.
void showWhole(QLineEdit* box, int width) {
    QStyleOptionFrame option;
    option.initFrom(box);
    // The frame width comes from the current style. For 200 pixels of text, a 1-pixel frame and no
    // text margins, the minimum width is 200+2+0+4+2 = 208.
    const int frame = box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, box);
    const QMargins margins = box->textMargins();
    // A line edit keeps two pixels each side of its text.
    box->setMinimumWidth(width + 2 * frame + margins.left() + margins.right() + 2 * 2 + 2);
}

} // namespace

// Creates the boxes in form order, and the running cell count decides where each one goes, so
// adding a put call moves every later pair. With admission set, Religion gets a default item and
// the Starting Month list is created; that list exists only in that case.
void StudentBoxes::build(QWidget* window, bool admission) {
    const QFont font = designFont(QStringLiteral("Verdana"), 8.25, true);
    basic = parts::colouredGroup(window, QStringLiteral("Basic Information"),
                                 QColor(0xC0, 0xFF, 0xC0), QStringLiteral("Frame1"));
    basic->setFont(font);
    auto* grid = new QGridLayout(basic);
    int cell = 0;
    name = box(basic, "Text1");
    put(grid, cell, QStringLiteral("Name(In BLOCK letters): "), name);
    gender = combo(basic, "Combo1", {QStringLiteral("Male"), QStringLiteral("Female")});
    put(grid, cell, QStringLiteral("Gender:"), gender);
    fname = box(basic, "Text2");
    put(grid, cell, QStringLiteral("Father's Name:"), fname);
    designation = box(basic, "Text3");
    put(grid, cell, QStringLiteral("Designation/Posting:"), designation);
    fatherNic = box(basic, "Text30");
    put(grid, cell, QStringLiteral("Father's NIC Number:"), fatherNic);
    admissionDate = new DayPicker(QStringLiteral("DTPicker1"), basic);
    put(grid, cell, QStringLiteral("Date of Addmission:"), admissionDate);
    awrno = box(basic, "Text31");
    put(grid, cell, QStringLiteral("Admission Register Number:"), awrno);
    birthDate = new DayPicker(QStringLiteral("DTPicker2"), basic);
    put(grid, cell, QStringLiteral("Date of Birth:"), birthDate);
    birthWords = box(basic, "Text18");
    // The words box is sized before it goes into the grid, so its column is wide enough for any
    // birth date in words.
    showWhole(birthWords, widestBirthDateWords(birthWords->fontMetrics()));
    putWide(grid, cell, QStringLiteral("InWords: "), birthWords);
    permanentAddress = box(basic, "Text4");
    put(grid, cell, QStringLiteral("Permanent Address: "), permanentAddress);
    location = box(basic, "Text11");
    put(grid, cell, QStringLiteral("Mailing Address:"), location);
    phone = box(basic, "Text12");
    put(grid, cell, QStringLiteral("Phone:"), phone);
    mobile = box(basic, "Text13");
    put(grid, cell, QStringLiteral("Mobile No:"), mobile);
    domicile = box(basic, "Text14");
    put(grid, cell, QStringLiteral("Domicile:"), domicile);
    bloodType = box(basic, "Text16");
    put(grid, cell, QStringLiteral("Blood Type:"), bloodType);
    allergies = box(basic, "Text17");
    put(grid, cell, QStringLiteral("Allergies (If Any):"), allergies);
    disabilities = box(basic, "Text15");
    put(grid, cell, QStringLiteral("Disabilities (If Any):"), disabilities);
    transport = combo(basic, "Combo2", {});
    put(grid, cell, QStringLiteral("Transport Code:"), transport);
    className = combo(basic, "Combo3", {});
    put(grid, cell, QStringLiteral("Class/Level:"), className);
    religion =
        combo(basic, "Combo4", admission ? QStringList{QStringLiteral("Islam")} : QStringList{});
    put(grid, cell, QStringLiteral("Religion:"), religion);
    previousSchool = box(basic, "Text28");
    put(grid, cell, QStringLiteral("Previous School:"), previousSchool);
    yearsAttended = box(basic, "Text29");
    put(grid, cell, QStringLiteral("Year(s) Attended:"), yearsAttended);

    // (cell + 1) / 2 rounds up past a half-filled row. Here cell ends at 23, so row 11 has only
    // its left pair and the picture starts on row 12. It spans three rows, and the stretch row
    // after it takes the spare height.
    const int pictureRow = (cell + 1) / 2;
    picture = studentparts::photoBox(basic);
    picture->setCursor(Qt::PointingHandCursor);
    grid->addWidget(picture, pictureRow, 1, 3, 1, Qt::AlignLeft | Qt::AlignTop);
    addPic = new StyledButton(QStringLiteral("Add Pic"), basic);
    takePic = new StyledButton(QStringLiteral("Take Pic"), basic);
    grid->addWidget(addPic, pictureRow, 3);
    grid->addWidget(takePic, pictureRow + 1, 3);
    grid->setRowStretch(pictureRow + 3, 1);
    picturePath = box(basic, "Text5");
    picturePath->setEnabled(false);
    picturePath->hide();
    // The path box is hidden and disabled, and is given to the picture as its source box.
    picture->setSourceBox(picturePath);

    accounts = parts::colouredGroup(window, QStringLiteral("Accounts Info"),
                                    QColor(0xFF, 0xC0, 0xC0), QStringLiteral("Frame2"));
    accounts->setFont(font);
    auto* money = new QGridLayout(accounts);
    // cell is reset so the accounts grid starts from its own first row.
    cell = 0;
    admissionFee = box(accounts, "Text6");
    put(money, cell, QStringLiteral("Addmission Fee:"), admissionFee);
    annualFee = box(accounts, "Text7");
    put(money, cell, QStringLiteral("Annual Fee:"), annualFee);
    tuitionFee = box(accounts, "Text8");
    put(money, cell, QStringLiteral("Tuition Fee:"), tuitionFee);
    transportFee = box(accounts, "Text9");
    put(money, cell, QStringLiteral("Transport Fee:"), transportFee);
    hostelFee = box(accounts, "Text10");
    put(money, cell, QStringLiteral("Hostel:"), hostelFee);
    // Starting Month exists only on admission, and it moves every later fee box one pair along.
    if (admission) {
        startingMonth = combo(accounts, "Combo6", StartingMonthEntries());
        startingMonth->setCurrentIndex(0);
        put(money, cell, QStringLiteral("Starting Month:"), startingMonth);
    }
    securityDeposit = box(accounts, "Text32");
    put(money, cell, QStringLiteral("Security Deposit:"), securityDeposit);
    hostelAdmission = box(accounts, "Text34");
    put(money, cell, QStringLiteral("Hostel Admission:"), hostelAdmission);
    registrationFee = box(accounts, "Text35");
    put(money, cell, QStringLiteral("Registration Fee:"), registrationFee);

    // The fee boxes take an amount as typed, its point included, and the save
    // names one that holds none; the register number is no amount.
    DigitsOnly(awrno);

    // The number caption and label belong to the window, not to either group, so the caller places
    // them; the number shows 0 until it is set.
    rollNoCaption = new QLabel(QStringLiteral("VNO:"), window);
    rollNoCaption->setObjectName(QStringLiteral("Label1"));
    rollNoCaption->setFont(font);
    number = new QLabel(QStringLiteral("0"), window);
    number->setObjectName(QStringLiteral("lblNumber"));
    number->setFont(designFont(QStringLiteral("Verdana"), 12, true));
    number->setTextFormat(Qt::PlainText);

    // The words box is rewritten on every date change, which replaces any text typed into it.
    QObject::connect(birthDate, &QDateEdit::dateChanged, window,
                     [this](const QDate&) { showBirthDateWords(); });
    // Clicking the picture opens a file choice for it.
    QObject::connect(picture, &HeldPicture::clicked, picture, &HeldPicture::chooseFile);
}

// Reloads the class and transport lists from their tables while keeping what each box showed.
// setEditText restores the old text even if that text is no longer in the list.
void StudentBoxes::fillLists() {
    const QString classText = className->currentText();
    const QString routeText = transport->currentText();
    className->clear();
    className->addItems(studentparts::listColumn(QStringLiteral("SELECT lLevel FROM lClass")));
    className->setEditText(classText);
    transport->clear();
    transport->addItems(
        studentparts::listColumn(QStringLiteral("SELECT transport_code FROM T_Code")));
    transport->setEditText(routeText);
}

// Fee columns named in kept, and awrno if kept holds it, are skipped and keep StudentDetails'
// default values. A fee that cannot be read stops the loop, and no details are returned.
std::optional<StudentDetails> StudentBoxes::details(const QString& guardians,
                                                    const QSet<QString>& kept) const {
    StudentDetails d;
    // The fee boxes in the order they stand, each named by its caption.
    const std::tuple<QLineEdit*, const char*, Money*, const char*> fees[] = {
        {admissionFee, "Addmission Fee", &d.admissionFee, "admission_fee"},
        {annualFee, "Annual Fee", &d.annualFee, "annual_fee"},
        {tuitionFee, "Tuition Fee", &d.tuitionFee, "tuition_fee"},
        {transportFee, "Transport Fee", &d.transportFee, "transport_fee"},
        {hostelFee, "Hostel", &d.hostelFee, "hostel_fee"},
        {securityDeposit, "Security Deposit", &d.securityDeposit, "security_deposit"},
        {hostelAdmission, "Hostel Admission", &d.hostelAdmissionFee, "hostel_admission_fee"},
        {registrationFee, "Registration Fee", &d.registrationFee, "registration_fee"}};
    for (const auto& [box, caption, amount, column] : fees) {
        // A blank box is no fee, as a fee stored as Null shows blank.
        if (kept.contains(QLatin1String(column)) || box->text().trimmed().isEmpty())
            continue;
        // The caption is passed along so a box that cannot be read can be named.
        const std::optional<Money> read = AmountOfBox(box, QLatin1String(caption));
        if (!read)
            return std::nullopt;
        *amount = *read;
    }
    d.name = name->text();
    d.fname = fname->text();
    d.designation = designation->text();
    d.fatherNic = fatherNic->text();
    d.location = location->text();
    d.permanentAddress = permanentAddress->text();
    d.transportCode = transport->currentText();
    d.phone = phone->text();
    d.mobile = mobile->text();
    d.birthDate = birthDate->date();
    d.birthDateWords = birthWords->text();
    d.gender = gender->currentText();
    d.admissionDate = admissionDate->date();
    d.className = className->currentText();
    d.previousSchool = previousSchool->text();
    d.yearsAttended = yearsAttended->text();
    if (!kept.contains(QStringLiteral("awrno")))
        d.awrno = ReadLenientAmount(awrno->text());
    d.bloodType = bloodType->text();
    d.disabilities = disabilities->text();
    d.domicile = domicile->text();
    d.allergies = allergies->text();
    d.guardians = guardians;
    d.picture = picture->bytes();
    d.religion = religion->currentText();
    return d;
}

void StudentBoxes::noteShown(ShownRecord& shown) const {
    // Pairs each database column name with the control that shows it and hands the list to
    // ShownRecord::note; Starting Month is not in the list.
    shown.note({{QStringLiteral("name"), name},
                {QStringLiteral("fname"), fname},
                {QStringLiteral("designation"), designation},
                {QStringLiteral("father_nic_number"), fatherNic},
                {QStringLiteral("location"), location},
                {QStringLiteral("permanent_address"), permanentAddress},
                {QStringLiteral("Transport_Code"), transport},
                {QStringLiteral("phone"), phone},
                {QStringLiteral("mobile"), mobile},
                {QStringLiteral("birth_date"), birthDate},
                {QStringLiteral("birth_date_words"), birthWords},
                {QStringLiteral("gender"), gender},
                {QStringLiteral("admission_date"), admissionDate},
                {QStringLiteral("class"), className},
                {QStringLiteral("admission_fee"), admissionFee},
                {QStringLiteral("annual_fee"), annualFee},
                {QStringLiteral("security_deposit"), securityDeposit},
                {QStringLiteral("previous_school"), previousSchool},
                {QStringLiteral("years_attended"), yearsAttended},
                {QStringLiteral("awrno"), awrno},
                {QStringLiteral("blood_type"), bloodType},
                {QStringLiteral("disabilities"), disabilities},
                {QStringLiteral("domicile"), domicile},
                {QStringLiteral("allergies"), allergies},
                {QStringLiteral("picture"), picture},
                {QStringLiteral("tuition_fee"), tuitionFee},
                {QStringLiteral("transport_fee"), transportFee},
                {QStringLiteral("religion"), religion},
                {QStringLiteral("hostel_admission_fee"), hostelAdmission},
                {QStringLiteral("hostel_fee"), hostelFee},
                {QStringLiteral("registration_fee"), registrationFee}});
}

void StudentBoxes::showStoredPicture(const QByteArray& bytes) {
    // Shows the stored bytes if the picture accepts them. Otherwise it shows the missing-picture
    // state and keeps the bytes. Either way the source is then set to the sp file in the program
    // folder.
    if (!picture->take(bytes))
        picture->showMissingKeeping(bytes);
    picture->setSource(ProgramFolder::file(QStringLiteral("sp")));
}

void StudentBoxes::showBirthDateWords() {
    // The words are always derived from the date now in the picker.
    birthWords->setText(BirthDateWords(birthDate->date()));
}

} // namespace qm
