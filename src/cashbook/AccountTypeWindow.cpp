/*
 * Window that adds one account type. chart::buildFrames lays out the frames and the Add and Cancel
 * buttons, and the existing types are listed for reference. AddType checks the typed name with
 * AccountTypeRefusal, writes it, announces new account rows and closes. A refused or failed add
 * keeps the window open.
 */
#include "cashbook/AccountTypeWindow.h"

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
#include "ui/StyledButton.h"

#include <QLineEdit>
#include <QListWidget>

namespace qm {

AccountTypeWindow::AccountTypeWindow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("NewAcTyp"));
    setWindowTitle(QStringLiteral("New Account Type"));
    const chart::Frames frames =
        chart::buildFrames(this, QStringLiteral("Please Enter New Account Type"));

    m_name = chart::captionedBox(frames.left, QStringLiteral("Account Type:"),
                                 QStringLiteral("Text1"), 720);
    EmptyPlaceholder::start(m_name);
    SelectAllOnFocus(m_name);
    m_existing = frames.existing;

    connect(frames.add, &QPushButton::clicked, this, &AccountTypeWindow::AddType);
    connect(frames.cancel, &QPushButton::clicked, this, [this] { closeWindow(this); });

    try {
        // A failed read is shown, and the window still opens with an empty list.
        m_existing->addItems(AccountTypeNames(DbConnection()));
    } catch (const DbError& error) {
        ShowFailure(QStringLiteral("The account types could not be read."), error);
    }
}

void AccountTypeWindow::AddType() {
    // An empty refusal means the name is accepted; otherwise RefuseBox points at the name box with
    // the refusal text.
    if (const QString refusal = AccountTypeRefusal(m_name->text()); !refusal.isEmpty()) {
        RefuseBox(m_name, refusal);
        return;
    }
    try {
        AddAccountType(DbConnection(), m_name->text());
    } catch (const DbError& error) {
        ShowFailure(QStringLiteral("The account type was not added."), error);
        return;
    }
    // The type is announced as Accounts rows, so AccountChooser instances that refill on it pick
    // up the new type.
    AnnounceRowsAdded(ListedRows::Accounts);
    closeWindow(this);
}

} // namespace qm
