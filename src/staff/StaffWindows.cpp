/*
 * Builds and runs two windows for non-teaching staff: a form that adds a member, and a record
 * window that finds a member by id, name or account, writes changes back and prints an ID card.
 * Both windows lay out the same StaffFields through buildFields. read() turns the boxes into a
 * StaffRecord, show() fills them from one, and noteShown() records what each column's control
 * shows. The record window's state is m_loaded, m_stored and m_shown. clearToOpened() empties all
 * three, LoadStaffRecord() sets them, and UpdateStaff() and PrintIdCard() refuse to act until a
 * member is loaded.
 */
#include "staff/StaffWindows.h"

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

// Background colours of the "Accounts Data" and "Personal Data" frames that buildFields makes.
const QColor kAccountsData(192, 192, 255);
const QColor kPersonalData(192, 255, 192);

// The choices offered in the Designation/Post list.
QStringList posts() {
    return {QStringLiteral("Chairperson"),       QStringLiteral("Project Director"),
            QStringLiteral("Finance Director"),  QStringLiteral("Managing Director"),
            QStringLiteral("Director"),          QStringLiteral("Principal"),
            QStringLiteral("Administrator"),     QStringLiteral("Accounts Officer"),
            QStringLiteral("Transport Officer"), QStringLiteral("Public Relations Officer"),
            QStringLiteral("Caretaker"),         QStringLiteral("Support Staff"),
            QStringLiteral("Security Staff")};
}

