/*
 * Takes a one-time fee for one student and prints its receipt. The constructor lays out the
 * student picker, the read-only details, the date, the fee type list and the due and paid boxes,
 * and wires Search, the picker's load, the type choice, Save and Close. `loadStudent` keeps the
 * student found in `m_loaded` and enables the type list and Save. `chooseFeeType` reads the due
 * from those loaded dues. `SaveAndPrint` checks the student, type and amount, writes the receipt
 * in one unit of work, prints it, and disables Save until the next load.
 */
#include "fees/OneTimeFeeWindow.h"

#include "cashbook/Posting.h"
#include "cashbook/PostingParts.h"
#include "core/DbError.h"
#include "core/Failures.h"
#include "core/Messages.h"
#include "core/SharedValues.h"
#include "core/TypedAmount.h"
#include "db/Database.h"
#include "fees/OneTimeReceipt.h"
#include "reports/MainReportControls.h"
#include "reports/PrepareReport.h"
#include "ui/CenterFrame.h"
#include "ui/ChildWindow.h"
#include "ui/Colors.h"
#include "ui/DayPicker.h"
#include "ui/FormParts.h"
#include "ui/MainFrame.h"
#include "ui/RefusedBox.h"
#include "ui/SelectAllOnFocus.h"
#include "ui/StudentPicker.h"
#include "ui/StyledButton.h"
#include "words/NumberWords.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <stdexcept>

namespace qm {

OneTimeFeeWindow::OneTimeFeeWindow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("VeFee"));
    setWindowTitle(QString());
    const QFont font = designFont(QStringLiteral("Verdana"), 8.25, true);
    const QFont large = designFont(QStringLiteral("Verdana"), 12, true);
    setFont(font);
    parts::fillBackground(this, colors::kWhite);
    resize(twipsToPixels(QSize(12600, 5400)));

    m_frame = parts::colouredGroup(this, QStringLiteral("Admission/Annual/Registration Fee"),
                                   colors::kWhite, QStringLiteral("Frame1"));
    parts::placeAt(m_frame, 120, 120, 12240, 5040);

    auto* upper = new QFrame(m_frame);
    parts::fillBackground(upper, colors::kFrameLightBlue);
    parts::placeAt(upper, 120, 300, 12000, 1800);
    QGroupBox* select = parts::colouredGroup(upper, QStringLiteral("Select Student"),
                                             colors::kFrameLightRed, QStringLiteral("Frame2"));
    parts::setPaletteColor(select, QPalette::WindowText, colors::kTextMaroon);
    parts::placeAt(select, 120, 120, 3240, 1560);
    QLabel* vnoCaption = parts::label(select, QStringLiteral("VNO:"), font);
    parts::placeAt(vnoCaption, 120, 300, 1200, 255);
    m_picker = new StudentPicker(PickerLoads{true, true, true, false}, select);
    m_picker->setObjectName(QStringLiteral("Combo3"));
    m_picker->setFont(large);
    parts::placeAt(m_picker, 120, 600, 1800, 420);
    vnoCaption->setBuddy(m_picker);
    auto* search = new StyledButton(QStringLiteral("Search"), select);
    parts::placeAt(search, 2040, 600, 1080, 420);

    m_vno = box(upper, "Text1", QStringLiteral("Vendle No:"), 3480, 240, 1560);
    // Only `box()` names a caption "Label1(1)", and only the one for "Text1", so this lookup must
    // come after the "Text1" box is built; otherwise it finds nothing and the last line of the
    // constructor dereferences null.
    m_vnoLabel = findChild<QLabel*>(QStringLiteral("Label1(1)"));
    m_name = box(upper, "Text3", QStringLiteral("Student Name:"), 6360, 240, 2400);
    m_transport = box(upper, "Text6", QStringLiteral("Transport Code:"), 9000, 240, 1560);
    m_class = box(upper, "Text4", QStringLiteral("Class/Level:"), 3480, 960, 1560);
    m_fname = box(upper, "Text5", QStringLiteral("Father's Name:"), 6360, 960, 2400);
    m_location = box(upper, "Text7", QStringLiteral("Location:"), 9000, 960, 2880);

    auto* lower = new QFrame(m_frame);
    parts::fillBackground(lower, colors::kFrameLightGreen);
    parts::placeAt(lower, 120, 2220, 12000, 1560);
    m_date = new DayPicker(QStringLiteral("DTPicker1"), lower);
    QLabel* dateCaption = parts::label(lower, QStringLiteral("Date:"), font);
    parts::placeAt(dateCaption, 120, 240, 2400, 255);
    parts::placeAt(m_date, 120, 600, 2400, 420);
    dateCaption->setBuddy(m_date);
    m_feeType = parts::typingList(lower, QStringLiteral("Combo1"), OneTimeFeeTexts());
    QLabel* typeCaption = parts::label(lower, QStringLiteral("Fee Type:"), font);
    parts::placeAt(typeCaption, 2760, 240, 2640, 255);
    parts::placeAt(m_feeType, 2760, 600, 2640, 420);
    typeCaption->setBuddy(m_feeType);
    m_due = parts::textBox(lower, QStringLiteral("Text2"), large);
    m_due->setReadOnly(true);
    m_due->setFocusPolicy(Qt::NoFocus);
    QLabel* dueCaption = parts::label(lower, QStringLiteral("Due Amount:"), font);
    parts::placeAt(dueCaption, 5640, 240, 2880, 255);
    parts::placeAt(m_due, 5640, 600, 2880, 420);
    dueCaption->setBuddy(m_due);
    m_paid = parts::textBox(lower, QStringLiteral("Text8"), large, colors::kTextGreen);
    SelectAllOnFocus(m_paid);
    QLabel* paidCaption = parts::label(lower, QStringLiteral("Paid Amount:"), font);
    parts::placeAt(paidCaption, 8760, 240, 2880, 255);
    parts::placeAt(m_paid, 8760, 600, 2880, 420);
    paidCaption->setBuddy(m_paid);

    m_save = new StyledButton(QStringLiteral("Save / Print"), m_frame);
    parts::placeAt(m_save, 8400, 4200, 1800, 495);
    auto* close = new StyledButton(QStringLiteral("Close"), m_frame);
    parts::placeAt(close, 10320, 4200, 1800, 495);

    connect(search, &QPushButton::clicked, this, &OneTimeFeeWindow::loadStudent);
    connect(m_picker, &StudentPicker::loadRequested, this, &OneTimeFeeWindow::loadStudent);
    // `activated` fires only when the clerk picks an item, not when the code changes the list, so
    // the due is refreshed only on a real choice.
    connect(m_feeType, &QComboBox::activated, this, &OneTimeFeeWindow::chooseFeeType);
    connect(m_save, &QPushButton::clicked, this, &OneTimeFeeWindow::SaveAndPrint);
    connect(close, &QPushButton::clicked, this, [this] { closeWindow(this); });

    // The window load: nothing loaded yet.
    m_feeType->setEnabled(false);
    // Both stay disabled until `loadStudent` runs, so no type can be chosen and nothing saved
    // before a student is loaded.
    m_save->setEnabled(false);
    m_due->setText(QStringLiteral("0"));
    m_paid->setText(QStringLiteral("0"));
    m_picker->fill(StudentList::Session);
    m_vnoLabel->setText(Shared().RollNoLabel);
}

