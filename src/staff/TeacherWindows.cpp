/*
 * Builds the two teacher windows around one shared set of boxes: one window adds a teacher, the
 * other finds, changes and prints a stored teacher. buildFields lays out the boxes for both
 * windows, and `modify` picks the record window's captions, list kinds and remarks placement.
 * TeacherFields::read turns the boxes into a TeacherRecord, and show fills them from one.
 * noteShown records what each column's control shows, so the record window can later ask which
 * columns were left untouched. The record window must load a teacher before Update or Print ID
 * act: loading sets the loaded id, the stored copy and the noted state, and clearToOpened resets
 * all three.
 */
#include "staff/TeacherWindows.h"

#include "core/Clock.h"
#include "core/DbError.h"
#include "core/Failures.h"
#include "core/Messages.h"
#include "core/NoPicture.h"
#include "core/TypedAmount.h"
#include "db/Database.h"
#include "db/NextNumber.h"
#include "reports/MainReportControls.h"
#include "staff/StaffPrints.h"
#include "ui/ChildWindow.h"
#include "ui/Colors.h"
#include "ui/DataReplaced.h"
#include "ui/EmptyPlaceholder.h"
#include "ui/FormParts.h"
#include "ui/MainFrame.h"
#include "ui/RefusedBox.h"
#include "ui/SelectAllOnFocus.h"
#include "ui/StyledButton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace qm {

