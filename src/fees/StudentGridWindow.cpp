/*
 * Base for the windows that show a student's month grid. The constructor builds the student
 * picker, an info frame laid out from `infoColumns`, the `MonthGrid` in an accounts frame, and an
 * empty "Controls" frame to its right. Subclasses add buttons through `addButton`, call
 * `windowLoad`, and draw their own parts in `showStudent`. `loadStudent` keeps the student in
 * `m_loaded`, which `studentForSave`, `handOver` and `checkLeaving` all read. `checkLeaving` runs
 * whenever the grid reports a box left and sends focus back when the typed amount fails its check.
 */
#include "fees/StudentGridWindow.h"

#include "cashbook/PostingParts.h"
#include "core/Messages.h"
#include "core/SharedValues.h"
#include "core/TypedAmount.h"
#include "fees/MonthGrid.h"
#include "ui/ChildWindow.h"
#include "ui/Colors.h"
#include "ui/FormParts.h"
#include "ui/RefusedBox.h"
#include "ui/StudentPicker.h"
#include "ui/StyledButton.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

namespace qm {

namespace {

// Twips: a caption plus its box take 1680 + 1920 = 3600, and with the 120 gap each info column is
// 3720 wide.
constexpr int kInfoCaptionWidth = 1680;
constexpr int kInfoBoxWidth = 1920;

} // namespace

StudentGridWindow::StudentGridWindow(const QString& name, const QString& caption,
                                     const std::array<QString, kGridRows>& gridCaptions,
                                     bool paidEditable, const PickerLoads& loads,
                                     QList<QList<InfoBox>> infoColumns, QWidget* parent)
    : QWidget(parent) {
    setObjectName(name);
    setWindowTitle(caption);
    const QFont font = designFont(QStringLiteral("Verdana"), 8.25, true);
    setFont(font);
    parts::fillBackground(this, colors::kWhite);

    QGroupBox* select = parts::colouredGroup(this, QStringLiteral("Select Student"),
                                             colors::kFrameLightRed, QStringLiteral("Frame1"));
    parts::placeAt(select, 120, 120, 4200, 1440);
    QLabel* vnoLabel = parts::label(select, QStringLiteral("VNO:"), font);
    vnoLabel->setObjectName(QStringLiteral("Label1(4)"));
    parts::placeAt(vnoLabel, 120, 420, 1080, 255);
    m_picker = new StudentPicker(loads, select);
    m_picker->setObjectName(QStringLiteral("Combo1"));
    m_picker->setFont(designFont(QStringLiteral("Verdana"), 12, true));
    parts::placeAt(m_picker, 1200, 360, 1680, 420);
    vnoLabel->setBuddy(m_picker);
    auto* search = new StyledButton(QStringLiteral("Search"), select);
    parts::placeAt(search, 3000, 360, 1080, 420);
    // Each label in `m_numberLabels` gets the shared roll-number caption in `windowLoad`.
    m_numberLabels.append(vnoLabel);

    QGroupBox* details = parts::colouredGroup(this, QStringLiteral("Student Info"),
                                              colors::kFrameLightBlue, QStringLiteral("Frame2"));
    // The frame width grows with the column count; for example, two columns make 120 + 2 × 3720 =
    // 7560 twips.
    parts::placeAt(details, 4440, 120, 120 + int(infoColumns.size()) * 3720, 1440);
    int left = 120;
    for (const QList<InfoBox>& column : infoColumns) {
        int top = 300;
        for (const InfoBox& entry : column) {
            QLabel* label = parts::label(details, QString::fromLatin1(entry.caption), font);
            // The caption sits 30 twips below its box's top so that its text lines up with the
            // box's text.
            parts::placeAt(label, left, top + 30, kInfoCaptionWidth, 255);
            QLineEdit* box = parts::textBox(details, QString::fromLatin1(entry.name), font);
            box->setReadOnly(true);
            box->setFocusPolicy(Qt::NoFocus);
            parts::placeAt(box, left + kInfoCaptionWidth, top, kInfoBoxWidth, 315);
            label->setBuddy(box);
            // Boxes are found by their design name through `info()`. A name that is not in
            // `m_info` gives null there.
            m_info.insert(QString::fromLatin1(entry.name), box);
            if (qstrcmp(entry.name, "Text1") == 0) {
                label->setObjectName(QStringLiteral("Label1(1)"));
                m_numberLabels.append(label);
            }
            top += 360;
        }
        left += 3720;
    }

    QGroupBox* accounts = parts::colouredGroup(
        this,
        paidEditable
            ? QStringLiteral("Accounts Details (Enter the received amount into the apropriate box)")
            : QStringLiteral("Accounts Details"),
        colors::kFrameLightGreen, QStringLiteral("Frame3"));
    m_grid = new MonthGrid(gridCaptions, paidEditable, accounts);
    m_grid->move(twipsToPixels(QPoint(120, 300)));
    // The frame is the grid's size plus 240 twips across (120 each side) and 420 down (300 above
    // the grid, 120 below).
    accounts->setGeometry(
        QRect(twipsToPixels(QPoint(120, 1680)), m_grid->size() + twipsToPixels(QSize(240, 420))));

    m_controls = parts::colouredGroup(this, QStringLiteral("Controls"), colors::kFrameLightCyan,
                                      QStringLiteral("Frame4"));
    // "Controls" is placed 120 twips right of the accounts frame, so it must be placed after that
    // frame is sized.
    parts::placeAt(m_controls, pixelsToTwips(accounts->geometry().right()) + 120, 1680, 2880, 3480);

    connect(search, &QPushButton::clicked, this, &StudentGridWindow::loadStudent);
    connect(m_picker, &StudentPicker::loadRequested, this, &StudentGridWindow::loadStudent);
    connect(m_grid, &MonthGrid::boxLeft, this, &StudentGridWindow::checkLeaving);
}

QPushButton* StudentGridWindow::addButton(const QString& caption) {
    auto* button = new StyledButton(caption, m_controls);
    // Buttons stack 600 twips apart from 360 down; for example, the third lands at 1560.
    parts::placeAt(button, 120, 360 + m_buttons * 600, 2640, 495);
    ++m_buttons;
    return button;
}

void StudentGridWindow::addCloseButton() {
    m_close = addButton(QStringLiteral("Close"));
    // `m_close` is also what `checkLeaving` compares the focus with, so only a window that adds
    // this button skips the check on the way out.
    connect(m_close, &QPushButton::clicked, this, [this] { closeWindow(this); });
}

void StudentGridWindow::windowLoad() {
    for (QLabel* numberLabel : m_numberLabels)
        numberLabel->setText(Shared().RollNoLabel);
    // Labels are set first, so they show the roll-number caption even when filling the picker
    // fails.
    if (!m_picker->fill(StudentList::SessionOnRoll))
        return; // said why; the boxes stay empty
    if (m_picker->count() > 0)
        m_picker->setEditText(m_picker->itemText(0)); // loads it
    else
        loadStudent();
}

void StudentGridWindow::loadStudent() {
    // The grid is emptied and the old student dropped before the lookup, so a failed lookup leaves
    // no amounts and no student behind.
    m_grid->clearBoxes();
    m_loaded.reset();
    std::optional<FeeStudent> found;
    // Only the number leading the picker's text is used.
    if (const std::optional<qint64> vno = LeadingStudentNumber(m_picker->currentText()))
        found = LoadFeeStudent(*vno);
    if (found) {
        info("Text1")->setText(found->vnoText);
        info("Text2")->setText(found->name);
        info("Text3")->setText(found->className);
        info("Text4")->setText(found->fname);
        info("Text6")->setText(found->transportCode);
        info("Text7")->setText(found->location);
        // A long name shows its start: the boxes take no focus to scroll.
        for (QLineEdit* box : std::as_const(m_info))
            box->setCursorPosition(0);
        m_grid->showAmounts(found->months);
        m_loaded = std::move(found);
    } else {
        for (QLineEdit* box : std::as_const(m_info))
            box->clear();
    }
    // Called on every load, found or not, so a subclass always redraws its own parts.
    showStudent(m_loaded ? &*m_loaded : nullptr);
}

const FeeStudent* StudentGridWindow::studentForSave() {
    const FeeStudent* loaded = m_loaded ? &*m_loaded : nullptr;
    // The refusal is judged on the loaded student and on the number the picker leads with now, so
    // a picker retyped after the load refuses the save.
    const QString refusal = SaveRefusal(loaded, LeadingStudentNumber(m_picker->currentText()));
    if (!refusal.isEmpty()) {
        RefuseBox(m_picker, refusal);
        return nullptr;
    }
    return loaded;
}

void StudentGridWindow::handOver(QWidget* (*open)(const QString& vno)) {
    // The student last loaded, not what the picker may hold by now.
    if (open(info("Text1")->text()))
        closeWindow(this);
}

void StudentGridWindow::checkLeaving(GridRow row, int month) {
    // Without a student's session row there is no fee to check against; the
    // save says why nothing can be stored.
    if (!m_loaded || !m_loaded->inSession)
        return;
    // On the way to Close: what was typed goes with the window.
    if (m_close && QApplication::focusWidget() == m_close)
        return;
    // An amount as the load showed it was not typed by the clerk: a month
    // stored paid beyond its fee (a restored database can hold one) is passed
    // through, never made a trap.
    const QString text = m_grid->text(row, month);
    const TypedAmount typed = ReadTypedAmount(text);
    // Compared exactly with the amount loaded for that row and month, so any change, however
    // small, is checked.
    if (typed.reading == AmountReading::Read && typed.amount == m_loaded->months.at(row, month))
        return;
    // The check is given the box's text and the text of the partner row in the same month. An
    // empty message means the amount passes.
    const QString message = LeavingCheck(row, text, m_grid->text(PartnerRow(row), month));
    if (message.isEmpty())
        return;
    Messages::show(message);
    // Focus goes back to the box the clerk left, so the amount must be corrected before moving on.
    m_grid->refocus(m_grid->box(row, month));
}

} // namespace qm
