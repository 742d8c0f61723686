/*
 * Builds the transport windows: new driver, modify driver, new route, modify route and the
 * routewise report picker. Each window reads its boxes through DriverBoxes or RouteBoxes into a
 * DriverRecord, RouteRecord or DriverAssignment, checks them (RefuseDriver, RouteCodeRefusal,
 * RouteBoxes::assignment), then writes through the Transport functions on DbConnection(). A pick
 * handler must run before a save: it loads the row, sets m_loaded or m_shownDriver, and notes the
 * shown boxes in a ShownRecord, so that columns the user did not change are passed as kept and
 * stay as stored. Database errors met while filling lists are only logged; those met during a
 * user's read or save are shown, and the window stays open.
 */
#include "staff/TransportWindows.h"

#include "core/Clock.h"
#include "core/DbError.h"
#include "core/Failures.h"
#include "core/Messages.h"
#include "core/TypedAmount.h"
#include "db/Database.h"
#include "db/NextNumber.h"
#include "reports/MainReportControls.h"
#include "staff/StaffParts.h"
#include "staff/StaffPrints.h"
#include "staff/StaffRecords.h"
#include "ui/ChildWindow.h"
#include "ui/Colors.h"
#include "ui/DataReplaced.h"
#include "ui/EmptyPlaceholder.h"
#include "ui/FormParts.h"
#include "ui/MainFrame.h"
#include "ui/ReadingOrder.h"
#include "ui/RefusedBox.h"
#include "ui/SelectAllOnFocus.h"
#include "ui/StyledButton.h"
#include "ui/Twips.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>