namespace {

using namespace staffparts;

// Background colours of the frames and the remarks box; kControls also colours the record window's
// select frame.
const QColor kPersonal(192, 255, 192);
const QColor kService(192, 192, 255);
const QColor kAcademics(255, 192, 192);
const QColor kControls(192, 255, 255);
const QColor kRemarks(255, 255, 192);

// Turns a Latin-1 literal into a QString, for the captions and object names kept as plain char
// strings in the tables below.
QString name(const char* text) {
    return QString::fromLatin1(text);
}

// The captions and names of the qualification boxes, in the order of their
// columns, and where each stands in the three columns of "Academics".
struct Degree {
    const char* caption;
    const char* name;
    int column;
    int row;
};
// The index of an entry here is also the index into TeacherFields::degrees and
// TeacherRecord::degrees, so reordering entries changes which stored degree each box shows. A box
// is placed at 120 + column*1140 across and 360 + row*390 down: PTC, at column 0 and row 3, lands
// at 120, 1530, inside the 2040-high frame.
constexpr std::array<Degree, 10> kDegrees = {{
    {"MA", "Check2", 0, 1},
    {"MSc", "Check1", 0, 0},
    {"BA", "Check4", 1, 1},
    {"BSc", "Check3", 1, 0},
    {"FA", "Check6", 2, 1},
    {"FSc", "Check5", 2, 0},
    {"MEd", "Check7", 0, 2},
    {"BEd", "Check8", 1, 2},
    {"CT", "Check9", 2, 2},
    {"PTC", "Check10", 0, 3},
}};

// The frames of the teacher's boxes, from `top` down; `modify` gives the
// record window's captions and kinds.
TeacherFields buildFields(QWidget* outer, int top, bool modify) {
    // Every pointer of the struct is filled below; the struct only points at the widgets and
    // deletes none of them.
    TeacherFields f;
    QGroupBox* personal = frame(outer, QStringLiteral("Personal"), kPersonal,
                                QStringLiteral("Frame2"), 120, top, 5400, 6360);
    // The id box is read-only and disabled, so it only shows numbers set by code: a proposal in
    // the new-teacher window, or the loaded id in the record window.
    f.id = row(personal, lineBox(personal, name("Text13")), QStringLiteral("Teacher ID:"), 120, 360,
               1800, 1200);
    f.id->setReadOnly(true);
    f.id->setEnabled(false);
    auto* pictureCaption = parts::label(personal, QStringLiteral("Picture:"), windowFont());
    parts::placeAt(pictureCaption, 120, 840, 1700, 255);
    f.picture = new HeldPicture(QStringLiteral("Image1"), personal);
    f.picture->setAlignment(Qt::AlignCenter);
    parts::placeAt(f.picture, 1920, 840, 1680, 1920);
    f.addPic = button(personal, QStringLiteral("Add Pic"), 3720, 840, 855, 855);
    f.takePic = button(personal, QStringLiteral("Take Pic"), 3720, 1800, 855, 855);

    // next() hands out the current y and then moves it down 420, so rows are 420 apart: the
    // Personal rows take 2880, 3300, 3720 and so on, and the eighth, Experience, lands at 2880 +
    // 7*420 = 5820.
    int y = 2880;
    auto next = [&y] {
        const int at = y;
        y += 420;
        return at;
    };
    f.name = row(personal, lineBox(personal, name("Text1")), QStringLiteral("Name:"), 120, next(),
                 1800, 3360);
    f.gender = row(
        personal,
        typingList(personal, name("Combo3"), {QStringLiteral("Male"), QStringLiteral("Female")}),
        QStringLiteral("Gender:"), 120, next(), 1800, 3360);
    // Only the caption differs between the windows; the box and its object name are the same.
    f.nicNumber = row(personal, lineBox(personal, name("Text2")),
                      modify ? QStringLiteral("NIC Number:") : QStringLiteral("CNIC Number:"), 120,
                      next(), 1800, 3360);
    f.address = row(personal, lineBox(personal, name("Text3")), QStringLiteral("Address:"), 120,
                    next(), 1800, 3360);
    f.birthDate = row(personal, datePicker(personal, name("DTPicker3"), birthStart()),
                      QStringLiteral("Date of Birth:"), 120, next(), 1800, 3360);
    f.landline = row(personal, lineBox(personal, name("Text5")), QStringLiteral("Landline:"), 120,
                     next(), 1800, 3360);
    f.mobile = row(personal, lineBox(personal, name("Text6")), QStringLiteral("Mobile:"), 120,
                   next(), 1800, 3360);
    f.experience = row(personal, lineBox(personal, name("Text8")), QStringLiteral("Experience:"),
                       120, next(), 1800, 3360);

    QGroupBox* service = frame(outer, QStringLiteral("Service"), kService, QStringLiteral("Frame3"),
                               5640, top, 5400, 4200);
    // Restarting y at 360 gives the Service rows their own sequence: signing date at 360, expiry
    // at 780, account at 1200, and so on up to transport charges at 3720, inside the 4200-high
    // frame.
    y = 360;
    const QDate today = Clock::today();
    f.contractSigning = row(service, datePicker(service, name("DTPicker1"), today),
                            QStringLiteral("Contract Signing Date:"), 120, next(), 2640, 2520);
    // The expiry defaults to 730 days after today; clearToOpened sets the same default again.
    f.contractExpiry = row(service, datePicker(service, name("DTPicker2"), today.addDays(730)),
                           QStringLiteral("Contract Expiry Date:"), 120, next(), 2640, 2520);
    f.account = row(service, lineBox(service, name("Text14")), QStringLiteral("Account Number:"),
                    120, next(), 2640, 2520);
    // The account number is display only: it is filled by the new window's proposal or by show(),
    // and read() never takes it back.
    f.account->setReadOnly(true);
    f.account->setEnabled(false);
    // Status is a checkbox with an empty caption beside its "Status:" label, checked by default;
    // read() stores its state as `serving`.
    f.status = row(service, checkBox(service, QString(), name("Check11")),
                   QStringLiteral("Status:"), 120, next(), 2640, 2520);
    f.status->setChecked(true);
    // The record window gets a typing list and the new-teacher window a pick list; each window's
    // constructor fills it with route codes.
    f.transportCode = row(
        service, modify ? typingList(service, name("Combo4")) : pickList(service, name("Combo4")),
        QStringLiteral("Transport Code:"), 120, next(), 2640, 2520);
    f.basicSalary = row(service, lineBox(service, name("Text7")), QStringLiteral("Basic Salary:"),
                        120, next(), 2640, 2520);
    f.allowance = row(service, lineBox(service, name("Text12")), QStringLiteral("Allowance:"), 120,
                      next(), 2640, 2520);
    f.increments = row(service, lineBox(service, name("Text4")), QStringLiteral("Increments:"), 120,
                       next(), 2640, 2520);
    f.transportCharges = row(service, lineBox(service, name("Text11")),
                             QStringLiteral("Transport Charges:"), 120, next(), 2640, 2520);

    // Academics and Controls sit 4320 below `top`, which is the 4200-high Service frame plus a 120
    // gap; Academics spans 5640 to 9240 and Controls 9360 to 11040.
    QGroupBox* academics = frame(outer, QStringLiteral("Academics"), kAcademics,
                                 QStringLiteral("Frame4"), 5640, top + 4320, 3600, 2040);
    for (size_t i = 0; i < kDegrees.size(); ++i) {
        const Degree& d = kDegrees[i];
        f.degrees[i] = checkBox(academics, name(d.caption), name(d.name));
        parts::fillBackground(f.degrees[i], kAcademics);
        parts::placeAt(f.degrees[i], 120 + d.column * 1140, 360 + d.row * 390, 1080, 300);
    }
    QGroupBox* controls = frame(outer, QStringLiteral("Controls"), kControls,
                                QStringLiteral("Frame5"), 9360, top + 4320, 1680, 2040);
    // Each window places its own buttons in this frame through `controls`.
    f.controls = controls;

    // The record window has the remarks along its right edge, the new-teacher
    // window across its bottom.
    auto* remarksCaption = parts::label(outer, QStringLiteral("Comments or Remarks"), windowFont());
    f.remarks = multiBox(outer, name("Text10"));
    parts::fillBackground(f.remarks, kRemarks);
    parts::setPaletteColor(f.remarks, QPalette::Base, kRemarks);
    // In the record window the remarks box is 6000 tall from top+360, so it ends at top+6360,
    // level with the bottom of Personal. In the new window it sits below the frames at top+6780
    // and is 10920 wide, spanning 120 to 11040 under both columns.
    if (modify) {
        parts::placeAt(remarksCaption, 11160, top + 60, 2640, 255);
        parts::placeAt(f.remarks, 11160, top + 360, 2640, 6000);
    } else {
        parts::placeAt(remarksCaption, 120, top + 6480, 3000, 255);
        parts::placeAt(f.remarks, 120, top + 6780, 10920, 900);
    }
    // The caption becomes the box's buddy, so a shortcut on the label would move focus to the
    // remarks box.
    remarksCaption->setBuddy(f.remarks);
    return f;
}

// The amount in a box, or none after the refusal naming the box.
std::optional<Money> amount(QLineEdit* box, const char* caption) {
    // The caption is passed so that a refusal can name the box; an empty result means the user has
    // already been told why.
    return AmountOfBox(box, QLatin1String(caption));
}

} // namespace