QLineEdit* OneTimeFeeWindow::box(QWidget* parent, const char* name, const QString& caption,
                                 int left, int top, int width) {
    QLabel* label = parts::label(parent, caption, font());
    // The name is matched by `findChild` in the constructor, so it must stay in step with that
    // lookup.
    if (qstrcmp(name, "Text1") == 0)
        label->setObjectName(QStringLiteral("Label1(1)"));
    parts::placeAt(label, left, top, width, 255);
    QLineEdit* box = parts::textBox(parent, QString::fromLatin1(name), font());
    box->setReadOnly(true);
    box->setFocusPolicy(Qt::NoFocus);
    // The box sits 300 twips under its 255-high caption, leaving a 45-twip gap.
    parts::placeAt(box, left, top + 300, width, 315);
    label->setBuddy(box);
    return box;
}

void OneTimeFeeWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The frame is centred on every show; a resize re-centres it only while the window is visible,
    // so the constructor's own `resize` moves nothing.
    CenterFrame(this, m_frame, true);
}

void OneTimeFeeWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (isVisible())
        CenterFrame(this, m_frame, false);
}

void OneTimeFeeWindow::loadStudent() {
    const QString text = m_picker->currentText();
    // An empty picker leaves the previous load, and its boxes, as they were.
    if (text.isEmpty())
        return;
    // The old student is dropped before the lookup, so a number that parses to no student leaves
    // nothing loaded rather than the previous one.
    m_loaded.reset();
    std::optional<FeeStudent> found;
    if (const std::optional<qint64> vno = ExactStudentNumber(text))
        found = LoadFeeStudent(*vno);
    // Every box gets a value, empty when nothing was found, so a failed load also clears the
    // previous student's details.
    const std::pair<QLineEdit*, QString> shown[] = {
        {m_name, found ? found->name : QString()},
        {m_class, found ? found->className : QString()},
        {m_fname, found ? found->fname : QString()},
        {m_transport, found ? found->transportCode : QString()},
        {m_location, found ? found->location : QString()},
        {m_vno, found ? found->vnoText : QString()}};
    for (const auto& [target, value] : shown) {
        target->setText(value);
        target->setCursorPosition(0); // a long name shows its start
    }
    m_loaded = std::move(found);
    // These are enabled even when nothing was found. `SaveAndPrint` then passes null to
    // `SaveRefusal`, and the type choice shows no due without a loaded student.
    m_feeType->setEnabled(true);
    m_save->setEnabled(true);
    // Due and paid go back to 0, but the type list keeps its text, so the due stays 0 until a type
    // is chosen again.
    m_due->setText(QStringLiteral("0"));
    m_paid->setText(QStringLiteral("0"));
}