namespace qm {

namespace {

using namespace staffparts;

// Frame background colours shared by the windows' group boxes; the same colour marks different
// frames in different windows.
const QColor kPink(255, 192, 255);
const QColor kCyan(192, 255, 255);
const QColor kLavender(192, 192, 255);
const QColor kGreen(192, 255, 192);

// Sets only the Text palette role, so typed text shows in the green colour while the box
// background stays as it is.
void greenText(QWidget* box) {
    parts::setPaletteColor(box, QPalette::Text, colors::kTextGreen);
}

// The driver fields of the new and modify driver windows, in `frame`'s left
// 4920 twips: five rows, each caption above its box: "Account No:" and
// "Name:"; "CNIC No:" and "Driving Licence No:"; "Mobile No:" and "Address:"
// (two lines high); "Hiring Date:"; "Comments:" across both columns.
DriverBoxes buildDriverBoxes(QWidget* frame) {
    // Sizes are in twips. Column 1 starts at kLeft + (kColumn + kGap) = 120 + 2460 = 2580. A
    // one-line row takes kCaption + kLine + 90 = 675.
    constexpr int kLeft = 120, kColumn = 2340, kGap = 120, kCaption = 255, kLine = 330;
    constexpr int kTwoLines = 660;
    // Puts the caption directly above its box and makes the box the label's buddy, so the
    // caption's mnemonic moves focus to the box.
    auto field = [frame](QWidget* box, const QString& caption, int column, int top, int width,
                         int height) {
        const int left = kLeft + column * (kColumn + kGap);
        QLabel* label = parts::label(frame, caption, windowFont());
        parts::placeAt(label, left, top, width, kCaption);
        parts::placeAt(box, left, top + kCaption, width, height);
        label->setBuddy(box);
    };
    DriverBoxes b;
    b.account = lineBox(frame, QStringLiteral("txtAccount"));
    b.name = lineBox(frame, QStringLiteral("txtName"));
    b.nicNumber = lineBox(frame, QStringLiteral("txtNic"));
    b.licenceNumber = lineBox(frame, QStringLiteral("txtLicence"));
    b.mobile = lineBox(frame, QStringLiteral("txtMobile"));
    b.address = multiBox(frame, QStringLiteral("txtAddress"));
    b.hiringDate = datePicker(frame, QStringLiteral("dtHiring"), Clock::today());
    b.remarks = multiBox(frame, QStringLiteral("txtComments"));
    // Rows start at 300, 975 and 1650. The address row is two lines high, so the next row is at
    // 1650 + 255 + 660 + 90 = 2655, and Comments is at 2655 + 675 = 3330.
    int top = 300;
    const int step = kCaption + kLine + 90;
    field(b.account, QStringLiteral("Account No:"), 0, top, kColumn, kLine);
    field(b.name, QStringLiteral("Name:"), 1, top, kColumn, kLine);
    top += step;
    field(b.nicNumber, QStringLiteral("CNIC No:"), 0, top, kColumn, kLine);
    field(b.licenceNumber, QStringLiteral("Driving Licence No:"), 1, top, kColumn, kLine);
    top += step;
    field(b.mobile, QStringLiteral("Mobile No:"), 0, top, kColumn, kLine);
    field(b.address, QStringLiteral("Address:"), 1, top, kColumn, kTwoLines);
    top += kCaption + kTwoLines + 90;
    field(b.hiringDate, QStringLiteral("Hiring Date:"), 0, top, kColumn, kLine);
    top += step;
    // Comments spans both columns: 2 × 2340 + 120 = 4800 twips wide.
    field(b.remarks, QStringLiteral("Comments:"), 0, top, 2 * kColumn + kGap, kTwoLines);
    // The account number is only displayed. Disabling the box also keeps it out of keyboard focus.
    b.account->setReadOnly(true);
    b.account->setEnabled(false);
    // The hiring date picker is not in this list, so it keeps its default text colour.
    for (QWidget* box : {static_cast<QWidget*>(b.account), static_cast<QWidget*>(b.name),
                         static_cast<QWidget*>(b.nicNumber), static_cast<QWidget*>(b.licenceNumber),
                         static_cast<QWidget*>(b.mobile), static_cast<QWidget*>(b.address),
                         static_cast<QWidget*>(b.remarks)})
        greenText(box);
    return b;
}

// Lists the drivers in `list`, each entry carrying its row.
void fillDrivers(QComboBox* list) {
    // Clears the list first, so refilling it never duplicates entries. Each item carries the
    // driver's row as its data, so two drivers with the same name can still be told apart. If
    // Drivers() throws, nothing has been added yet, the list stays empty, and the failure is only
    // logged.
    list->clear();
    try {
        for (const DriverEntry& driver : Drivers(DbConnection()))
            list->addItem(driver.name, driver.row);
    } catch (const DbError& error) {
        LogFailure(QStringLiteral("The drivers could not be listed."), error);
    }
}

// Appends without clearing and stores no item data. Callers use the item text, the route code, as
// the key.
void fillRoutes(QComboBox* list) {
    try {
        list->addItems(RouteCodes(DbConnection()));
    } catch (const DbError& error) {
        LogFailure(QStringLiteral("The routes could not be listed."), error);
    }
}

// An invalid QVariant, which itemData() returns for an index with no item (for example -1), gives
// no driver without touching the database. A read failure is shown to the user and also gives no
// driver.
std::optional<DriverRecord> driverAtRow(const QVariant& row) {
    if (!row.isValid())
        return std::nullopt;
    try {
        return DriverAt(DbConnection(), row.toLongLong());
    } catch (const DbError& error) {
        ShowFailure(QStringLiteral("The driver could not be read."), error);
        return std::nullopt;
    }
}

// The route boxes on the left and the driver frame on the right, from `top` down.
RouteBoxes buildRouteBoxes(QWidget* window, int top, const QString& driverCaption) {
    // The route frame spans x 120 to 4920 and the driver frame starts at 5040, both at the same
    // `top`.
    RouteBoxes b;
    QGroupBox* route = frame(window, QStringLiteral("Route Details"), kGreen,
                             QStringLiteral("FrameRoute"), 120, top, 4800, 3480);
    int y = 360;
    // Returns the current row position and advances it by 420. The seven route rows land at 360,
    // 780 and so on up to 2880 for the cost.
    auto next = [&y] {
        const int at = y;
        y += 420;
        return at;
    };
    auto routeBox = [&](const char* name, const char* caption) {
        return row(route, lineBox(route, QString::fromLatin1(name)), QString::fromLatin1(caption),
                   120, next(), 1800, 2760);
    };
    b.name = routeBox("txtRouteName", "Route Name:");
    b.startingPoint = routeBox("txtStartingPoint", "Starting Point:");
    b.startingTime = routeBox("txtStartingTime", "Starting Time:");
    b.arrivalTime = routeBox("txtArrivalTime", "Arrival Time:");
    b.departureTime = routeBox("txtDepartureTime", "Departure Time:");
    b.endTime = routeBox("txtEndTime", "End Time:");
    b.monthlyCost = routeBox("txtCost", "Per Month Cost:");

    QGroupBox* driver = frame(window, QStringLiteral("Driver Details"), kPink,
                              QStringLiteral("FrameDriver"), 5040, top, 5640, 5760);
    b.driverFrame = driver;
    // Restarts the row position for the driver frame. Its list sits at 360 and the account row at
    // 780. Each driverRow advances by height + 90, so the rows run 1200, 1620, 2040 and 2460, the
    // address is at 2880, the comments at 3510 and the hiring date at 4140. That leaves y = 4560
    // and puts Controls at 4620, ending at 5460 inside the frame's height of 5760.
    y = 360;
    auto driverRow = [&](QWidget* control, const char* caption, int height = 330) {
        placeRow(driver, control, QString::fromLatin1(caption), 120, y, 2040, 3360, height);
        y += height + 90;
    };
    b.drivers = pickList(driver, QStringLiteral("cboDriver"));
    placeRow(driver, b.drivers, driverCaption, 120, y, 2040, 3360, 330);
    y += 420;
    b.account = lineBox(driver, QStringLiteral("txtAccount"));
    driverRow(b.account, "Account No:");
    b.driverName = lineBox(driver, QStringLiteral("txtName"));
    driverRow(b.driverName, "Name:");
    b.nicNumber = lineBox(driver, QStringLiteral("txtNic"));
    driverRow(b.nicNumber, "CNIC No:");
    b.licenceNumber = lineBox(driver, QStringLiteral("txtLicence"));
    driverRow(b.licenceNumber, "Driving Licence No:");
    b.mobile = lineBox(driver, QStringLiteral("txtMobile"));
    driverRow(b.mobile, "Mobile No:");
    b.address = multiBox(driver, QStringLiteral("txtAddress"));
    driverRow(b.address, "Address:", 540);
    b.remarks = multiBox(driver, QStringLiteral("txtComments"));
    driverRow(b.remarks, "Comments:", 540);
    b.hiringDate = datePicker(driver, QStringLiteral("dtHiring"), Clock::today());
    driverRow(b.hiringDate, "Hiring Date:");
    // The driver's own details are read-only here, because the driver is chosen from the list.
    // Only the hiring date and the cost box in the route frame can be edited, and those are what
    // assignment() reads.
    for (QLineEdit* box : {b.account, b.driverName, b.nicNumber, b.licenceNumber, b.mobile})
        box->setReadOnly(true);
    b.address->setReadOnly(true);
    b.remarks->setReadOnly(true);
    b.controls = frame(driver, QStringLiteral("Controls"), kCyan, QStringLiteral("FrameControls"),
                       120, y + 60, 5400, 840);
    return b;
}

} // namespace

// Fills only the user-editable details. `row`, `accountNo`, `monthlyCost` and the route code stay
// at their defaults, and callers set `row` before an update. The account box is never read.
DriverRecord DriverBoxes::read() const {
    DriverRecord d;
    d.name = name->text();
    d.nicNumber = nicNumber->text();
    d.licenceNumber = licenceNumber->text();
    d.mobile = mobile->text();
    d.address = staffparts::text(address);
    d.hiringDate = hiringDate->date();
    d.remarks = staffparts::text(remarks);
    return d;
}

// DriverBox::Address falls out of the switch to the final return, so every path returns a box,
// even for a value outside the enum.
QWidget* DriverBoxes::box(DriverBox which) const {
    switch (which) {
    case DriverBox::Name:
        return name;
    case DriverBox::NicNumber:
        return nicNumber;
    case DriverBox::LicenceNumber:
        return licenceNumber;
    case DriverBox::Mobile:
        return mobile;
    case DriverBox::Address:
        break;
    }
    return address;
}

// Leaves the account box alone. When the record has no valid hiring date, the picker keeps the
// date it already shows (today, or the previous driver's date).
void DriverBoxes::show(const DriverRecord& d) {
    name->setText(d.name);
    nicNumber->setText(d.nicNumber);
    licenceNumber->setText(d.licenceNumber);
    address->setPlainText(d.address);
    mobile->setText(d.mobile);
    if (d.hiringDate.isValid())
        hiringDate->setDate(d.hiringDate);
    remarks->setPlainText(d.remarks);
}

// Records the shown boxes under their column names, the same names UpdateDriver accepts in `kept`.
// Call it after show(), so the baseline is what was loaded. A hiring date left shown from before
// then counts as untouched, and the stored value, Null included, stays.
void DriverBoxes::noteShown(ShownRecord& shown) const {
    shown.note({{QStringLiteral("Driver_name"), name},
                {QStringLiteral("nic_number"), nicNumber},
                {QStringLiteral("licence_number"), licenceNumber},
                {QStringLiteral("address"), address},
                {QStringLiteral("mobile"), mobile},
                {QStringLiteral("hiring_date"), hiringDate},
                {QStringLiteral("remarks"), remarks}});
}

// The hiring date picker is not cleared and keeps its date.
void DriverBoxes::clear() {
    for (QLineEdit* box : {account, name, nicNumber, licenceNumber, mobile})
        box->clear();
    address->clear();
    remarks->clear();
}

NewDriverWindow::NewDriverWindow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("NewDriver"));
    setWindowTitle(QStringLiteral("Create New Driver"));
    setFont(windowFont());
    parts::fillBackground(this, colors::kWhite);
    QGroupBox* details = frame(this, QStringLiteral("Driver Details"), kPink,
                               QStringLiteral("Frame1"), 120, 120, 8040, 4560);
    m_boxes = buildDriverBoxes(details);
    auto* existingCaption =
        parts::label(details, QStringLiteral("Existing Drivers:"), windowFont());
    parts::placeAt(existingCaption, 5160, 360, 2640, 255);
    auto* existing = new QListWidget(details);
    existing->setObjectName(QStringLiteral("lstDrivers"));
    ShowsOnly(existing);
    parts::setPaletteColor(existing, QPalette::Text, QColor(0, 0, 192));
    parts::placeAt(existing, 5160, 660, 2640, 1920);
    existingCaption->setBuddy(existing);
    QGroupBox* controls = frame(details, QStringLiteral("Controls"), kCyan,
                                QStringLiteral("Frame2"), 5160, 2700, 2640, 1680);
    auto* save = button(controls, QStringLiteral("Save"), 720, 300, 1215, 495);
    auto* cancel = button(controls, QStringLiteral("Cancel"), 720, 960, 1215, 495);
    resize(twipsToPixels(QSize(8400, 4920)));

    // Only the editable text boxes get these helpers. The account box and the date picker do not.
    for (QLineEdit* box :
         {m_boxes.name, m_boxes.nicNumber, m_boxes.licenceNumber, m_boxes.mobile}) {
        EmptyPlaceholder::start(box);
        SelectAllOnFocus(box);
    }
    EmptyPlaceholder::start(m_boxes.address);
    EmptyPlaceholder::start(m_boxes.remarks);
    SelectAllOnFocus(m_boxes.address);
    SelectAllOnFocus(m_boxes.remarks);
    // One try covers both reads. If the account number cannot be read, the existing drivers are
    // not listed either, and the failure is only logged.
    try {
        Connection& db = DbConnection();
        // A proposal: the account number is taken again when saving.
        m_boxes.account->setText(QString::number(NextNumber(db, Numbering::AccountNumber)));
        // The list shows names only, carries no rows, and is for display.
        for (const DriverEntry& driver : Drivers(db))
            existing->addItem(driver.name);
    } catch (const DbError& error) {
        LogFailure(QStringLiteral("The drivers could not be listed."), error);
    }
    connect(save, &QPushButton::clicked, this, &NewDriverWindow::SaveDriver);
    connect(cancel, &QPushButton::clicked, this, [this] { closeWindow(this); });
}

