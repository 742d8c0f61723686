/*
 * Lays out three form windows: adding a task, modifying a task, and modifying a stock item. Only
 * the layout is built here; no signals are connected and no data is read or written. Both task
 * windows share taskRows for the id-to-deadline fields and detailsFrame for the details box. The
 * modify window locks the heading and starts no placeholders. The stock window stacks its rows
 * with a running y position.
 */
#include "staff/TaskWindows.h"

#include "core/Clock.h"
#include "staff/StaffParts.h"
#include "ui/Colors.h"
#include "ui/EmptyPlaceholder.h"
#include "ui/FormParts.h"
#include "ui/StyledButton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace qm {

namespace {

using namespace staffparts;

// kNavy colours the captions and kDarkBlue the text typed into task boxes.
const QColor kNavy(0, 0, 128);
const QColor kDarkBlue(0, 0, 64);

QLineEdit* taskBox(QWidget* parent, const QString& name) {
    QLineEdit* box = lineBox(parent, name);
    parts::setPaletteColor(box, QPalette::Text, kDarkBlue);
    return box;
}

// The box is inset 120 at each side and 300 at the top, so its height is height - 420: for 4260
// that gives 3840. It is returned so the caller can choose whether to start a placeholder.
QPlainTextEdit* detailsFrame(QWidget* outer, int top, int height) {
    QGroupBox* details = frame(outer, QStringLiteral("Task Details:"), QColor(192, 255, 192),
                               QStringLiteral("FrameDetails"), 120, top, 10920, height);
    parts::setPaletteColor(details, QPalette::WindowText, colors::kTextDarkGreen);
    QPlainTextEdit* box = multiBox(details, QStringLiteral("txtDetails"));
    parts::setPaletteColor(box, QPalette::Text, colors::kTextDarkGreen);
    parts::placeAt(box, 120, 300, 10680, height - 420);
    return box;
}

// The three rows of a task's fields from "Task ID:" to "Deadline:".
void taskRows(QWidget* frame, const QString& headingCaption, bool titleLocked) {
    // The rows sit at 240, 720 and 1200, which is 480 apart.
    QLineEdit* id = row(frame, taskBox(frame, QStringLiteral("txtId")), QStringLiteral("Task ID:"),
                        120, 240, 1560, 1800);
    id->setEnabled(false);
    QLineEdit* heading = row(frame, taskBox(frame, QStringLiteral("txtHeading")), headingCaption,
                             3720, 240, 1200, 5760);
    QLineEdit* requested = row(frame, taskBox(frame, QStringLiteral("txtRequested")),
                               QStringLiteral("Requested By:"), 120, 720, 1560, 3240);
    QLineEdit* responsible = row(frame, taskBox(frame, QStringLiteral("txtResponsibility")),
                                 QStringLiteral("Responsbility:"), 5160, 720, 1560, 3960);
    QLineEdit* reported = row(frame, taskBox(frame, QStringLiteral("txtReported")),
                              QStringLiteral("Reported to:"), 120, 1200, 1560, 2160);
    row(frame, datePicker(frame, QStringLiteral("dtPosted"), Clock::today()),
        QStringLiteral("Date Posted:"), 3960, 1200, 1440, 1800);
    row(frame, datePicker(frame, QStringLiteral("dtDeadline"), Clock::today()),
        QStringLiteral("Deadline:"), 7320, 1200, 1200, 1920);
    // This runs after all rows exist, because it colours only the captions already created in the
    // frame.
    for (QLabel* caption : frame->findChildren<QLabel*>())
        parts::setPaletteColor(caption, QPalette::WindowText, kNavy);
    // A locked title also skips the placeholders below, so none of the modify window's boxes gets
    // one.
    if (titleLocked) {
        heading->setEnabled(false);
        return;
    }
    for (QLineEdit* box : {heading, requested, responsible, reported})
        EmptyPlaceholder::start(box);
}

} // namespace

NewTaskWindow::NewTaskWindow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("NewTask"));
    setWindowTitle(QStringLiteral("Add New Task"));
    setFont(windowFont());
    parts::fillBackground(this, colors::kWhite);
    QGroupBox* outer = frame(this, QStringLiteral("Add New Task"), colors::kWhite,
                             QStringLiteral("Frame1"), 120, 120, 11280, 7200);
    QGroupBox* fields = frame(outer, QString(), QColor(192, 192, 255), QStringLiteral("Frame2"),
                              120, 300, 10920, 1740);
    parts::setPaletteColor(fields, QPalette::WindowText, kNavy);
    taskRows(fields, QStringLiteral("Heading:"), false);
    // The details frame ends at 2160 + 4260 = 6420, and the buttons follow 120 below, at 6540.
    EmptyPlaceholder::start(detailsFrame(outer, 2160, 4260));
    // The buttons are placed without any action connected.
    button(outer, QStringLiteral("Save"), 7440, 6540, 1680, 495);
    button(outer, QStringLiteral("Cancel"), 9240, 6540, 1680, 495);
}