// The two frames of the member's boxes from `top` down; `modify` adds the
// status and leaving date.
StaffFields buildFields(QWidget* outer, int top, bool modify) {
    StaffFields f;
    f.outer = outer;
    const QDate today = Clock::today();
    // The accounts frame holds two rows of boxes (1260 high), or three rows when `modify` adds
    // status and leaving date (1680 high).
    QGroupBox* accounts = frame(outer, QStringLiteral("Accounts Data"), kAccountsData,
                                QStringLiteral("Frame2"), 120, top, 12960, modify ? 1680 : 1260);
    f.accounts = accounts;
    // Left edges of the three box columns in the accounts frame: column(0) = 120, column(1) =
    // 4440, column(2) = 8760.
    auto column = [](int i) { return 120 + i * 4320; };
    f.id = row(accounts, lineBox(accounts, QStringLiteral("txtId")), QStringLiteral("Staff ID:"),
               column(0), 360, 2160, 1920);
    // The id is filled by the code, from the next number or a loaded record, so it is neither
    // typed nor focusable; the account box below is treated the same way.
    f.id->setReadOnly(true);
    f.id->setEnabled(false);
    f.appointmentDate = row(accounts, datePicker(accounts, QStringLiteral("dtAppointment"), today),
                            QStringLiteral("Date of Appointment:"), column(1), 360, 2160, 1920);
    // The contract expiry starts 730 days after today.
    f.contractExpiry =
        row(accounts, datePicker(accounts, QStringLiteral("dtExpiry"), today.addDays(730)),
            QStringLiteral("Contract Expiry:"), column(2), 360, 2160, 1920);
    f.account = row(accounts, lineBox(accounts, QStringLiteral("txtAccount")),
                    QStringLiteral("Account Number:"), column(0), 780, 2160, 1920);
    f.account->setReadOnly(true);
    f.account->setEnabled(false);
    f.monthlySalary = row(accounts, lineBox(accounts, QStringLiteral("txtSalary")),
                          QStringLiteral("Monthly Salary:"), column(1), 780, 2160, 1920);
    f.designation = row(accounts, typingList(accounts, QStringLiteral("cboPost"), posts()),
                        QStringLiteral("Designation/Post:"), column(2), 780, 2160, 1920);
    // Without `modify`, status and leavingDate stay nullptr, and read() checks for that before
    // using them.
    if (modify) {
        f.status = row(accounts, checkBox(accounts, QString(), QStringLiteral("chkStatus")),
                       QStringLiteral("Status:"), column(0), 1200, 2160, 1920);
        f.leavingDate =
            row(accounts, datePicker(accounts, QStringLiteral("dtLeaving"), birthStart()),
                QStringLiteral("Date of Leaving:"), column(1), 1200, 2160, 1920);
    }

    // The personal frame starts 120 below the accounts frame: 1680 + 120 = 1800 with `modify`,
    // 1260 + 120 = 1380 without. From the record window's top of 1620 it starts at 3420.
    const int personalTop = top + (modify ? 1800 : 1380);
    QGroupBox* personal = frame(outer, QStringLiteral("Personal Data"), kPersonalData,
                                QStringLiteral("Frame3"), 120, personalTop, 12960, 4260);
    f.personal = personal;
    // Rows of the left column start at 120 and rows of the right column at 4320, all 330 high, so
    // the left row's 1560 + 2400 ends at 4080, before the right column.
    auto left = [personal](QWidget* control, const char* caption, int y) {
        placeRow(personal, control, QString::fromLatin1(caption), 120, y, 1560, 2400, 330);
    };
    auto right = [personal](QWidget* control, const char* caption, int y) {
        // "Transport Charges:" needs the wider caption in the Linux fonts.
        placeRow(personal, control, QString::fromLatin1(caption), 4320, y, 1980, 1740, 330);
    };
    f.name = lineBox(personal, QStringLiteral("txtName"));
    left(f.name, "Name:", 360);
    f.gender = typingList(personal, QStringLiteral("cboGender"),
                          {QStringLiteral("Male"), QStringLiteral("Female")});
    left(f.gender, "Gender:", 780);
    f.birthDate = datePicker(personal, QStringLiteral("dtBirth"), birthStart());
    right(f.birthDate, "Date of Birth:", 780);
    f.fatherName = lineBox(personal, QStringLiteral("txtFather"));
    left(f.fatherName, "Father's Name:", 1200);
    f.nicNumber = lineBox(personal, QStringLiteral("txtNic"));
    left(f.nicNumber, "NIC Number:", 1620);
    f.transportCode = typingList(personal, QStringLiteral("cboRoute"));
    right(f.transportCode, "Transport Code:", 1620);
    f.landline = lineBox(personal, QStringLiteral("txtLandline"));
    left(f.landline, "Landline:", 2040);
    f.transportCharges = lineBox(personal, QStringLiteral("txtTransport"));
    right(f.transportCharges, "Transport Charges:", 2040);
    f.mobile = lineBox(personal, QStringLiteral("txtMobile"));
    left(f.mobile, "Mobile:", 2460);
    f.address = multiBox(personal, QStringLiteral("txtAddress"));
    // Address and remarks are placed directly rather than through left/right, because those
    // helpers fix the height at 330 and these boxes need 1080.
    placeRow(personal, f.address, QStringLiteral("Address:"), 120, 2940, 1560, 2400, 1080);
    f.remarks = multiBox(personal, QStringLiteral("txtRemarks"));
    placeRow(personal, f.remarks, QStringLiteral("Remarks:"), 4320, 2940, 1800, 4440, 1080);

    // The picture spans 300 to 2100. The two 855-high buttons beside it, at 300 and 1245, end at
    // the same 2100.
    f.picture = new HeldPicture(QStringLiteral("Image1"), personal);
    f.picture->setAlignment(Qt::AlignCenter);
    parts::placeAt(f.picture, 10200, 300, 1440, 1800);
    f.addPic = button(personal, QStringLiteral("Add Pic"), 11760, 300, 855, 855);
    f.takePic = button(personal, QStringLiteral("Take Pic"), 11760, 1245, 855, 855);
    return f;
}

// The frame's caption in one colour, the text of its boxes and lists in another.
void colourFrameTexts(QWidget* frame, const QColor& caption, const QColor& text) {
    // findChildren searches recursively, so it also reaches the line edits that Qt creates inside
    // date pickers and editable lists within the frame.
    parts::setPaletteColor(frame, QPalette::WindowText, caption);
    for (QLineEdit* box : frame->findChildren<QLineEdit*>())
        parts::setPaletteColor(box, QPalette::Text, text);
    for (QPlainTextEdit* box : frame->findChildren<QPlainTextEdit*>())
        parts::setPaletteColor(box, QPalette::Text, text);
    for (QComboBox* list : frame->findChildren<QComboBox*>())
        parts::setPaletteColor(list, QPalette::Text, text);
}

} // namespace