// The boxes are checked before any database work, and the first empty required box is refused.
// AddDriver takes the account number again and stores it in `driver.accountNo`. That number is
// shown before closing and can differ from the proposal made when the window opened. On failure
// the window stays open with the entries intact.
void NewDriverWindow::SaveDriver() {
    DriverRecord driver = m_boxes.read();
    if (const std::optional<DriverRefusal> refused = RefuseDriver(driver)) {
        RefuseBox(m_boxes.box(refused->box), refused->message);
        return;
    }
    try {
        AddDriver(DbConnection(), driver);
    } catch (const DbError& error) {
        ShowFailure(QStringLiteral("The driver was not created."), error);
        return;
    }
    m_boxes.account->setText(QString::number(driver.accountNo));
    // AddDriver also creates an account, so windows listing accounts are told that rows were
    // added.
    AnnounceRowsAdded(ListedRows::Accounts);
    Messages::show(QStringLiteral("New Driver Created."));
    closeWindow(this);
}

ModifyDriverWindow::ModifyDriverWindow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ModDriver"));
    setWindowTitle(QStringLiteral("Modify Driver"));
    setFont(windowFont());
    parts::fillBackground(this, colors::kWhite);
    QGroupBox* select = frame(this, QStringLiteral("Select Driver"), kLavender,
                              QStringLiteral("Frame1"), 120, 120, 8040, 900);
    m_drivers = pickList(select, QStringLiteral("cboDriver"));
    m_drivers->setFont(designFont(QStringLiteral("Verdana"), 12, true));
    parts::setPaletteColor(m_drivers, QPalette::Text, colors::kTextDarkGreen);
    placeRow(select, m_drivers, QStringLiteral("Driver Name:"), 120, 330, 1920, 4800, 420);
    QGroupBox* details = frame(this, QStringLiteral("Driver Details"), kGreen,
                               QStringLiteral("Frame2"), 120, 1140, 5160, 4440);
    m_boxes = buildDriverBoxes(details);
    QGroupBox* controls = frame(this, QStringLiteral("Controls"), kPink, QStringLiteral("Frame3"),
                                5400, 1140, 2760, 1680);
    auto* update = button(controls, QStringLiteral("Update"), 780, 300, 1215, 495);
    auto* cancel = button(controls, QStringLiteral("Cancel"), 780, 960, 1215, 495);
    resize(twipsToPixels(QSize(8400, 5820)));

    fillDrivers(m_drivers);
    // No driver appears chosen at first. `activated` is emitted only on the user's choice, so
    // pickDriver runs only when a driver is picked.
    m_drivers->setCurrentIndex(-1);
    connect(m_drivers, &QComboBox::activated, this, &ModifyDriverWindow::pickDriver);
    connect(update, &QPushButton::clicked, this, &ModifyDriverWindow::UpdateDriver);
    connect(cancel, &QPushButton::clicked, this, [this] { closeWindow(this); });
}

