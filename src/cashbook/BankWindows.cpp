/*
 * Two windows for school bank accounts, both built on one set of boxes from buildBoxes.
 * NewBankWindow shows the next id, checks the required boxes and the amount, creates both rows and
 * announces new accounts. ModifyBankWindow lists the ids and account numbers, loads a chosen
 * account and saves every detail except the account number and the balance. Phone is a one-line
 * box in the new window and a multi-line box in the modify window, so code that reads or sets it
 * must know which kind it holds.
 */
#include "cashbook/BankWindows.h"

#include "cashbook/BankAccounts.h"
#include "cashbook/ChartOfAccounts.h"
#include "cashbook/Posting.h"
#include "cashbook/PostingParts.h"
#include "core/DbError.h"
#include "core/Failures.h"
#include "core/Messages.h"
#include "core/TypedAmount.h"
#include "db/Database.h"
#include "ui/ChildWindow.h"
#include "ui/Colors.h"
#include "ui/DataReplaced.h"
#include "ui/EmptyPlaceholder.h"
#include "ui/FormParts.h"
#include "ui/MultiLineBox.h"
#include "ui/RefusedBox.h"
#include "ui/SelectAllOnFocus.h"
#include "ui/StyledButton.h"

#include <QComboBox>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <tuple>

namespace qm {

namespace {

QFont bankFont() {
    return designFont(QStringLiteral("Verdana"), 8.25, true);
}

// A caption and its control in the details frame; rows 480 twips apart.
template <class Box>
Box* row(QWidget* frame, Box* box, const QString& caption, int top, int height = 330) {
    // The caption starts at 240 twips and its box at 2400. The caption sits 60 twips below the box
    // top to line up with the box's text.
    QLabel* label = parts::label(frame, caption, bankFont(), colors::kTextDarkGreen);
    parts::placeAt(label, 240, top + 60, 2160, 255);
    parts::placeAt(box, 2400, top, 3600, height);
    // setBuddy ties the caption to its box. The box is returned so each call can assign the field
    // in one step.
    label->setBuddy(box);
    parts::setPaletteColor(box, QPalette::Text, colors::kTextDarkGreen);
    return box;
}

QLineEdit* lineBox(QWidget* frame, const char* name) {
    return parts::textBox(frame, QString::fromLatin1(name), bankFont(), colors::kTextDarkGreen);
}

QPlainTextEdit* multiBox(QWidget* frame, const char* name) {
    auto* box = new QPlainTextEdit(frame);
    box->setObjectName(QString::fromLatin1(name));
    box->setFont(bankFont());
    LimitBoxLength(box);
    return box;
}

// The boxes in the order of the design; `modify` makes the modify window's kinds.
BankBoxes buildBoxes(QWidget* frame, bool modify) {
    BankBoxes b;
    b.id = row(frame, lineBox(frame, "Text1"), QStringLiteral("Id:"), 360);
    // The id is shown but cannot be edited; it is filled from NextBankId or from the loaded row.
    b.id->setEnabled(false);
    b.account = row(frame, lineBox(frame, "Text5"), QStringLiteral("Account No:"), 840);
    b.type = row(frame, posting::listBox(frame, QStringLiteral("Combo1")),
                 QStringLiteral("Account Type:"), 1320);
    // Only these two kinds are offered. A loaded row holding another kind shows no choice.
    b.type->addItems({QStringLiteral("Current"), QStringLiteral("Saving")});
    b.type->setCurrentIndex(-1);
    b.bankName = row(frame, lineBox(frame, "Text2"), QStringLiteral("Bank Name:"), 1800);
    b.branchCode = row(frame, lineBox(frame, "Text3"), QStringLiteral("Branch Code:"), 2280);
    b.address = row(frame, lineBox(frame, "Text7"), QStringLiteral("Address:"), 2760, 660);
    b.operators =
        row(frame, multiBox(frame, "Text4"), QStringLiteral("Authorised Operators: "), 3540, 900);
    // In the modify window the phone box is multi-line and 660 twips high. This pushes the balance
    // row down to 5340 instead of 5040.
    if (modify)
        b.phone = row(frame, multiBox(frame, "Text6"), QStringLiteral("Phone:"), 4560, 660);
    else
        b.phone = row(frame, lineBox(frame, "Text6"), QStringLiteral("Phone:"), 4560);
    b.balance =
        row(frame, lineBox(frame, "Text8"),
            modify ? QStringLiteral("Current Balance:") : QStringLiteral("Starting Balance:"),
            modify ? 5340 : 5040);
    // The account number and balance are read-only in the modify window because UpdateBankDetails
    // never writes them.
    if (modify) {
        b.account->setReadOnly(true);
        b.balance->setReadOnly(true);
    }
    return b;
}

} // namespace

QString BankBoxes::phoneText() const {
    // qobject_cast tells the two phone kinds apart. The static_cast below relies on buildBoxes
    // making only these two kinds.
    if (auto* many = qobject_cast<QPlainTextEdit*>(phone))
        return boxText(many);
    return static_cast<QLineEdit*>(phone)->text();
}

// The balance is not read from its box. The new window sets it from the parsed amount, and an
// update ignores it.
BankDetails BankBoxes::details() const {
    BankDetails bank;
    // toLongLong gives 0 for an empty or non-numeric id text.
    bank.id = id->text().toLongLong();
    bank.bankName = bankName->text();
    bank.branchCode = branchCode->text();
    bank.address = address->text();
    bank.account = account->text();
    bank.accountType = type->currentText();
    bank.phone = phoneText();
    bank.operators = boxText(operators);
    return bank;
}

NewBankWindow::NewBankWindow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("NewBank"));
    setWindowTitle(QStringLiteral("New Bank Account"));
    setFont(bankFont());
    parts::fillBackground(this, colors::kWhite);
    QGroupBox* outer = parts::colouredGroup(this, QStringLiteral("Add New Bank Account:"),
                                            colors::kWhite, QStringLiteral("Frame1"));
    parts::placeAt(outer, 120, 120, 6600, 7080);
    QWidget* inner =
        parts::colouredFrame(outer, colors::kFrameLightGreen, QStringLiteral("Frame2"));
    parts::placeAt(inner, 120, 360, 6360, 5880);
    m_boxes = buildBoxes(inner, false);
    // The static_cast is valid because buildBoxes with modify false made the phone a QLineEdit.
    for (QLineEdit* box : {m_boxes.account, m_boxes.bankName, m_boxes.branchCode, m_boxes.address,
                           static_cast<QLineEdit*>(m_boxes.phone)}) {
        EmptyPlaceholder::start(box);
        SelectAllOnFocus(box);
    }
    static_cast<QLineEdit*>(m_boxes.phone)->setText(EmptyPlaceholder::multiLineText());
    EmptyPlaceholder::start(m_boxes.operators);
    SelectAllOnFocus(m_boxes.operators);
    // Any text: the save names the box when it holds no amount.
    m_boxes.balance->setText(QStringLiteral("0"));

    auto* save = new StyledButton(QStringLiteral("Save"), outer);
    parts::placeAt(save, 3840, 6420, 1215, 495);
    auto* cancel = new StyledButton(QStringLiteral("Cancel"), outer);
    parts::placeAt(cancel, 5160, 6420, 1215, 495);
    connect(save, &QPushButton::clicked, this, &NewBankWindow::SaveBank);
    connect(cancel, &QPushButton::clicked, this, [this] { closeWindow(this); });

    try {
        // The id shown is only a forecast; the Bank insert does not use it.
        m_boxes.id->setText(QString::number(NextBankId(DbConnection())));
    } catch (const DbError& error) {
        LogFailure(QStringLiteral("The next bank account id could not be read."), error);
        // When the id cannot be read, 1 is shown.
        m_boxes.id->setText(QStringLiteral("1"));
    }
}