std::optional<StaffRecord> StaffFields::read(const QSet<QString>& kept,
                                             const StaffRecord& stored) const {
    // Starting from `stored` keeps every member that the boxes do not set, such as id and account,
    // at its stored value.
    StaffRecord s = stored;
    s.name = name->text();
    s.designation = designation->currentText();
    s.gender = gender->currentText();
    s.nicNumber = nicNumber->text();
    s.address = staffparts::text(address);
    s.landline = landline->text();
    s.birthDate = birthDate->date();
    s.appointmentDate = appointmentDate->date();
    // The column names here must match the ones noteShown() uses, because `kept` is built from
    // those names.
    const struct {
        const char* column;
        const char* caption;
        QLineEdit* box;
        QString StaffRecord::*amount;
    } amounts[] = {{"monthly_salary", "Monthly Salary", monthlySalary, &StaffRecord::monthlySalary},
                   {"transport_charges", "Transport Charges", transportCharges,
                    &StaffRecord::transportCharges}};
    for (const auto& a : amounts) {
        // An amount the user did not change is neither parsed nor checked; the stored string
        // stays, even if the box shows a placeholder.
        if (kept.contains(QLatin1String(a.column)))
            continue;
        const std::optional<Money> typed = AmountOfBox(a.box, QLatin1String(a.caption));
        // One refused amount refuses the whole record, and none of the other boxes are used.
        if (!typed)
            return std::nullopt;
        s.*a.amount = typed->toString();
    }
    s.transportCode = transportCode->currentText();
    s.mobile = mobile->text();
    // The new-staff form has no status box, so a new member is always recorded as serving.
    s.serving = status ? status->isChecked() : true;
    if (leavingDate)
        s.leavingDate = leavingDate->date();
    s.contractExpiry = contractExpiry->date();
    s.remarks = staffparts::text(remarks);
    // An empty picture is stored as MissingPictureBytes() rather than as nothing.
    s.picture = picture->bytes().isEmpty() ? MissingPictureBytes() : picture->bytes();
    return s;
}

void StaffFields::noteShown(ShownRecord& shown) const {
    // Column names paired with the controls that show them. status and leavingDate are nullptr in
    // the new-staff form, which is why only the record window calls this.
    shown.note({{QStringLiteral("name"), name},
                {QStringLiteral("designation"), designation},
                {QStringLiteral("gender"), gender},
                {QStringLiteral("nic_number"), nicNumber},
                {QStringLiteral("address"), address},
                {QStringLiteral("landline"), landline},
                {QStringLiteral("birth_date"), birthDate},
                {QStringLiteral("appointment_date"), appointmentDate},
                {QStringLiteral("transport_charges"), transportCharges},
                {QStringLiteral("transport_code"), transportCode},
                {QStringLiteral("monthly_salary"), monthlySalary},
                {QStringLiteral("mobile"), mobile},
                {QStringLiteral("status"), status},
                {QStringLiteral("leaving_date"), leavingDate},
                {QStringLiteral("contract_expiry_date"), contractExpiry},
                {QStringLiteral("remarks"), remarks},
                {QStringLiteral("picture"), picture}});
}

void StaffFields::show(const StaffRecord& s) {
    id->setText(QString::number(s.id));
    name->setText(s.name);
    designation->setEditText(s.designation);
    gender->setEditText(s.gender);
    nicNumber->setText(s.nicNumber);
    address->setPlainText(s.address);
    landline->setText(s.landline);
    // A null stored date leaves the picker on whatever it showed before, since a picker cannot
    // show a null date; the same holds for the appointment and expiry dates below.
    if (s.birthDate.isValid())
        birthDate->setDate(s.birthDate);
    if (s.appointmentDate.isValid())
        appointmentDate->setDate(s.appointmentDate);
    transportCharges->setText(s.transportCharges);
    transportCode->setEditText(s.transportCode);
    monthlySalary->setText(s.monthlySalary);
    mobile->setText(s.mobile);
    if (s.contractExpiry.isValid())
        contractExpiry->setDate(s.contractExpiry);
    remarks->setPlainText(s.remarks);
    account->setText(QString::number(s.account));
    // Status and leaving date are not set here; LoadStaffRecord() sets them after this call.
    if (!picture->take(s.picture))
        picture->showMissing();
}