// The boxes and state are cleared before checking the result. A failed or empty read therefore
// leaves blank boxes and no loaded row, and UpdateDriver then refuses. The baseline is noted right
// after show(). The account lookup is separate: if it fails, the account box stays empty but the
// driver is still loaded. `m_loaded` is set last.
void ModifyDriverWindow::pickDriver(int index) {
    const std::optional<DriverRecord> driver = driverAtRow(m_drivers->itemData(index));
    m_boxes.clear();
    m_loaded.reset();
    m_shown.clear();
    if (!driver)
        return;
    m_boxes.show(*driver);
    m_boxes.noteShown(m_shown);
    try {
        if (const std::optional<qint64> account = DriverAccount(DbConnection(), *driver))
            m_boxes.account->setText(QString::number(*account));
    } catch (const DbError& error) {
        LogFailure(QStringLiteral("The driver's account could not be read."), error);
    }
    m_loaded = driver->row;
}

// The required boxes are checked before the loaded driver. With no driver loaded and empty boxes,
// the user sees the missing-data message first.
void ModifyDriverWindow::UpdateDriver() {
    DriverRecord driver = m_boxes.read();
    if (const std::optional<DriverRefusal> refused = RefuseDriver(driver)) {
        RefuseBox(m_boxes.box(refused->box), refused->message);
        return;
    }
    if (!m_loaded) {
        RefuseBox(m_drivers, QStringLiteral("No driver is loaded: choose a driver first."));
        return;
    }
    driver.row = *m_loaded;
    try {
        // What the user did not change keeps its stored value, Null included.
        qm::UpdateDriver(DbConnection(), driver, m_shown.untouched());
    } catch (const DbError& error) {
        ShowFailure(QStringLiteral("The driver's data was not updated."), error);
        return;
    }
    Messages::show(QStringLiteral("Driver Data Updated."));
    closeWindow(this);
}