void NewBankWindow::SaveBank() {
    const BankBoxes& b = m_boxes;
    // Only an empty text is missing: a box that still holds "-empty-" is not.
    QStringList missing;
    QWidget* firstMissing = nullptr;
    // The order here sets the order of the message and which box is pointed at. Address, phone and
    // operators are not required.
    const std::tuple<QString, QString, QWidget*> required[] = {
        {QStringLiteral("Account No"), b.account->text(), b.account},
        {QStringLiteral("Account Type"), b.type->currentText(), b.type},
        {QStringLiteral("Bank Name"), b.bankName->text(), b.bankName},
        {QStringLiteral("Branch Code"), b.branchCode->text(), b.branchCode},
        {QStringLiteral("Starting Balance"), b.balance->text(), b.balance}};
    for (const auto& [caption, text, box] : required) {
        if (!text.isEmpty())
            continue;
        missing << QLatin1Char('"') + caption + QLatin1Char('"');
        if (!firstMissing)
            firstMissing = box;
    }
    if (!missing.isEmpty()) {
        // For example, with Account No and Bank Name empty, last is "Bank Name" and the message
        // reads "Account No" and "Bank Name" are empty. A third empty box would be joined before
        // them with a comma.
        const QString last = missing.takeLast();
        RefuseBox(firstMissing,
                  missing.isEmpty()
                      ? QStringLiteral("Data Missing: %1 is empty. Nothing was saved.").arg(last)
                      : QStringLiteral("Data Missing: %1 and %2 are empty. Nothing was saved.")
                            .arg(missing.join(QStringLiteral(", ")), last));
        return;
    }
    // A text that is not an amount ends the save here, and nothing is written.
    const std::optional<Money> balance = AmountOfBox(b.balance, QStringLiteral("Starting Balance"));
    if (!balance)
        return;
    BankDetails bank = b.details();
    // details() leaves the balance unset, so the parsed amount is put in before the write.
    bank.balance = *balance;
    try {
        CreateBankAccount(DbConnection(), bank);
    } catch (const DbError& error) {
        ShowFailure(QStringLiteral("The bank account was not created."), error);
        return;
    }
    // The announcement makes AccountChooser and ModifyBankWindow refill their lists with the new
    // account.
    AnnounceRowsAdded(ListedRows::Accounts);
    Messages::show(QStringLiteral("Bank Account Created."));
    closeWindow(this);
}