// Starts from a copy of `stored`, so a kept amount keeps its stored value; every other field is
// overwritten from the boxes whether or not it is in `kept`.
std::optional<TeacherRecord> TeacherFields::read(const QSet<QString>& kept,
                                                 const TeacherRecord& stored) const {
    TeacherRecord t = stored;
    // In the order of kSalaryColumns.
    const struct {
        const char* caption;
        QLineEdit* box;
        Money TeacherRecord::*amount;
    } amounts[] = {{"Basic Salary", basicSalary, &TeacherRecord::baseSalary},
                   {"Increments", increments, &TeacherRecord::increments},
                   {"Allowance", allowance, &TeacherRecord::allowance},
                   {"Transport Charges", transportCharges, &TeacherRecord::transportCharges}};
    for (size_t i = 0; i < std::size(amounts); ++i) {
        // A kept column's box is not parsed at all, so whatever it holds cannot refuse the record.
        if (kept.contains(QLatin1String(kSalaryColumns[i])))
            continue;
        // The first refused amount stops the read: later boxes are not checked and nothing else is
        // taken from the boxes.
        const std::optional<Money> typed = amount(amounts[i].box, amounts[i].caption);
        if (!typed)
            return std::nullopt;
        t.*amounts[i].amount = *typed;
    }
    // The net-salary check runs only when NetSalaryWritten allows it for this kept set. It sees
    // `t`, which mixes stored values for the kept amounts with the typed ones; a non-empty refusal
    // is shown here and the read fails.
    if (NetSalaryWritten(kept)) {
        const QString refusal = NetSalaryRefusal(t);
        if (!refusal.isEmpty()) {
            Messages::show(refusal);
            return std::nullopt;
        }
    }
    t.name = name->text();
    t.gender = gender->currentText();
    t.nicNumber = nicNumber->text();
    t.address = address->text();
    t.landline = landline->text();
    for (size_t i = 0; i < degrees.size(); ++i)
        t.degrees[i] = degrees[i]->isChecked();
    t.experience = experience->text();
    t.birthDate = birthDate->date();
    t.contractSigning = contractSigning->date();
    t.transportCode = transportCode->currentText();
    t.mobile = mobile->text();
    t.serving = status->isChecked();
    t.contractExpiry = contractExpiry->date();
    t.remarks = staffparts::text(remarks);
    // Empty picture bytes are replaced with MissingPictureBytes, so the returned record never
    // carries an empty picture.
    t.picture = picture->bytes().isEmpty() ? MissingPictureBytes() : picture->bytes();
    return t;
}