// Fills the driver frame and the route frame's cost box from one record, cost formatted by
// Money::toString. It then takes a new baseline, so cost and hiring date count as unchanged until
// the user edits them.
void RouteBoxes::showDriver(const DriverRecord& d) {
    monthlyCost->setText(d.monthlyCost.toString());
    account->setText(QString::number(d.accountNo));
    driverName->setText(d.name);
    nicNumber->setText(d.nicNumber);
    licenceNumber->setText(d.licenceNumber);
    mobile->setText(d.mobile);
    address->setPlainText(d.address);
    remarks->setPlainText(d.remarks);
    if (d.hiringDate.isValid())
        hiringDate->setDate(d.hiringDate);
    noteDriver();
}

// Clears the baseline first, so only these two columns are noted after each call.
void RouteBoxes::noteDriver() {
    shownDriver.clear();
    shownDriver.note({{QStringLiteral("monthly_cost"), monthlyCost},
                      {QStringLiteral("hiring_date"), hiringDate}});
}

// `out` is reset first, so it holds no assignment after a failure or when no driver is shown. A
// missing `shown` is not an error: the route is saved without a driver. The result is false only
// when the cost was edited and AmountOfBox gives no amount. The cost is not parsed when it is
// kept. For example, if only the hiring date is changed, keepCost is true, keepHiringDate is
// false, and monthlyCost stays Money().
bool RouteBoxes::assignment(std::optional<qint64> shown,
                            std::optional<DriverAssignment>* out) const {
    out->reset();
    if (!shown)
        return true;
    const QSet<QString> kept = shownDriver.untouched();
    DriverAssignment driver{*shown, Money(), hiringDate->date()};
    driver.keepCost = kept.contains(QStringLiteral("monthly_cost"));
    driver.keepHiringDate = kept.contains(QStringLiteral("hiring_date"));
    if (!driver.keepCost) {
        const std::optional<Money> cost =
            AmountOfBox(monthlyCost, QStringLiteral("Per Month Cost"));
        if (!cost)
            return false;
        driver.monthlyCost = *cost;
    }
    *out = driver;
    return true;
}