NewStaffWindow::NewStaffWindow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("NewStaff"));
    setWindowTitle(QStringLiteral("Add Non-Teaching Staff"));
    setFont(windowFont());
    parts::fillBackground(this, colors::kWhite);
    QGroupBox* outer = frame(this, QStringLiteral("Add New Non-Teaching Staff"), colors::kWhite,
                             QStringLiteral("Frame1"), 120, 120, 13320, 6720);
    outer->setFont(designFont(QStringLiteral("Verdana"), 9.75, true));
    // Fields start at 360 inside the outer frame; with no `modify`, the personal frame follows at
    // 360 + 1380 = 1740.
    m_fields = buildFields(outer, 360, false);
    StaffFields& f = m_fields;
    auto* save = button(outer, QStringLiteral("Save"), 9480, 6120, 1680, 420);
    auto* cancel = button(outer, QStringLiteral("Cancel"), 11280, 6120, 1680, 420);

    // Each free-text box starts with a placeholder and selects its text on focus. The two amount
    // boxes use the money form of the placeholder instead.
    for (QLineEdit* box : {f.name, f.fatherName, f.nicNumber, f.landline, f.mobile}) {
        EmptyPlaceholder::start(box);
        SelectAllOnFocus(box);
    }
    EmptyPlaceholder::start(f.address);
    EmptyPlaceholder::start(f.remarks);
    SelectAllOnFocus(f.address);
    SelectAllOnFocus(f.remarks);
    EmptyPlaceholder::startMoney(f.monthlySalary);
    EmptyPlaceholder::startMoney(f.transportCharges);
    f.picture->showMissing();
    colourFrameTexts(f.accounts, QColor(0, 0, 128), QColor(0, 0, 128));
    colourFrameTexts(f.personal, colors::kTextGreen, colors::kTextDarkGreen);

    // If numbering or the route read fails, the failure is only logged. The window still opens,
    // with empty id, account and route list.
    try {
        Connection& db = DbConnection();
        f.id->setText(QString::number(NextNumber(db, Numbering::StaffId)));
        // A proposal: the account number is taken again when saving.
        f.account->setText(QString::number(NextNumber(db, Numbering::AccountNumber)));
        f.transportCode->addItems(RouteCodes(db));
        // Adding items to an empty list makes the first item current, so the route is cleared
        // afterwards to leave no route chosen.
        f.transportCode->setCurrentIndex(-1);
        f.transportCode->setEditText(QString());
    } catch (const DbError& error) {
        LogFailure(
            QStringLiteral("The new staff member's numbers and the routes could not be read."),
            error);
    }

    ConnectPictureButtons(f.picture, f.addPic, f.takePic, CaptureNewStaff);
    connect(save, &QPushButton::clicked, this, &NewStaffWindow::SaveStaff);
    connect(cancel, &QPushButton::clicked, this, [this] { closeWindow(this); });
}

NewStaffWindow::~NewStaffWindow() = default;

void NewStaffWindow::SaveStaff() {
    // With no kept columns, every amount is parsed; a refused amount has already been reported, so
    // this returns without further message.
    std::optional<StaffRecord> member = m_fields.read();
    if (!member)
        return;
    try {
        // On failure the window stays open with everything the user typed.
        AddStaff(DbConnection(), *member);
    } catch (const DbError& error) {
        ShowFailure(QStringLiteral("The staff member was not added."), error);
        return;
    }
    // The boxes are refreshed from the record after AddStaff, replacing the numbers proposed when
    // the window opened.
    m_fields.account->setText(QString::number(member->account));
    m_fields.id->setText(QString::number(member->id));
    AnnounceRowsAdded(ListedRows::Accounts);
    Messages::show(QStringLiteral("New Staff Member Created."));
    closeWindow(this);
}

