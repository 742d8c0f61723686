/*
 * Carries out the setup wizard's "Finish". run() checks the four inputs in a fixed order and shows
 * the message for the first check that fails. write() then refuses a session name that is invalid
 * or already used as a table name. After that it creates the session's table and three rows
 * between opening a transaction and committing it, then refreshes the shared values. A DbError
 * from write() becomes Result::Failed after a failure message. One from the reload is only logged,
 * because the data is already committed.
 */
#include "setup/WizardFinish.h"

#include "core/DbError.h"
#include "core/Failures.h"
#include "core/Messages.h"
#include "core/Passwords.h"
#include "core/SharedValues.h"
#include "db/Connection.h"
#include "db/Database.h"
#include "db/RowSet.h"
#include "db/TableCopy.h"
#include "schema/Identifiers.h"
#include "schema/Schema.h"

namespace qm {

namespace {

// This is the index of the settings-row column holding the current session; write() and
// reloadSharedValues() both use it.
constexpr int kCurrentSessionColumn = 8;

} // namespace

// The first failing check wins. For example, an empty session name together with an empty password
// gives NoSessionName.
WizardFinish::Result WizardFinish::check(const WizardFinishInput& input) {
    if (input.sessionName.isEmpty())
        return Result::NoSessionName;
    if (input.userName.isEmpty())
        return Result::NoUserName;
    if (input.password.isEmpty())
        return Result::NoPassword;
    if (input.retype.isEmpty())
        return Result::NoRetype;
    if (input.password != input.retype)
        return Result::PasswordsDiffer;
    return Result::Done;
}

// Done and Failed have no message here and give an empty string.
QString WizardFinish::messageFor(Result result) {
    switch (result) {
    case Result::NoSessionName:
        return QStringLiteral("Please Provide session name.");
    case Result::NoUserName:
        return QStringLiteral("Please Provide a username.");
    case Result::NoPassword:
        return QStringLiteral("Please enter a Password.");
    case Result::NoRetype:
        return QStringLiteral("Please re-enter the Password.");
    case Result::PasswordsDiffer:
        return QStringLiteral("Passwords dont match.\r\nPlease try again.");
    case Result::Done:
    case Result::Failed:
        break;
    }
    return {};
}

WizardFinish::Result WizardFinish::run(const WizardFinishInput& input) {
    const Result checked = check(input);
    if (checked != Result::Done) {
        Messages::show(messageFor(checked));
        return checked;
    }
    try {
        write(input);
    } catch (const DbError& error) {
        ShowFailure(QStringLiteral("The setup could not be completed; nothing was saved."), error);
        return Result::Failed;
    }
    try {
        reloadSharedValues();
    } catch (const DbError& error) {
        LogFailure(QStringLiteral("The shared values were not read again after the setup."), error);
        // The writes are committed; the values are set from what was written.
        Shared().CurrentSession = input.sessionName;
    }
    return Result::Done;
}

void WizardFinish::write(const WizardFinishInput& input) {
    // Both name checks throw before the transaction opens, so a refused name writes nothing.
    if (!isValidSessionName(input.sessionName))
        throw DbError(DbError::InvalidName,
                      QStringLiteral("\"%1\" is not a valid session name: a session is named by "
                                     "digits only.")
                          .arg(input.sessionName));
    if (m_connection.tableExists(input.sessionName))
        throw DbError(
            DbError::InvalidName,
            QStringLiteral("A session named \"%1\" already exists.").arg(input.sessionName));
    // Hashing takes a moment; it is done before the unit of work begins.
    const QString protectedPassword = ProtectPassword(input.password);

    Transaction unit(m_connection);
    // A table named after the session is made from kSessionFeeTable, which is why a name already
    // used by a table is refused above.
    SelectInto(m_connection, input.sessionName, QLatin1String(kSessionFeeTable));

    RowSet sessions = RowSet::openTable(m_connection, QStringLiteral("tblsession"));
    sessions.addNew();
    sessions.setField(QStringLiteral("sessionName"), input.sessionName);
    sessions.update();
    sessions.close();

    RowSet basic = OpenSettingsRow(m_connection);
    // The settings row is written by column index, with the same column that the reload reads
    // back.
    basic.setField(kCurrentSessionColumn, input.sessionName);
    basic.update();
    basic.close();

    RowSet login = RowSet::openTable(m_connection, QStringLiteral("login"));
    login.addNew();
    login.setField(QStringLiteral("user"), input.userName);
    login.setField(QStringLiteral("pass"), protectedPassword);
    login.update();
    login.close();

    unit.commit();
    m_connection.forgetSchema();
}

void WizardFinish::reloadSharedValues() {
    RowSet basic = OpenSettingsRow(m_connection);
    SharedValues& shared = Shared();
    // The shared values are read by column index: 0 and 1, the current session column, and 9.
    shared.SchoolName = basic.text(0);
    shared.SchoolAddress = basic.text(1);
    shared.CurrentSession = basic.text(kCurrentSessionColumn);
    shared.RollNoLabel = basic.text(9);
    basic.close();
}

} // namespace qm