NewRouteWindow::NewRouteWindow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("NewTrans"));
    setWindowTitle(QStringLiteral("Create New Transport Route"));
    setFont(windowFont());
    parts::fillBackground(this, colors::kWhite);
    QGroupBox* top =
        frame(this, QString(), kLavender, QStringLiteral("Frame1"), 120, 120, 10560, 1560);
    auto* codeCaption = parts::label(
        top, QStringLiteral("Please Enter a Short Name for the New Transport Route e.g T-0"),
        windowFont());
    parts::placeAt(codeCaption, 120, 240, 6000, 255);
    m_code = parts::textBox(top, QStringLiteral("txtCode"),
                            designFont(QStringLiteral("Verdana"), 14, true));
    m_code->setAlignment(Qt::AlignCenter);
    parts::placeAt(m_code, 1200, 660, 3600, 540);
    codeCaption->setBuddy(m_code);
    auto* existingCaption = parts::label(top, QStringLiteral("Existing Routes"), windowFont());
    parts::placeAt(existingCaption, 6960, 180, 3000, 255);
    m_existing = new QListWidget(top);
    m_existing->setObjectName(QStringLiteral("lstRoutes"));
    ShowsOnly(m_existing);
    parts::placeAt(m_existing, 6960, 450, 3480, 1020);
    existingCaption->setBuddy(m_existing);

    // The route and driver frames start at 1800, below the code frame, which ends at 120 + 1560 =
    // 1680.
    m_boxes = buildRouteBoxes(this, 1800, QStringLiteral("Select Driver:"));
    auto* save = button(m_boxes.controls, QStringLiteral("Save"), 1200, 240, 1215, 495);
    auto* close = button(m_boxes.controls, QStringLiteral("Close"), 2760, 240, 1215, 495);
    resize(twipsToPixels(QSize(10800, 7680)));

    for (QLineEdit* box : {m_code, m_boxes.name, m_boxes.startingPoint})
        SelectAllOnFocus(box);

    // The drivers are listed before startAfresh(), which then leaves none selected.
    fillDrivers(m_boxes.drivers);
    startAfresh();
    try {
        m_existing->addItems(RouteCodes(DbConnection()));
    } catch (const DbError& error) {
        LogFailure(QStringLiteral("The routes could not be listed."), error);
    }
    connect(m_boxes.drivers, &QComboBox::activated, this, &NewRouteWindow::pickDriver);
    connect(save, &QPushButton::clicked, this, &NewRouteWindow::SaveRoute);
    connect(close, &QPushButton::clicked, this, [this] { closeWindow(this); });
}

// Used both when the window opens and after each saved route. Resetting `m_shownDriver` means a
// driver shown for the previous route is not assigned again unless the user picks one.
void NewRouteWindow::startAfresh() {
    EmptyPlaceholder::start(m_code);
    for (QLineEdit* box : {m_boxes.name, m_boxes.startingPoint})
        EmptyPlaceholder::start(box);
    for (QLineEdit* box : {m_boxes.startingTime, m_boxes.arrivalTime, m_boxes.departureTime,
                           m_boxes.endTime, m_boxes.monthlyCost})
        EmptyPlaceholder::startMoney(box);
    for (QLineEdit* box :
         {m_boxes.driverName, m_boxes.nicNumber, m_boxes.licenceNumber, m_boxes.mobile})
        EmptyPlaceholder::start(box);
    EmptyPlaceholder::start(m_boxes.address);
    EmptyPlaceholder::start(m_boxes.remarks);
    m_boxes.account->clear();
    m_boxes.hiringDate->setDate(Clock::today());
    m_boxes.drivers->setCurrentIndex(-1);
    m_shownDriver.reset();
}

// If the read fails, the previously shown driver and `m_shownDriver` are kept.
void NewRouteWindow::pickDriver(int index) {
    const std::optional<DriverRecord> driver = driverAtRow(m_boxes.drivers->itemData(index));
    if (!driver)
        return;
    m_boxes.showDriver(*driver);
    m_shownDriver = driver->row;
}