ModifyBankWindow::ModifyBankWindow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ModBank"));
    setWindowTitle(QStringLiteral("Modify Bank Account"));
    setFont(bankFont());
    parts::fillBackground(this, colors::kWhite);
    QGroupBox* outer = parts::colouredGroup(this, QStringLiteral("Modify Bank Account:"),
                                            colors::kWhite, QStringLiteral("Frame1"));
    parts::placeAt(outer, 120, 120, 11400, 7200);

    QGroupBox* select = parts::colouredGroup(outer, QStringLiteral("Select Account to Modify:"),
                                             colors::kFrameLightBlue, QStringLiteral("Frame2"));
    parts::placeAt(select, 120, 360, 4560, 3000);
    QGroupBox* byId = parts::colouredGroup(select, QStringLiteral("Select By ID"),
                                           colors::kFrameLightRed, QStringLiteral("Frame3"));
    parts::placeAt(byId, 120, 360, 4320, 1200);
    m_ids = posting::listBox(byId, QStringLiteral("Combo2"));
    parts::placeAt(m_ids, 120, 480, 2640, 330);
    auto* showId = new StyledButton(QStringLiteral("Show"), byId);
    showId->setObjectName(QStringLiteral("ShowId"));
    parts::placeAt(showId, 2880, 420, 1215, 495);
    QGroupBox* byAccount =
        parts::colouredGroup(select, QStringLiteral("Select By Account Number"),
                             colors::kFrameLightMagenta, QStringLiteral("Frame4"));
    parts::placeAt(byAccount, 120, 1680, 4320, 1200);
    m_accounts = posting::listBox(byAccount, QStringLiteral("Combo3"));
    parts::placeAt(m_accounts, 120, 480, 2640, 330);
    auto* showAccount = new StyledButton(QStringLiteral("Show"), byAccount);
    showAccount->setObjectName(QStringLiteral("ShowAccount"));
    parts::placeAt(showAccount, 2880, 420, 1215, 495);

    QGroupBox* selected = parts::colouredGroup(outer, QStringLiteral("Selected Account Details"),
                                               colors::kFrameLightGreen, QStringLiteral("Frame5"));
    parts::placeAt(selected, 4800, 360, 6360, 6000);
    m_boxes = buildBoxes(selected, true);

    auto* save = new StyledButton(QStringLiteral("Save"), outer);
    parts::placeAt(save, 8640, 6540, 1215, 495);
    auto* cancel = new StyledButton(QStringLiteral("Cancel"), outer);
    parts::placeAt(cancel, 9960, 6540, 1215, 495);
    connect(save, &QPushButton::clicked, this, &ModifyBankWindow::SaveBank);
    connect(cancel, &QPushButton::clicked, this, [this] { closeWindow(this); });
    // activated fires only on a user's choice, so setting the index in fillLists never triggers a
    // load.
    connect(m_ids, &QComboBox::activated, this,
            [this](int index) { load(m_ids->itemText(index), true); });
    connect(m_accounts, &QComboBox::activated, this,
            [this](int index) { load(m_accounts->itemText(index), false); });

    fillLists();
    // An account created in NewBankWindow appears in these lists while this window is open.
    RefillOnRowsAdded(this, ListedRows::Accounts, [this] { fillLists(); });
}