void OneTimeFeeWindow::chooseFeeType() {
    const std::optional<OneTimeFeeType> type = OneTimeFeeTypeOf(m_feeType->currentText());
    // Text typed that matches no listed type, or no loaded student, leaves the due box as it was.
    if (!type || !m_loaded)
        return;
    m_due->setText(DueOf(m_loaded->dues, *type).toString());
}

void OneTimeFeeWindow::SaveAndPrint() {
    // The refusal is judged on the student loaded and on the number the picker holds now, so a
    // picker retyped after the load is caught here and the message is shown on the picker.
    const QString refusal =
        SaveRefusal(m_loaded ? &*m_loaded : nullptr, ExactStudentNumber(m_picker->currentText()));
    if (!refusal.isEmpty()) {
        RefuseBox(m_picker, refusal);
        return;
    }
    const std::optional<OneTimeFeeType> type = OneTimeFeeTypeOf(m_feeType->currentText());
    if (!type) {
        RefuseBox(m_feeType,
                  QStringLiteral("Choose the fee type from the list: nothing was saved."));
        return;
    }
    // An unreadable amount ends the save here with nothing written.
    const std::optional<Money> amount = AmountOfBox(m_paid, QStringLiteral("Paid Amount"));
    if (!amount)
        return;
    const QString session = Shared().CurrentSession;
    // `kUnitsPerWhole` minor units make 1. Below that, the due is read again from the database
    // rather than from the load. For example, 0.50 left of the admission fee lets a payment of
    // exactly 0.50 through. A payment of 0.30 is refused, and so is any amount below 1 for
    // Security.
    if (*amount < Money::fromMinorUnits(Money::kUnitsPerWhole)) {
        // Below 1 only what clears the due, as it stands now.
        std::optional<OneTimeDues> dues;
        try {
            dues = ReadOneTimeDues(DbConnection(), session, m_loaded->vno);
        } catch (const DbError& error) {
            ShowFailure(QStringLiteral("The amount due could not be read: nothing was saved."),
                        error);
            return;
        } catch (const std::overflow_error&) {
            // A stored amount too large to read leaves no due below 1: refused below.
        }
        // Dues that could not be read, and any amount `ReceivableAmount` rejects, both end here
        // with the same message and nothing written.
        if (!dues || !ReceivableAmount(*amount, *dues, *type)) {
            Messages::show(QStringLiteral("The paid amount must be at least 1, or exactly the "
                                          "amount due: nothing was saved."));
            return;
        }
    }
    OneTimeReceiptOrder order{
        m_loaded->vno, m_loaded->vnoText, m_loaded->name,         m_loaded->className,
        *type,         *amount,           AmountToWords(*amount), m_date->date()};
    // On failure the unit of work is not kept and the given message is shown. Save stays enabled,
    // so the clerk can try again.
    if (!WriteAsOneUnit(DbConnection(), QStringLiteral("The receipt was not saved."),
                        [&](Connection& db) { WriteOneTimeReceipt(db, session, order); }))
        return;
    // Printing follows the committed write, and only when a main frame exists to supply the report
    // control.
    if (MainFrame* main = MainFrame::current())
        PrintOnCr1(main->reports().cr1, ReportOrder{QStringLiteral("VReciept.rpt"), {}, {}, {}});
    // One receipt per load: only `loadStudent` turns Save back on.
    m_save->setEnabled(false);
}

} // namespace qm
