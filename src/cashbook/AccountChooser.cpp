/*
 * Keeps three combo boxes of account types, names and numbers in step for a posting window. fill
 * loads all three from the database. A user's choice of a type or name narrows the lists below it
 * through the activated signal. refill reloads when accounts are added elsewhere and puts back the
 * choices still listed. Only the chosen number's item data identifies the account.
 */
#include "cashbook/AccountChooser.h"

#include "cashbook/ChartOfAccounts.h"
#include "core/Failures.h"
#include "db/Database.h"
#include "db/DbError.h"
#include "ui/DataReplaced.h"

#include <QComboBox>

namespace qm {

namespace {

void listNames(QComboBox* box, const QList<AccountEntry>& accounts) {
    box->clear();
    for (const AccountEntry& account : accounts)
        box->addItem(account.name);
    // Index -1 leaves nothing chosen after each listing.
    box->setCurrentIndex(-1);
}

void listNumbers(QComboBox* box, const QList<AccountEntry>& accounts) {
    box->clear();
    for (const AccountEntry& account : accounts)
        box->addItem(QString::number(account.number), account.number);
    box->setCurrentIndex(-1);
}

} // namespace

AccountChooser::AccountChooser(QComboBox* types, QComboBox* names, QComboBox* numbers,
                               QObject* parent)
    : QObject(parent), m_types(types), m_names(names), m_numbers(numbers) {
    connect(m_types, &QComboBox::activated, this, &AccountChooser::chooseType);
    connect(m_names, &QComboBox::activated, this, &AccountChooser::chooseName);
    RefillOnRowsAdded(this, ListedRows::Accounts, [this] { refill(); });
}

void AccountChooser::refill() {
    // These are read before fill() clears the boxes.
    const QString type = m_types->currentText();
    const QString name = m_names->currentText();
    const std::optional<qint64> number = account();
    // Names and numbers come back as the full lists, not narrowed, even when the old type is
    // chosen again below. setCurrentIndex does not emit activated, so chooseType does not run.
    fill();
    if (const int at = m_types->findText(type); at >= 0)
        m_types->setCurrentIndex(at);
    // findText gives -1 for a name no longer listed, which leaves no name chosen.
    if (!name.isEmpty())
        m_names->setCurrentIndex(m_names->findText(name));
    if (number)
        m_numbers->setCurrentIndex(m_numbers->findData(*number));
}

void AccountChooser::fill() {
    m_types->clear();
    m_names->clear();
    m_numbers->clear();
    try {
        Connection& db = DbConnection();
        m_types->addItems(AccountTypeNames(db));
        // The first type is chosen when any exists, and -1 when the list is empty.
        m_types->setCurrentIndex(m_types->count() > 0 ? 0 : -1);
        const QList<AccountEntry> all = AllAccounts(db);
        listNumbers(m_numbers, all);
        listNames(m_names, all);
    } catch (const DbError& error) {
        LogFailure(QStringLiteral("The accounts could not be listed."), error);
    }
}

void AccountChooser::chooseType(int index) {
    try {
        Connection& db = DbConnection();
        const QList<AccountEntry> ofType =
            AccountsOfType(db, AccountTypeNumber(db, m_types->itemText(index)));
        listNames(m_names, ofType);
        listNumbers(m_numbers, ofType);
    } catch (const DbError& error) {
        LogFailure(QStringLiteral("The accounts of the type could not be listed."), error);
    }
}

void AccountChooser::chooseName(int index) {
    try {
        listNumbers(m_numbers, AccountsNamed(DbConnection(), m_names->itemText(index)));
    } catch (const DbError& error) {
        // This failure is shown in a message box, while fill and chooseType only log theirs.
        ShowFailure(QStringLiteral("The accounts of that name could not be listed."), error);
    }
}

std::optional<qint64> AccountChooser::account() const {
    // -1 means no number is chosen, whatever the name and type boxes show.
    if (m_numbers->currentIndex() < 0)
        return std::nullopt;
    return m_numbers->currentData().toLongLong();
}

} // namespace qm