ModifyTaskWindow::ModifyTaskWindow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ModTask"));
    setWindowTitle(QStringLiteral("Modify Task"));
    setFont(windowFont());
    parts::fillBackground(this, colors::kWhite);
    QGroupBox* outer = frame(this, QStringLiteral("Modify Task"), colors::kWhite,
                             QStringLiteral("Frame1"), 120, 120, 11280, 8520);
    QGroupBox* select =
        frame(outer, QStringLiteral("Select Task to Modify"), colors::kFrameLightCyan,
              QStringLiteral("Frame2"), 120, 300, 10920, 1200);
    QGroupBox* byId = frame(select, QStringLiteral("Search By ID"), colors::kFrameLightRed,
                            QStringLiteral("Frame3"), 120, 300, 5280, 780);
    // Neither pick list is kept or filled.
    parts::placeAt(pickList(byId, QStringLiteral("Combo1")), 120, 330, 3600, 330);
    button(byId, QStringLiteral("Show"), 3960, 270, 1080, 420)
        ->setObjectName(QStringLiteral("ShowById"));
    QGroupBox* byTitle =
        frame(select, QStringLiteral("Search By Title:"), colors::kFrameLightMagenta,
              QStringLiteral("Frame4"), 5520, 300, 5280, 780);
    parts::placeAt(pickList(byTitle, QStringLiteral("Combo2")), 120, 330, 3600, 330);
    button(byTitle, QStringLiteral("Show"), 3960, 270, 1080, 420)
        ->setObjectName(QStringLiteral("ShowByTitle"));
    // Below the select frame (300 to 1500), the fields start at 1620, the details at 1620 + 1740 +
    // 120 = 3480, and the buttons at 3480 + 4260 + 120 = 7860.
    QGroupBox* fields = frame(outer, QString(), colors::kFrameLightBlue, QStringLiteral("Frame5"),
                              120, 1620, 10920, 1740);
    parts::setPaletteColor(fields, QPalette::WindowText, kNavy);
    taskRows(fields, QStringLiteral("Title:"), true);
    detailsFrame(outer, 3480, 4260);
    button(outer, QStringLiteral("Save"), 7440, 7860, 1680, 495);
    button(outer, QStringLiteral("Cancel"), 9240, 7860, 1680, 495);
}

ModifyStockWindow::ModifyStockWindow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ModStock"));
    setWindowTitle(QStringLiteral("Modify Stock Item"));
    setFont(windowFont());
    parts::fillBackground(this, colors::kWhite);
    QGroupBox* fields = frame(this, QString(), colors::kFrameLightBlue, QStringLiteral("Frame1"),
                              120, 120, 6600, 5400);
    fields->setFont(designFont(QStringLiteral("MS Sans Serif"), 8.25));
    const QDate today = Clock::today();
    int y = 240;
    // next() returns the current top and then moves y down by the row's height plus 150. The rows
    // therefore stack in statement order: 240, 720, 1200 and so on.
    auto next = [&y](int height = 330) {
        const int at = y;
        y += height + 150;
        return at;
    };
    row(fields, datePicker(fields, QStringLiteral("dtPurchase"), today),
        QStringLiteral("Date Of Purchase:"), 120, next(), 2040, 2400);
    row(fields, lineBox(fields, QStringLiteral("txtItem")), QStringLiteral("Item Name:"), 120,
        next(), 2040, 4200);
    row(fields, lineBox(fields, QStringLiteral("txtPrice")), QStringLiteral("Price:"), 120, next(),
        2040, 2400);
    row(fields, lineBox(fields, QStringLiteral("txtSupplier")), QStringLiteral("Supplier:"), 120,
        next(), 2040, 4200);
    row(fields, lineBox(fields, QStringLiteral("txtIssued")), QStringLiteral("Issued To:"), 120,
        next(), 2040, 4200);
    row(fields, datePicker(fields, QStringLiteral("dtIssue"), today),
        QStringLiteral("Date of Issue:"), 120, next(), 2040, 2400);
    // The comments row passes 900 both to next() and as its own height, so it takes 3120 to 4020.
    // The status row then starts at 4170 and the expiry at 4650, ending at 4980, inside the
    // frame's 5400.
    row(fields, multiBox(fields, QStringLiteral("txtComments")), QStringLiteral("Comments:"), 120,
        next(900), 2040, 4200, 900);
    row(fields, checkBox(fields, QString(), QStringLiteral("chkStatus")), QStringLiteral("Status:"),
        120, next(), 2040, 2400);
    row(fields, datePicker(fields, QStringLiteral("dtExpiry"), today),
        QStringLiteral("Date of Expiry:"), 120, next(), 2040, 2400);
}

} // namespace qm
