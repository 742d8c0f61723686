/*
 * Builds the expense entry window. It holds a details frame, an account chooser whose New buttons
 * switch to the type and account windows, and payment-mode radio buttons. The bank list and cheque
 * box beside them are enabled only while paying from a bank. AddExpense reads the entry, works out
 * the mode, and demands a bank when the money comes from one. It then writes PostExpense as one
 * unit of work and clears the details only on success. When accounts are added, only the bank list
 * is refilled.
 */
#include "cashbook/ExpenditureWindow.h"

#include "cashbook/AccountChooser.h"
#include "cashbook/ChartOfAccounts.h"
#include "cashbook/Posting.h"
#include "cashbook/PostingParts.h"
#include "core/DbError.h"
#include "core/Failures.h"
#include "db/Database.h"
#include "ui/CenterFrame.h"
#include "ui/ChildWindow.h"
#include "ui/Colors.h"
#include "ui/DataReplaced.h"
#include "ui/DayPicker.h"
#include "ui/FormParts.h"
#include "ui/MainFrame.h"
#include "ui/RefusedBox.h"
#include "ui/StyledButton.h"

#include <QComboBox>
#include <QGroupBox>
#include <QRadioButton>

namespace qm {

namespace {
// The details frame colour, built by detail::bgr from a packed value.
constexpr QColor kFrameLightOrange = detail::bgr(0x00C0E0FF);
} // namespace

ExpenditureWindow::ExpenditureWindow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Exp"));
    setWindowTitle(QStringLiteral("Expenditure Entry Form"));
    setFont(designFont(QStringLiteral("Verdana"), 8.25, true));
    parts::fillBackground(this, colors::kWhite);
    resize(twipsToPixels(QSize(10080, 8400)));

    m_frame = parts::colouredGroup(this, QStringLiteral("Expenditure Entries"), colors::kWhite,
                                   QStringLiteral("Frame1"));
    parts::placeAt(m_frame, 120, 120, 9600, 8040);

    m_details = posting::detailsFrame(m_frame, kFrameLightOrange, QStringLiteral("Frame4"),
                                      {120, 360, 9360, 3480});

    QGroupBox* account = parts::colouredGroup(m_frame, QStringLiteral("Account:"),
                                              colors::kFrameLightBlue, QStringLiteral("Frame3"));
    parts::placeAt(account, 120, 3960, 5280, 2280);
    // The chooser owns the type and account boxes; fill refreshes it, and AddExpense reads its
    // account and number box.
    m_chooser = posting::accountBoxes(account, this);
    auto* newType = new StyledButton(QStringLiteral("New"), account);
    newType->setObjectName(QStringLiteral("NewType"));
    parts::placeAt(newType, 4440, 360, 720, 330);
    auto* newAccount = new StyledButton(QStringLiteral("New"), account);
    newAccount->setObjectName(QStringLiteral("NewAccount"));
    parts::placeAt(newAccount, 4440, 1080, 720, 330);

    QGroupBox* mode = parts::colouredGroup(m_frame, QStringLiteral("Mode Of Payment:"),
                                           colors::kFrameLightGreen, QStringLiteral("Frame2"));
    parts::placeAt(mode, 5520, 3960, 3960, 2280);
    m_cash = new QRadioButton(QStringLiteral("Cash Payment"), mode);
    m_cash->setObjectName(QStringLiteral("Option1"));
    parts::placeAt(m_cash, 120, 360, 3600, 255);
    m_fromBank = new QRadioButton(QStringLiteral("From Bank Account"), mode);
    m_fromBank->setObjectName(QStringLiteral("Option2"));
    parts::placeAt(m_fromBank, 120, 720, 3600, 255);
    m_bank = posting::listBox(mode, QStringLiteral("Combo4"));
    QLabel* bankLabel = parts::label(mode, QStringLiteral("Bank Account:"), font());
    parts::placeAt(bankLabel, 120, 1080, 1560, 255); // room for the caption in the Linux fonts
    parts::placeAt(m_bank, 1680, 1020, 2160, 330);
    bankLabel->setBuddy(m_bank);
    m_cheque = parts::textBox(mode, QStringLiteral("Text3"), font());
    QLabel* chequeLabel = parts::label(mode, QStringLiteral("Cheque NO:"), font());
    parts::placeAt(chequeLabel, 360, 1500, 1320, 255);
    parts::placeAt(m_cheque, 1680, 1440, 2160, 330);
    chequeLabel->setBuddy(m_cheque);
    auto* credit = new QRadioButton(QStringLiteral("Credit"), mode);
    credit->setObjectName(QStringLiteral("Option3"));
    parts::placeAt(credit, 120, 1920, 3600, 255);
    // Cash starts checked, so the bank boxes start disabled by hand; toggled fires only when the
    // state changes.
    m_cash->setChecked(true);
    m_bank->setEnabled(false);
    m_cheque->setEnabled(false);
    // The bank boxes keep their contents while greyed out.
    connect(m_fromBank, &QRadioButton::toggled, m_bank, &QWidget::setEnabled);
    // The three radio buttons share the parent mode, so Qt keeps exactly one of them checked.
    connect(m_fromBank, &QRadioButton::toggled, m_cheque, &QWidget::setEnabled);