void ModifyBankWindow::fillLists() {
    // The current choices are read before the clear. findText gives -1 for one no longer listed,
    // which leaves nothing chosen.
    const QString id = m_ids->currentText();
    const QString account = m_accounts->currentText();
    m_ids->clear();
    m_accounts->clear();
    try {
        Connection& db = DbConnection();
        for (qint64 bankId : BankIds(db))
            m_ids->addItem(QString::number(bankId));
        m_accounts->addItems(BankAccountNumbers(db));
    } catch (const DbError& error) {
        LogFailure(QStringLiteral("The bank accounts could not be listed."), error);
    }
    m_ids->setCurrentIndex(id.isEmpty() ? -1 : m_ids->findText(id));
    m_accounts->setCurrentIndex(account.isEmpty() ? -1 : m_accounts->findText(account));
}

void ModifyBankWindow::clear() {
    for (QLineEdit* box : {m_boxes.id, m_boxes.account, m_boxes.bankName, m_boxes.branchCode,
                           m_boxes.address, m_boxes.balance})
        box->clear();
    m_boxes.operators->clear();
    // The static_cast is valid because the modify window's phone is a QPlainTextEdit.
    static_cast<QPlainTextEdit*>(m_boxes.phone)->clear();
    m_boxes.type->setCurrentIndex(-1);
}

void ModifyBankWindow::load(const QString& key, bool byId) {
    // An empty key returns at once and leaves the loaded details as they are.
    if (key.isEmpty())
        return;
    // The boxes are cleared first, so a missing or unreadable account leaves an empty id, which
    // SaveBank then refuses.
    clear();
    std::optional<BankDetails> bank;
    try {
        // The id list holds only numbers from BankIds, so toLongLong reads its text.
        bank = byId ? FindBankById(DbConnection(), key.toLongLong())
                    : FindBankByAccount(DbConnection(), key);
    } catch (const DbError& error) {
        ShowFailure(QStringLiteral("The bank account could not be read."), error);
        return;
    }
    if (!bank)
        return;
    m_boxes.id->setText(QString::number(bank->id));
    m_boxes.bankName->setText(bank->bankName);
    m_boxes.branchCode->setText(bank->branchCode);
    m_boxes.address->setText(bank->address);
    m_boxes.account->setText(bank->account);
    // A stored kind other than Current or Saving gives -1, which leaves no type chosen.
    m_boxes.type->setCurrentIndex(m_boxes.type->findText(bank->accountType));
    static_cast<QPlainTextEdit*>(m_boxes.phone)->setPlainText(bank->phone);
    m_boxes.operators->setPlainText(bank->operators);
    m_boxes.balance->setText(bank->balance.toString());
}

void ModifyBankWindow::SaveBank() {
    // An empty id means nothing has been loaded, so the refusal points at the id list.
    if (m_boxes.id->text().isEmpty()) {
        RefuseBox(m_ids, QStringLiteral("Choose a bank account to modify first."));
        return;
    }
    bool saved = false;
    try {
        // The account box is read-only, so the details carry the account number as loaded.
        saved = UpdateBankDetails(DbConnection(), m_boxes.details());
    } catch (const DbError& error) {
        ShowFailure(QStringLiteral("The bank account was not saved."), error);
        return;
    }
    // false means the row with this id was removed after it was loaded.
    if (!saved) {
        Messages::show(
            QStringLiteral("The bank account was not saved: it is no longer in the database."));
        return;
    }
    // The window closes only after a successful save; every refusal or failure above keeps it
    // open.
    closeWindow(this);
}

} // namespace qm