// Pairs each column name with the control that shows it. The degree boxes use kDegreeColumns at
// the same index as kDegrees. The id and account boxes are not noted.
void TeacherFields::noteShown(ShownRecord& shown) const {
    shown.note({{QStringLiteral("name"), name},
                {QStringLiteral("gender"), gender},
                {QStringLiteral("nic_number"), nicNumber},
                {QStringLiteral("address"), address},
                {QStringLiteral("landline"), landline},
                {QStringLiteral("experience"), experience},
                {QStringLiteral("birth_date"), birthDate},
                {QStringLiteral("contract_signing_date"), contractSigning},
                {QStringLiteral("transport_charges"), transportCharges},
                {QStringLiteral("transport_code"), transportCode},
                {QStringLiteral("base_salary"), basicSalary},
                {QStringLiteral("increments"), increments},
                {QStringLiteral("mobile"), mobile},
                {QStringLiteral("allowance"), allowance},
                {QStringLiteral("status"), status},
                {QStringLiteral("contract_expiry_date"), contractExpiry},
                {QStringLiteral("remarks"), remarks},
                {QStringLiteral("picture"), picture}});
    for (size_t i = 0; i < degrees.size(); ++i)
        shown.note(QLatin1String(kDegreeColumns[i]), degrees[i]);
}

// Fills every box from `t`; LoadTeacherRecord calls it after each successful find without clearing
// the boxes first.
void TeacherFields::show(const TeacherRecord& t) {
    id->setText(QString::number(t.id));
    name->setText(t.name);
    gender->setEditText(t.gender);
    nicNumber->setText(t.nicNumber);
    address->setText(t.address);
    landline->setText(t.landline);
    for (size_t i = 0; i < degrees.size(); ++i)
        degrees[i]->setChecked(t.degrees[i]);
    experience->setText(t.experience);
    // For each of the three dates, an invalid stored date leaves the picker's current date in
    // place.
    if (t.birthDate.isValid())
        birthDate->setDate(t.birthDate);
    if (t.contractSigning.isValid())
        contractSigning->setDate(t.contractSigning);
    transportCharges->setText(t.transportCharges.toString());
    transportCode->setEditText(t.transportCode);
    basicSalary->setText(t.baseSalary.toString());
    increments->setText(t.increments.toString());
    mobile->setText(t.mobile);
    allowance->setText(t.allowance.toString());
    status->setChecked(t.serving);
    if (t.contractExpiry.isValid())
        contractExpiry->setDate(t.contractExpiry);
    remarks->setPlainText(t.remarks);
    account->setText(QString::number(t.account));
    // A record stored without a picture, or with bytes that show nothing,
    // shows and keeps the missing-picture image.
    if (!picture->take(t.picture))
        picture->showMissing();
}

