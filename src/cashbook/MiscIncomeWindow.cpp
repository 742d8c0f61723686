/*
 * Builds the window for posting miscellaneous income: a details frame with date, description and
 * amount, an account frame whose chooser yields the account number, and Add and Close buttons. Add
 * reads the boxes through posting::readEntry and writes the income as one unit of work with
 * PostIncome. On success it refills the account boxes and clears the entry for the next one.
 */
#include "cashbook/MiscIncomeWindow.h"

#include "cashbook/AccountChooser.h"
#include "cashbook/Posting.h"
#include "cashbook/PostingParts.h"
#include "core/Messages.h"
#include "db/Database.h"
#include "ui/CenterFrame.h"
#include "ui/ChildWindow.h"
#include "ui/Colors.h"
#include "ui/DayPicker.h"
#include "ui/FormParts.h"
#include "ui/StyledButton.h"

#include <QComboBox>
#include <QGroupBox>

namespace qm {

MiscIncomeWindow::MiscIncomeWindow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmMiscIncome"));
    setWindowTitle(QStringLiteral("Misc Income"));
    const QFont font = designFont(QStringLiteral("Verdana"), 8.25, true);
    setFont(font);
    parts::fillBackground(this, colors::kWhite);
    // Sizes and positions here and in every placeAt call below are given in twips and turned into
    // pixels.
    resize(twipsToPixels(QSize(10080, 5280)));

    m_frame = parts::colouredGroup(this, QStringLiteral("Misc Income"), colors::kWhite,
                                   QStringLiteral("Frame1"));
    parts::placeAt(m_frame, 120, 120, 9600, 4800);

    m_details = posting::detailsFrame(m_frame, colors::kFrameLightGreen, QStringLiteral("Frame4"),
                                      {120, 360, 4560, 3600});

    QGroupBox* account = parts::colouredGroup(m_frame, QStringLiteral("Account Details:"),
                                              colors::kFrameLightBlue, QStringLiteral("Frame3"));
    parts::placeAt(account, 4800, 360, 4680, 3600);
    m_chooser = posting::accountBoxes(account, this);

    auto* add = new StyledButton(QStringLiteral("Add"), m_frame);
    parts::placeAt(add, 6840, 4140, 1215, 495);
    auto* close = new StyledButton(QStringLiteral("Close"), m_frame);
    parts::placeAt(close, 8160, 4140, 1215, 495);
    connect(add, &QPushButton::clicked, this, &MiscIncomeWindow::AddIncome);
    connect(close, &QPushButton::clicked, this, [this] { closeWindow(this); });

    // Filled at construction, so the account lists and today's date are in place before the window
    // first shows.
    fill();
}

void MiscIncomeWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Centred once, when the window first shows maximised.
    if (!m_centred) {
        m_centred = true;
        // The m_centred guard means showing the window again leaves the frame where it already is.
        CenterFrame(this, m_frame, true);
    }
}

void MiscIncomeWindow::fill() {
    m_chooser->fill();
    m_details.date->showToday();
}

void MiscIncomeWindow::AddIncome() {
    const std::optional<BookEntry> income = posting::readEntry(
        m_details, m_chooser->account(), m_chooser->numberBox(), MoneyWay::Deposit);
    // The refusal has already been shown and the cursor put into the box it is about; nothing is
    // written.
    if (!income)
        return;
    // On failure WriteAsOneUnit has already rolled back and shown the message, so the boxes keep
    // their text for another try.
    if (!WriteAsOneUnit(DbConnection(), QStringLiteral("The income was not saved."),
                        [&](Connection& db) { PostIncome(db, *income); }))
        return;
    Messages::show(MessageRequest{QStringLiteral("Transaction Saved"),
                                  QString::fromLatin1(Messages::kAppTitle),
                                  MessageIcon::Information});
    // fill puts the date back to today and refills the account boxes; clearEntry then empties the
    // description and resets the amount to "0".
    fill();
    posting::clearEntry(m_details);
}

} // namespace qm
