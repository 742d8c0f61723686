/*
 * Builds the window that posts cash taken from the office to a bank account. It has a details
 * frame, two lists of bank accounts kept in step, and a voucher box. The constructor lays out the
 * widgets, connects Add to SendCash, and refills the lists whenever accounts are added. fill lists
 * the accounts of kBankAccountType by number and by name, and both items carry the account number
 * as data, so the same index in each list names one account. SendCash reads the entry, checks that
 * the two lists still agree, writes the posting as one unit of work and clears the details only
 * when that succeeds.
 */
#include "cashbook/CashToBankWindow.h"

#include "cashbook/BankAccounts.h"
#include "cashbook/ChartOfAccounts.h"
#include "cashbook/Posting.h"
#include "cashbook/PostingParts.h"
#include "core/DbError.h"
#include "core/Failures.h"
#include "core/Messages.h"
#include "db/Database.h"
#include "ui/CenterFrame.h"
#include "ui/ChildWindow.h"
#include "ui/Colors.h"
#include "ui/DataReplaced.h"
#include "ui/DayPicker.h"
#include "ui/FormParts.h"
#include "ui/SelectAllOnFocus.h"
#include "ui/StyledButton.h"

#include <QComboBox>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QSignalBlocker>

namespace qm {

namespace {
// The description starts with these words and a CR LF line break, and the caret is put after them
// when the box takes focus.
const QString kStartingDescription = QStringLiteral("Deposited Amount in\r\n");
} // namespace

CashToBankWindow::CashToBankWindow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Bank_Send"));
    setWindowTitle(QStringLiteral("Send Cash to Bank"));
    setFont(designFont(QStringLiteral("Verdana"), 8.25, true));
    parts::fillBackground(this, colors::kWhite);
    // The design size is in twips and is converted to pixels; the placeAt positions below are in
    // the same twip units.
    resize(twipsToPixels(QSize(6000, 7200)));

    m_frame = parts::colouredGroup(this, QStringLiteral("Send Cash to Bank"), colors::kWhite,
                                   QStringLiteral("Frame1"));
    parts::placeAt(m_frame, 120, 120, 5040, 6600);
    m_details = posting::detailsFrame(m_frame, colors::kFrameLightBlue, QStringLiteral("Frame2"),
                                      {120, 360, 4800, 5400});
    // The lists and the voucher box go inside the details frame, the parent of the description
    // box, not directly in m_frame.
    QWidget* details = m_details.description->parentWidget();
    parts::setPaletteColor(m_details.description, QPalette::Text, colors::kTextNavy);
    m_details.description->setPlainText(kStartingDescription);
    // The bank's name is typed after the words already there.
    CaretAfterTextOnFocus(m_details.description);

    m_names = posting::listBox(details, QStringLiteral("Combo3"));
    posting::captioned(details, m_names, QStringLiteral("Account Name:"), 3360, 330);
    m_numbers = posting::listBox(details, QStringLiteral("Combo2"));
    posting::captioned(details, m_numbers, QStringLiteral("Account Number:"), 3840, 330);
    for (QComboBox* list : {m_names, m_numbers})
        parts::setPaletteColor(list, QPalette::Text, colors::kTextNavy);
    // The voucher box sits outside m_details, so posting::clearEntry never empties it.
    m_voucher = parts::textBox(details, QStringLiteral("Text3"), font(), colors::kTextMaroon);
    posting::captioned(details, m_voucher, QStringLiteral("Voucher NO:"), 4320, 330);

    auto* add = new StyledButton(QStringLiteral("Add"), m_frame);
    parts::placeAt(add, 2400, 5940, 1215, 495);
    auto* close = new StyledButton(QStringLiteral("Close"), m_frame);
    parts::placeAt(close, 3720, 5940, 1215, 495);
    connect(add, &QPushButton::clicked, this, &CashToBankWindow::SendCash);
    connect(close, &QPushButton::clicked, this, [this] { closeWindow(this); });

    // Entry i of both lists is the same account, so each shows the other's choice.
    connect(m_names, &QComboBox::currentIndexChanged, m_numbers, &QComboBox::setCurrentIndex);
    // These two connections do not loop, because setCurrentIndex emits currentIndexChanged only
    // when the index actually changes.
    connect(m_numbers, &QComboBox::currentIndexChanged, m_names, &QComboBox::setCurrentIndex);

    fill();
    // The same fill runs on each refill, so the account already chosen survives accounts being
    // added.
    RefillOnRowsAdded(this, ListedRows::Accounts, [this] { fill(); });
}

void CashToBankWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The frame is centred again each time the window is shown and each time it is resized.
    CenterFrame(this, m_frame, true);
}

void CashToBankWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    CenterFrame(this, m_frame, false);
}

void CashToBankWindow::fill() {
    // The choice is remembered by its account number, not by its index, because a rebuilt list may
    // hold the account at another position.
    const QVariant chosen = m_numbers->currentData();
    {
        // Blocking both lists keeps the step-keeping connections from firing on every clear and
        // add; the blockers end at the closing brace, before the old choice is restored, so that
        // restore moves the name list too.
        const QSignalBlocker quietNames(m_names);
        const QSignalBlocker quietNumbers(m_numbers);
        m_names->clear();
        m_numbers->clear();
        // On a database error the failure is only logged, and the lists keep whatever rows were
        // added before it.
        try {
            for (const AccountEntry& account : AccountsOfType(DbConnection(), kBankAccountType)) {
                m_numbers->addItem(QString::number(account.number), account.number);
                m_names->addItem(account.name, account.number);
            }
        } catch (const DbError& error) {
            LogFailure(QStringLiteral("The bank accounts could not be listed."), error);
        }
        // Adding to an empty QComboBox selects its first item, so both lists are set back to no
        // selection here.
        m_names->setCurrentIndex(-1);
        m_numbers->setCurrentIndex(-1);
    }
    // If the account is gone, findData gives -1 and both lists stay unselected; if found, the name
    // list follows through the connection.
    if (chosen.isValid())
        m_numbers->setCurrentIndex(m_numbers->findData(chosen));
}

void CashToBankWindow::SendCash() {
    // An account is passed only when both lists have a choice; readEntry is given the number list
    // if that is unselected, otherwise the name list.
    const bool chosen = m_numbers->currentIndex() >= 0 && m_names->currentIndex() >= 0;
    const std::optional<BookEntry> sent = posting::readEntry(
        m_details,
        chosen ? std::optional<qint64>(m_numbers->currentData().toLongLong()) : std::nullopt,
        m_numbers->currentIndex() < 0 ? m_numbers : m_names, MoneyWay::Withdrawal);
    // readEntry yields no entry when it refuses the details, and then nothing is written.
    if (!sent)
        return;
    // The bank book takes the name, the cash book and ledger the number: one account.
    if (m_names->currentData() != m_numbers->currentData()) {
        Messages::show(QStringLiteral("The account name and number are of different bank "
                                      "accounts: choose the account again. Nothing was saved."));
        return;
    }
    // Both texts are read before the write so the closure uses them by reference.
    const QString voucher = m_voucher->text();
    const QString bankAccount = m_names->currentText();
    // On a failed write WriteAsOneUnit returns false, and the typed entry is left as it is.
    if (!WriteAsOneUnit(DbConnection(), QStringLiteral("The cash sent to the bank was not saved."),
                        [&](Connection& db) { PostCashToBank(db, *sent, voucher, bankAccount); }))
        return;
    // Only the details frame is cleared; the chosen account and the voucher number stay for the
    // next entry.
    posting::clearEntry(m_details);
}

} // namespace qm