NewTeacherWindow::NewTeacherWindow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("teach"));
    setWindowTitle(QStringLiteral("Add New Teaching Staff"));
    setFont(windowFont());
    parts::fillBackground(this, colors::kWhite);
    QGroupBox* outer = frame(this, QStringLiteral("Add New Teacher"), colors::kWhite,
                             QStringLiteral("Frame1"), 120, 120, 11280, 8400);
    // The boxes start 360 down inside the 11280 by 8400 outer frame, and the remarks run across
    // the bottom because `modify` is false.
    m_fields = buildFields(outer, 360, false);
    TeacherFields& f = m_fields;
    // Status stays checked and cannot be changed here, so read() gives every teacher added in this
    // window `serving` set.
    f.status->setEnabled(false);
    // Square, as "Add Pic" and "Take Pic".
    auto* save = button(f.controls, QStringLiteral("Save"), 472, 360, 735, 735);
    // An x of 472 centres the 735-wide buttons in the 1680-wide controls frame, since (1680 - 735)
    // / 2 = 472.5.
    auto* cancel = button(f.controls, QStringLiteral("Cancel"), 472, 1200, 735, 735);

    for (QLineEdit* box : {f.name, f.nicNumber, f.address, f.landline, f.mobile}) {
        EmptyPlaceholder::start(box);
        SelectAllOnFocus(box);
    }
    // Experience starts as "No" instead of a placeholder, but it still selects all on focus like
    // the text boxes above.
    f.experience->setText(QStringLiteral("No"));
    SelectAllOnFocus(f.experience);
    for (QLineEdit* box : {f.basicSalary, f.allowance, f.increments, f.transportCharges})
        EmptyPlaceholder::startMoney(box);
    f.remarks->setPlainText(EmptyPlaceholder::text());
    f.picture->showMissing();

    // A database failure is only logged, so the window still opens; whatever the failed step and
    // later steps would have filled stays empty.
    try {
        Connection& db = DbConnection();
        // The numbers are proposals: the account number is taken again when saving.
        f.account->setText(QString::number(NextNumber(db, Numbering::AccountNumber)));
        // The id is proposed only when LastStoredNumber returns a valid last id; otherwise the id
        // box stays empty.
        if (LastStoredNumber(db, QStringLiteral("teacher"), QStringLiteral("id"),
                             LastBy::HighestNumber)
                .isValid())
            f.id->setText(QString::number(NextNumber(db, Numbering::TeacherId)));
        f.transportCode->addItems(RouteCodes(db));
        // Index -1 leaves no route preselected after the codes are added.
        f.transportCode->setCurrentIndex(-1);
    } catch (const DbError& error) {
        LogFailure(QStringLiteral("The new teacher's numbers and the routes could not be read."),
                   error);
    }

    // Wires Add Pic and Take Pic to this window's picture, passing CaptureNewTeacher; the record
    // window passes CaptureTeacherRecord instead.
    ConnectPictureButtons(f.picture, f.addPic, f.takePic, CaptureNewTeacher);
    connect(save, &QPushButton::clicked, this, &NewTeacherWindow::SaveTeacher);
    connect(cancel, &QPushButton::clicked, this, [this] { closeWindow(this); });
}

NewTeacherWindow::~NewTeacherWindow() = default;

// read() is called with its default arguments, so all four amounts are parsed. A refusal or a
// DbError leaves the window open with the typed data. After AddTeacher, the window shows the id
// and account now in the record, announces a new row in the accounts lists, and closes.
void NewTeacherWindow::SaveTeacher() {
    std::optional<TeacherRecord> teacher = m_fields.read();
    if (!teacher)
        return;
    try {
        AddTeacher(DbConnection(), *teacher);
    } catch (const DbError& error) {
        ShowFailure(QStringLiteral("The teacher was not added."), error);
        return;
    }
    m_fields.account->setText(QString::number(teacher->account));
    m_fields.id->setText(QString::number(teacher->id));
    AnnounceRowsAdded(ListedRows::Accounts);
    Messages::show(QStringLiteral("Teacher Added to Database."));
    closeWindow(this);
}