// The checks run from cheapest to dearest. First the two empty-box checks, then the cost parse in
// assignment(), then the code check against the database, and only then CreateRoute. A refused
// code stops the save before anything is written.
void NewRouteWindow::SaveRoute() {
    // An empty driver name or route code stops the save without a word.
    if (m_boxes.driverName->text().isEmpty() || m_code->text().isEmpty())
        return;
    const RouteRecord route{m_code->text(),
                            m_boxes.name->text(),
                            m_boxes.startingPoint->text(),
                            m_boxes.startingTime->text(),
                            m_boxes.arrivalTime->text(),
                            m_boxes.departureTime->text(),
                            m_boxes.endTime->text()};
    std::optional<DriverAssignment> driver;
    if (!m_boxes.assignment(m_shownDriver, &driver))
        return;
    try {
        Connection& db = DbConnection();
        const QString refusal = RouteCodeRefusal(db, route.code);
        if (!refusal.isEmpty()) {
            RefuseBox(m_code, refusal);
            return;
        }
        CreateRoute(db, route, driver);
    } catch (const DbError& error) {
        ShowFailure(QStringLiteral("The route was not created."), error);
        return;
    }
    Messages::show(QStringLiteral("New Transport Route Created."));
    // Ready for the next route: a second Save would only try this one again.
    m_existing->addItem(route.code);
    startAfresh();
    FocusWholeText(m_code);
}

// The route code comes only from the list and cannot be typed. The driver frame and its list work
// as in the new route window.
ModifyRouteWindow::ModifyRouteWindow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Mod_Trn_rut"));
    setWindowTitle(QStringLiteral("Modify Transport Route"));
    setFont(windowFont());
    parts::fillBackground(this, colors::kWhite);
    QGroupBox* select = frame(this, QStringLiteral("Select Transport Route"), kLavender,
                              QStringLiteral("Frame1"), 120, 120, 10560, 960);
    m_codes = pickList(select, QStringLiteral("cboRoute"));
    m_codes->setFont(designFont(QStringLiteral("Verdana"), 12, true));
    placeRow(select, m_codes, QStringLiteral("Route Code:"), 120, 360, 1800, 3600, 420);

    m_boxes = buildRouteBoxes(this, 1200, QStringLiteral("Select New Driver:"));
    auto* create = button(m_boxes.controls, QStringLiteral("Create Driver"), 120, 240, 1800, 495);
    auto* save = button(m_boxes.controls, QStringLiteral("Save"), 2040, 240, 1500, 495);
    auto* close = button(m_boxes.controls, QStringLiteral("Close"), 3720, 240, 1500, 495);
    (void)create; // shown as designed; it has no action
    resize(twipsToPixels(QSize(10800, 7200)));

    fillRoutes(m_codes);
    fillDrivers(m_boxes.drivers);
    connect(m_codes, &QComboBox::activated, this, &ModifyRouteWindow::pickRoute);
    connect(m_boxes.drivers, &QComboBox::activated, this, &ModifyRouteWindow::pickDriver);
    connect(save, &QPushButton::clicked, this, &ModifyRouteWindow::SaveRoute);
    connect(close, &QPushButton::clicked, this, [this] { closeWindow(this); });
    // fillRoutes adds the codes to an empty combo box, and Qt makes its first entry current, so
    // the first route is loaded at once. With no routes the index stays -1 and pickRoute only
    // clears.
    pickRoute();
}

// The hiring date goes back to today, because a date picker cannot be left empty.
void ModifyRouteWindow::ClearRouteFields() {
    for (QLineEdit* box :
         {m_boxes.name, m_boxes.startingPoint, m_boxes.startingTime, m_boxes.arrivalTime,
          m_boxes.departureTime, m_boxes.endTime, m_boxes.monthlyCost, m_boxes.account,
          m_boxes.driverName, m_boxes.nicNumber, m_boxes.licenceNumber, m_boxes.mobile})
        box->clear();
    m_boxes.address->clear();
    m_boxes.remarks->clear();
    m_boxes.hiringDate->setDate(Clock::today());
}

// The column names match those ChangeRoute accepts in `kept`. The cost is not noted here; it is
// tracked with the driver in RouteBoxes::noteDriver.
void ModifyRouteWindow::noteRoute() {
    m_shownRoute.note({{QStringLiteral("route_name"), m_boxes.name},
                       {QStringLiteral("starting_point"), m_boxes.startingPoint},
                       {QStringLiteral("starting_time"), m_boxes.startingTime},
                       {QStringLiteral("arrival_time"), m_boxes.arrivalTime},
                       {QStringLiteral("departure_time"), m_boxes.departureTime},
                       {QStringLiteral("end_time"), m_boxes.endTime}});
}