StaffRecordWindow::StaffRecordWindow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ModStaff"));
    setWindowTitle(QStringLiteral("Modify Staff Data"));
    setFont(windowFont());
    parts::fillBackground(this, colors::kWhite);
    QGroupBox* outer = frame(this, QStringLiteral("Modify Non-Teaching Staff"), colors::kWhite,
                             QStringLiteral("Frame1"), 120, 120, 13320, 8400);
    QGroupBox* select =
        frame(outer, QStringLiteral("Select Staff to Modify"), QColor(192, 255, 255),
              QStringLiteral("Frame6"), 120, 300, 10920, 1200);
    struct Search {
        const char* title;
        const char* list;
        const char* show;
        StaffKey key;
    };
    // One search frame per key, placed at 120 + i * 3600 (120, 3720, 7320) and named Search0 to
    // Search2.
    const std::array<Search, 3> searches = {{
        {"Search By ID", "cboIds", "ShowById", StaffKey::Id},
        {"Search By Name:", "cboNames", "ShowByName", StaffKey::Name},
        {"Search By Account No:", "cboAccounts", "ShowByAccount", StaffKey::Account},
    }};
    for (size_t i = 0; i < searches.size(); ++i) {
        const Search& s = searches[i];
        QGroupBox* box =
            frame(select, QString::fromLatin1(s.title), QColor(255, 192, 255),
                  QStringLiteral("Search%1").arg(i), 120 + int(i) * 3600, 300, 3480, 780);
        m_lists[i] = pickList(box, QString::fromLatin1(s.list));
        parts::placeAt(m_lists[i], 120, 330, 2040, 330);
        StyledButton* show = button(box, QStringLiteral("Show"), 2280, 270, 1080, 420);
        show->setObjectName(QString::fromLatin1(s.show));
        QComboBox* list = m_lists[i];
        const StaffKey key = s.key;
        // Picking an entry and pressing Show both load by that list's current text. `list` and
        // `key` are captured by value, one copy for each pass of the loop.
        connect(list, &QComboBox::activated, this,
                [this, list, key] { LoadStaffRecord(key, list->currentText()); });
        connect(show, &QPushButton::clicked, this,
                [this, list, key] { LoadStaffRecord(key, list->currentText()); });
    }

    // The member fields start at 1620, 120 below the select frame, which ends at 300 + 1200 =
    // 1500.
    m_fields = buildFields(outer, 1620, true);
    StaffFields& f = m_fields;
    // The Print ID Card button sits at 2220, below the picture buttons, which end at 2100.
    m_printCard = button(f.personal, QStringLiteral("Print ID Card"), 10200, 2220, 2415, 420);
    auto* update = button(outer, QStringLiteral("Update"), 9480, 7800, 1680, 420);
    auto* cancel = button(outer, QStringLiteral("Cancel"), 11280, 7800, 1680, 420);
    EmptyPlaceholder::start(f.fatherName);

    try {
        Connection& db = DbConnection();
        f.transportCode->addItems(RouteCodes(db));
        const StaffLists lists = ReadStaffLists(db);
        m_lists[0]->addItems(lists.ids);
        m_lists[1]->addItems(lists.names);
        m_lists[2]->addItems(lists.accounts);
    } catch (const DbError& error) {
        LogFailure(QStringLiteral("The staff and routes could not be listed."), error);
    }
    // This runs even when the lists could not be filled, so no search list starts with an entry
    // chosen.
    for (QComboBox* list : m_lists)
        list->setCurrentIndex(-1);
    // The window starts empty. Its toggled handler is connected only after this, and
    // clearToOpened() silences the status box anyway.
    clearToOpened();

    // Any change of the status, by hand or by a lookup, proposes today as the leaving date.
    connect(f.status, &QCheckBox::toggled, this,
            [this] { m_fields.leavingDate->setDate(Clock::today()); });
    ConnectPictureButtons(f.picture, f.addPic, f.takePic, CaptureStaffRecord);
    connect(update, &QPushButton::clicked, this, &StaffRecordWindow::UpdateStaff);
    connect(m_printCard, &QPushButton::clicked, this, &StaffRecordWindow::PrintIdCard);
    connect(cancel, &QPushButton::clicked, this, [this] { closeWindow(this); });
}

StaffRecordWindow::~StaffRecordWindow() = default;