    auto* add = new StyledButton(QStringLiteral("Add"), m_frame);
    parts::placeAt(add, 6840, 6420, 1215, 495);
    auto* close = new StyledButton(QStringLiteral("Close"), m_frame);
    parts::placeAt(close, 8160, 6420, 1215, 495);
    connect(add, &QPushButton::clicked, this, &ExpenditureWindow::AddExpense);
    connect(close, &QPushButton::clicked, this, [this] { closeWindow(this); });
    // Each New button opens the chart window in place of this one rather than beside it.
    connect(newType, &QPushButton::clicked, this,
            [this] { openInstead(QStringLiteral("NewAcTyp")); });
    connect(newAccount, &QPushButton::clicked, this,
            [this] { openInstead(QStringLiteral("NewAcNm")); });

    // The date starts at today, and it is not reset by fill.
    m_details.date->showToday();
    fill();
    // A refill on added accounts covers only the bank list, not the account chooser.
    RefillOnRowsAdded(this, ListedRows::Accounts, [this] { fillBanks(); });
}

void ExpenditureWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    CenterFrame(this, m_frame, true);
}

void ExpenditureWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    CenterFrame(this, m_frame, false);
}

void ExpenditureWindow::fill() {
    m_chooser->fill();
    fillBanks();
}

void ExpenditureWindow::fillBanks() {
    // The bank is remembered by its text, so the same account is found again after the list is
    // rebuilt.
    const QString chosen = m_bank->currentText();
    m_bank->clear();
    try {
        // If listing fails the list stays empty, because it was cleared before the query.
        m_bank->addItems(BankAccountNumbers(DbConnection()));
    } catch (const DbError& error) {
        LogFailure(QStringLiteral("The bank accounts could not be listed."), error);
    }
    // Adding to an empty combo selects its first item; an empty earlier choice, or a bank that is
    // gone, leaves no selection.
    m_bank->setCurrentIndex(chosen.isEmpty() ? -1 : m_bank->findText(chosen));
}

void ExpenditureWindow::openInstead(const QString& window) {
    // The window closes even when there is no main frame to open the other window in.
    if (MainFrame* main = MainFrame::current())
        main->openWindow(window);
    closeWindow(this);
}

void ExpenditureWindow::AddExpense() {
    const std::optional<BookEntry> expense = posting::readEntry(
        m_details, m_chooser->account(), m_chooser->numberBox(), MoneyWay::Withdrawal);
    if (!expense)
        return;
    // Credit is taken whenever neither Cash nor From Bank is checked.
    const PaymentMode mode = m_cash->isChecked()       ? PaymentMode::Cash
                             : m_fromBank->isChecked() ? PaymentMode::FromBank
                                                       : PaymentMode::Credit;
    // Paid from a bank account, the bank book needs to know which.
    if (mode == PaymentMode::FromBank && m_bank->currentIndex() < 0) {
        // Only the bank list is checked here; an empty cheque number is accepted.
        RefuseBox(m_bank, QStringLiteral("Data Missing"));
        return;
    }
    // Both texts are read whatever the mode, and greyed boxes keep their contents, so PostExpense
    // receives them even for cash or credit.
    const QString cheque = m_cheque->text();
    const QString bank = m_bank->currentText();
    if (!WriteAsOneUnit(DbConnection(), QStringLiteral("The expense was not saved."),
                        [&](Connection& db) { PostExpense(db, mode, *expense, cheque, bank); }))
        return;
    // Only the details frame is cleared; the account, the mode, the bank and the cheque number
    // stay as they were.
    posting::clearEntry(m_details);
}

} // namespace qm