TeacherRecordWindow::TeacherRecordWindow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ModTeach"));
    setWindowTitle(QStringLiteral("Modify Teacher's Data"));
    setFont(windowFont());
    parts::fillBackground(this, colors::kWhite);
    QGroupBox* outer = frame(this, QStringLiteral("Modify Teacher Data"), colors::kWhite,
                             QStringLiteral("Frame1"), 120, 120, 14040, 8280);
    QGroupBox* select = frame(outer, QStringLiteral("Select Teacher to Modify"), kControls,
                              QStringLiteral("Frame6"), 120, 300, 13680, 1200);
    // Each search gives its frame title, the object names of its list and Show button, the frame
    // colour, and the key LoadTeacherRecord searches by.
    struct Search {
        const char* title;
        const char* list;
        const char* show;
        QColor color;
        TeacherKey key;
    };
    const std::array<Search, 3> searches = {{
        {"Search By ID", "Combo1", "ShowById", QColor(255, 192, 192), TeacherKey::Id},
        {"Search By Name:", "Combo2", "ShowByName", QColor(255, 192, 255), TeacherKey::Name},
        {"Search By Account No:", "Combo5", "ShowByAccount", QColor(255, 224, 192),
         TeacherKey::Account},
    }};
    // The frames sit 4500 apart, at 120, 4620 and 9120, each 4380 wide, so the last ends at 13500
    // inside the 13680-wide select frame; their object names run from Search0 to Search2.
    for (size_t i = 0; i < searches.size(); ++i) {
        const Search& s = searches[i];
        QGroupBox* box = frame(select, name(s.title), s.color, QStringLiteral("Search%1").arg(i),
                               120 + int(i) * 4500, 300, 4380, 780);
        m_lists[i] = pickList(box, name(s.list));
        parts::placeAt(m_lists[i], 120, 330, 2880, 330);
        StyledButton* show = button(box, QStringLiteral("Show"), 3120, 270, 1080, 420);
        show->setObjectName(name(s.show));
        QComboBox* list = m_lists[i];
        const TeacherKey key = s.key;
        // Choosing an item and pressing Show both load by the list's current text. Because `this`
        // is the context, both connections end with the window.
        connect(list, &QComboBox::activated, this,
                [this, list, key] { LoadTeacherRecord(key, list->currentText()); });
        connect(show, &QPushButton::clicked, this,
                [this, list, key] { LoadTeacherRecord(key, list->currentText()); });
    }

    // The boxes start at 1620, below the select frame, which ends at 300 + 1200 = 1500; the
    // remarks go on the right because `modify` is true.
    m_fields = buildFields(outer, 1620, true);
    TeacherFields& f = m_fields;
    // The three buttons are 540 apart, at 300, 840 and 1380, each 1215 wide in the 1680-wide
    // frame.
    auto* update = button(f.controls, QStringLiteral("Update"), 240, 300, 1215, 450);
    m_printId = button(f.controls, QStringLiteral("Print ID"), 240, 840, 1215, 450);
    auto* cancel = button(f.controls, QStringLiteral("Cancel"), 240, 1380, 1215, 450);

    // As in the new window, a failure is only logged, and the lists stay empty or partly filled.
    try {
        Connection& db = DbConnection();
        const TeacherLists lists = ReadTeacherLists(db);
        m_lists[0]->addItems(lists.ids);
        m_lists[1]->addItems(lists.names);
        m_lists[2]->addItems(lists.accounts);
        f.transportCode->addItems(RouteCodes(db));
    } catch (const DbError& error) {
        LogFailure(QStringLiteral("The teachers and routes could not be listed."), error);
    }
    // This runs even after a failure, so no list starts with a teacher chosen.
    for (QComboBox* list : m_lists)
        list->setCurrentIndex(-1);
    // The window starts with no loaded teacher, so Print ID is disabled and Update refuses until a
    // teacher is loaded.
    clearToOpened();

    ConnectPictureButtons(f.picture, f.addPic, f.takePic, CaptureTeacherRecord);
    connect(update, &QPushButton::clicked, this, &TeacherRecordWindow::UpdateTeacher);
    connect(m_printId, &QPushButton::clicked, this, &TeacherRecordWindow::PrintId);
    connect(cancel, &QPushButton::clicked, this, [this] { closeWindow(this); });
}

TeacherRecordWindow::~TeacherRecordWindow() = default;