// Everything is cleared and reset first, so a missing route, missing driver or failed read leaves
// blank boxes and no driver to save. The route row and its driver are read separately, so a route
// with no stored row can still show its driver. The driver list is selected by row, and
// `m_shownDriver` is set even when that row is not in the list.
void ModifyRouteWindow::pickRoute() {
    ClearRouteFields();
    m_shownDriver.reset();
    m_shownRoute.clear();
    const QString code = m_codes->currentText();
    if (m_codes->currentIndex() < 0)
        return;
    try {
        Connection& db = DbConnection();
        if (const std::optional<RouteRecord> route = FindRoute(db, code)) {
            m_boxes.name->setText(route->name);
            m_boxes.startingPoint->setText(route->startingPoint);
            m_boxes.startingTime->setText(route->startingTime);
            m_boxes.arrivalTime->setText(route->arrivalTime);
            m_boxes.departureTime->setText(route->departureTime);
            m_boxes.endTime->setText(route->endTime);
            noteRoute();
        }
        if (const std::optional<DriverRecord> driver = DriverOfRoute(db, code)) {
            m_boxes.showDriver(*driver);
            const int entry = m_boxes.drivers->findData(driver->row);
            if (entry >= 0)
                m_boxes.drivers->setCurrentIndex(entry);
            m_shownDriver = driver->row;
        }
    } catch (const DbError& error) {
        ShowFailure(QStringLiteral("The route could not be read."), error);
    }
}

void ModifyRouteWindow::pickDriver(int index) {
    const std::optional<DriverRecord> driver = driverAtRow(m_boxes.drivers->itemData(index));
    if (!driver)
        return;
    m_boxes.showDriver(*driver);
    m_shownDriver = driver->row;
}

// Without a chosen code nothing is saved. The code is taken from the list, so ChangeRoute always
// receives an existing code.
void ModifyRouteWindow::SaveRoute() {
    if (m_codes->currentIndex() < 0)
        return;
    const RouteRecord route{m_codes->currentText(),        m_boxes.name->text(),
                            m_boxes.startingPoint->text(), m_boxes.startingTime->text(),
                            m_boxes.arrivalTime->text(),   m_boxes.departureTime->text(),
                            m_boxes.endTime->text()};
    std::optional<DriverAssignment> driver;
    if (!m_boxes.assignment(m_shownDriver, &driver))
        return;
    try {
        // What the user did not change keeps its stored value, Null included.
        ChangeRoute(DbConnection(), route, driver, m_shownRoute.untouched());
    } catch (const DbError& error) {
        ShowFailure(QStringLiteral("The route was not changed."), error);
        return;
    }
    // What the boxes show is now what is stored.
    noteRoute();
    // The cost and hiring date were written only when a driver was sent. Without a driver their
    // baseline stays as it was. The window stays open for further changes.
    if (driver)
        m_boxes.noteDriver();
}

RouteReportWindow::RouteReportWindow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Sel_Trn_rpt"));
    setWindowTitle(QStringLiteral("View Routewise Reports"));
    setFont(windowFont());
    parts::fillBackground(this, colors::kWhite);
    QGroupBox* select = frame(this, QStringLiteral("Select Transport Route"), kLavender,
                              QStringLiteral("Frame1"), 120, 120, 5040, 1800);
    m_codes = pickList(select, QStringLiteral("cboRoute"));
    placeRow(select, m_codes, QStringLiteral("Route Code:"), 120, 420, 1440, 3240, 330);
    auto* generate = button(select, QStringLiteral("&Generate Report"), 1560, 1080, 2160, 495);
    generate->setObjectName(QStringLiteral("Generate Report"));
    resize(twipsToPixels(QSize(5280, 2040)));
    fillRoutes(m_codes);
    // With no route chosen, GenerateReport does nothing until the user picks one.
    m_codes->setCurrentIndex(-1);
    connect(generate, &QPushButton::clicked, this, &RouteReportWindow::GenerateReport);
}

// Prints only when both a route is chosen and a main frame exists; otherwise the click has no
// effect.
void RouteReportWindow::GenerateReport() {
    if (m_codes->currentIndex() < 0)
        return;
    if (MainFrame* main = MainFrame::current())
        PrintRouteReport(main->reports().trn_R, m_codes->currentText());
}

} // namespace qm