void StaffRecordWindow::clearToOpened() {
    StaffFields& f = m_fields;
    const QDate today = Clock::today();
    f.id->setText(QStringLiteral("1"));
    f.account->setText(QStringLiteral("0"));
    for (QLineEdit* box : {f.name, f.nicNumber, f.landline, f.mobile})
        EmptyPlaceholder::start(box);
    EmptyPlaceholder::start(f.address);
    EmptyPlaceholder::start(f.remarks);
    EmptyPlaceholder::startMoney(f.monthlySalary);
    EmptyPlaceholder::startMoney(f.transportCharges);
    for (QComboBox* list : {f.designation, f.gender, f.transportCode}) {
        list->setCurrentIndex(-1);
        list->setEditText(QString());
    }
    f.appointmentDate->setDate(today);
    f.contractExpiry->setDate(today.addDays(730));
    f.birthDate->setDate(birthStart());
    {
        // Blocked so that clearing the status does not trigger the handler that proposes today as
        // the leaving date.
        const QSignalBlocker quiet(f.status);
        f.status->setChecked(false);
    }
    f.leavingDate->setDate(birthStart());
    f.leavingDate->setEnabled(true);
    f.picture->showMissing();
    m_printCard->setEnabled(false);
    // With no loaded id, Update and Print ID Card refuse until a member is found.
    m_loaded.reset();
    m_stored = StaffRecord();
    m_shown.clear();
}

void StaffRecordWindow::LoadStaffRecord(StaffKey key, const QString& value) {
    std::optional<StaffRecord> member;
    try {
        // A read failure is reported and then treated like "not found", which empties the window.
        member = FindStaff(DbConnection(), key, value);
    } catch (const DbError& error) {
        ShowFailure(QStringLiteral("The staff member could not be read."), error);
    }
    if (!member) {
        clearToOpened();
        return;
    }
    StaffFields& f = m_fields;
    f.show(*member);
    // Setting the status can trigger the toggled handler and move the leaving date to today. The
    // stored leaving date of a member who has left is therefore set after it, or it would be
    // overwritten.
    f.status->setChecked(member->serving);
    if (!member->serving && member->leavingDate.isValid())
        f.leavingDate->setDate(member->leavingDate);
    // The leaving date is editable, and the ID card printable, only for a serving member.
    f.leavingDate->setEnabled(member->serving);
    m_printCard->setEnabled(member->serving);
    m_loaded = member->id;
    m_stored = *member;
    // The shown values are noted only after every control is set. A control noted earlier would
    // count as changed by the user at the next Update.
    m_shown.clear();
    f.noteShown(m_shown);
}

void StaffRecordWindow::UpdateStaff() {
    // m_lists[0] is only the widget the refusal is shown against.
    if (!m_loaded) {
        RefuseBox(m_lists[0], QStringLiteral("No staff member is loaded: choose one first."));
        return;
    }
    // What the user did not change keeps its stored value, Null included.
    QSet<QString> kept = m_shown.untouched();
    // A changed status proposes the leaving date, even one the picker showed already.
    if (!kept.contains(QStringLiteral("status")))
        kept.remove(QStringLiteral("leaving_date"));
    // Only amounts honour `kept` in read(). The same `kept` set is then passed to the database
    // update.
    std::optional<StaffRecord> member = m_fields.read(kept, m_stored);
    if (!member)
        return;
    // Id and account come from the loaded record, not from the boxes, which cannot be edited.
    member->id = *m_loaded;
    member->account = m_stored.account;
    bool written = false;
    try {
        written = qm::UpdateStaff(DbConnection(), *member, kept);
    } catch (const DbError& error) {
        ShowFailure(QStringLiteral("The staff member's data was not updated."), error);
        return;
    }
    // False means no stored row matched the loaded id. m_stored and m_shown are then left as they
    // were.
    if (!written) {
        Messages::show(
            QStringLiteral("The staff member is no longer stored: nothing was written."));
        return;
    }
    // What the boxes show is now what is stored.
    m_stored = *member;
    // Noting again means the next Update treats what was just written as untouched.
    m_fields.noteShown(m_shown);
    Messages::show(QStringLiteral("Staff Data Updated."));
}

void StaffRecordWindow::PrintIdCard() {
    if (!m_loaded) {
        RefuseBox(m_lists[0], QStringLiteral("No staff member is loaded: choose one first."));
        return;
    }
    // With no current main frame nothing is printed. The card is printed for the loaded id, not
    // from the boxes' contents.
    if (MainFrame* main = MainFrame::current())
        PrintStaffIdCard(main->reports().StudCer, *m_loaded);
}

} // namespace qm