// Returns every box to the state the constructor leaves and forgets the loaded id, the stored copy
// and the noted shown state; it runs when a search finds nothing or fails. The picture is cleared
// rather than set to the missing-picture image.
void TeacherRecordWindow::clearToOpened() {
    TeacherFields& f = m_fields;
    for (QLineEdit* box : {f.id, f.name, f.nicNumber, f.address, f.landline, f.mobile, f.experience,
                           f.account, f.basicSalary, f.allowance, f.increments, f.transportCharges})
        box->clear();
    f.gender->setCurrentIndex(-1);
    f.gender->setEditText(QString());
    f.transportCode->setCurrentIndex(-1);
    f.transportCode->setEditText(QString());
    for (QCheckBox* degree : f.degrees)
        degree->setChecked(false);
    f.status->setChecked(true);
    const QDate today = Clock::today();
    // The dates return to the same defaults that buildFields gives.
    f.birthDate->setDate(birthStart());
    f.contractSigning->setDate(today);
    f.contractExpiry->setDate(today.addDays(730));
    f.remarks->clear();
    f.picture->clearPicture();
    m_printId->setEnabled(false);
    m_loaded.reset();
    m_stored = TeacherRecord();
    m_shown.clear();
}

// A read failure is shown and then handled like a teacher not found: the window is cleared, so no
// earlier teacher stays loaded. When a teacher is found, Print ID is enabled only if the teacher
// is serving. The shown state is cleared and noted afresh, so every column starts out untouched.
void TeacherRecordWindow::LoadTeacherRecord(TeacherKey key, const QString& value) {
    std::optional<TeacherRecord> teacher;
    try {
        teacher = FindTeacher(DbConnection(), key, value);
    } catch (const DbError& error) {
        ShowFailure(QStringLiteral("The teacher could not be read."), error);
    }
    if (!teacher) {
        clearToOpened();
        return;
    }
    m_fields.show(*teacher);
    m_printId->setEnabled(teacher->serving);
    m_loaded = teacher->id;
    m_stored = *teacher;
    m_shown.clear();
    m_fields.noteShown(m_shown);
}

void TeacherRecordWindow::UpdateTeacher() {
    // Without a loaded teacher there is no row and no picture to store.
    if (!m_loaded) {
        Messages::show(QStringLiteral("Error in Getting the Picture File. Please try Again and "
                                      "spacify correct Picture file."));
        return;
    }
    // What the user did not change keeps its stored value, Null included.
    const QSet<QString> kept = m_shown.untouched();
    // Kept amounts come from m_stored instead of their boxes, so an untouched amount box is never
    // parsed.
    std::optional<TeacherRecord> teacher = m_fields.read(kept, m_stored);
    if (!teacher)
        return;
    // The id and account come from the loaded record, not from the boxes, so the account box's
    // text never reaches the update.
    teacher->id = *m_loaded;
    teacher->account = m_stored.account;
    bool written = false;
    try {
        // The call is qualified so that the namespace function runs instead of this member of the
        // same name, which would otherwise be found first.
        written = qm::UpdateTeacher(DbConnection(), *teacher, kept);
    } catch (const DbError& error) {
        ShowFailure(QStringLiteral("The teacher's data was not updated."), error);
        return;
    }
    // When nothing was written, m_stored and the noted state stay as they were before this
    // attempt.
    if (!written) {
        Messages::show(QStringLiteral("The teacher is no longer stored: nothing was written."));
        return;
    }
    // What the boxes show is now what is stored.
    m_stored = *teacher;
    // Noting again makes the values just written the base that the next untouched() compares
    // against.
    m_fields.noteShown(m_shown);
    Messages::show(QStringLiteral("Teacher Data Updated."));
}

// The refusal is shown against the ID list. Printing needs a current MainFrame; without one,
// nothing happens and nothing is said. The button is disabled for teachers who are not serving,
// but this method checks only that a teacher is loaded.
void TeacherRecordWindow::PrintId() {
    if (!m_loaded) {
        RefuseBox(m_lists[0], QStringLiteral("No teacher is loaded: choose a teacher first."));
        return;
    }
    if (MainFrame* main = MainFrame::current())
        PrintTeacherIdCard(main->reports().StudCer, *m_loaded);
}

} // namespace qm
