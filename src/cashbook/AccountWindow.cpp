#include "cashbook/AccountWindow.h"

#include "cashbook/ChartOfAccounts.h"
#include "cashbook/ChartParts.h"
#include "core/DbError.h"
#include "core/Failures.h"
#include "db/Database.h"
#include "ui/ChildWindow.h"
#include "ui/DataReplaced.h"
#include "ui/EmptyPlaceholder.h"
#include "ui/FormParts.h"
#include "ui/RefusedBox.h"
#include "ui/SelectAllOnFocus.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace qm {

// m_type starts as kNoAccountType, so an Add before any type is chosen or typed is checked against
// no type.
AccountWindow::AccountWindow(QWidget* parent) : QWidget(parent), m_type(kNoAccountType) {
    setObjectName(QStringLiteral("NewAcNm"));
    setWindowTitle(QStringLiteral("New Account Name"));
    const chart::Frames frames =
        chart::buildFrames(this, QStringLiteral("Please Enter New Account Name:"));

    // What is typed is looked up as it stands, never completed to a type.
    m_types = parts::typingList(frames.left, QStringLiteral("Combo1"));
    chart::caption(frames.left, m_types, QStringLiteral("Account Type:"), 720);
    m_name = chart::captionedBox(frames.left, QStringLiteral("Account Name:"),
                                 QStringLiteral("Text1"), 1200);
    EmptyPlaceholder::start(m_name);
    SelectAllOnFocus(m_name);
    m_existing = frames.existing;

    try {
        m_types->addItems(AccountTypeNames(DbConnection()));
    } catch (const DbError& error) {
        ShowFailure(QStringLiteral("The account types could not be read."), error);
    }
    // No type is chosen at the start, so the typed text begins empty.
    m_types->setCurrentIndex(-1);

    connect(m_types, &QComboBox::activated, this, &AccountWindow::chooseType);
    // This fires on every edit of the text, so m_type always follows what the box currently shows,
    // one keystroke at a time.
    connect(m_types, &QComboBox::editTextChanged, this, &AccountWindow::lookUpType);
    connect(frames.add, &QPushButton::clicked, this, &AccountWindow::AddAccount);
    connect(frames.cancel, &QPushButton::clicked, this, [this] { closeWindow(this); });
}

void AccountWindow::lookUpType(const QString& name) {
    try {
        m_type = AccountTypeNumber(DbConnection(), name);
    } catch (const DbError& error) {
        // On a failed lookup m_type is reset, so a number found for earlier text is not stored.
        m_type = kNoAccountType;
        ShowFailure(QStringLiteral("The account type could not be looked up."), error);
    }
}

void AccountWindow::chooseType(int index) {
    // The type is looked up again here because choosing the item already shown changes no text,
    // and editTextChanged would not fire.
    lookUpType(m_types->itemText(index));
    m_existing->clear();
    try {
        // Only choosing from the list fills the existing names; typing a type leaves the list as
        // it was.
        m_existing->addItems(AccountNamesOfType(DbConnection(), m_type));
    } catch (const DbError& error) {
        ShowFailure(QStringLiteral("The accounts of this type could not be read."), error);
    }
}

void AccountWindow::AddAccount() {
    if (const auto refused = RefuseNewAccount(m_name->text(), m_type)) {
        // The cast gives the conditional a common type, because m_name and m_types are different
        // widget classes.
        RefuseBox(refused->box == NewAccountBox::Name ? static_cast<QWidget*>(m_name) : m_types,
                  refused->message);
        return;
    }
    try {
        // The qm:: prefix is needed because the member AddAccount hides the free function of the
        // same name.
        qm::AddAccount(DbConnection(), m_name->text(), m_type);
    } catch (const DbError& error) {
        ShowFailure(QStringLiteral("The account was not added."), error);
        return;
    }
    AnnounceRowsAdded(ListedRows::Accounts);
    closeWindow(this);
}

} // namespace qm
