/*
 * Lists, creates and switches the school's sessions; each session owns a fee table named after it.
 * SessionCreator::create checks the names, then inside one transaction copies the current
 * session's table into a new one, indexes it and records it. Only after commit does it change the
 * shared current session through finishChange, which runs the SessionShown callback.
 * ChangeCurrentSession keeps the same order for an existing session: the settings row is written
 * first, then the shared value and the callback.
 */
#include "setup/Sessions.h"

#include "core/DbError.h"
#include "core/Failures.h"
#include "core/Messages.h"
#include "core/SharedValues.h"
#include "db/Connection.h"
#include "db/SessionMonths.h"
#include "db/TableCopy.h"
#include "schema/Identifiers.h"
#include "schema/Schema.h"
#include "setup/SchoolSettings.h"

#include <cstring>

namespace qm {

namespace {

// The copy cannot begin: the name typed, or the current session, will not do.
struct CopyRefused {
    SessionCreator::Result result;
    QString message;
};

// What a column of the new session's table starts from.
enum class Start { Copied, Zero, TuitionRate, TransportRate };

// Matched by exact name, and the fixed columns are tested before each school-year month's columns.
// For example "AnnualPaid" starts at Zero, and a month's tuition column takes the master tuition
// rate. A column matched nowhere, such as `vno`, is copied.
Start startOf(const char* column) {
    const auto is = [column](const char* name) { return std::strcmp(column, name) == 0; };
    if (is("AnnualPaid"))
        return Start::Zero;
    if (is("TuitionFee"))
        return Start::TuitionRate;
    if (is("TransportFee"))
        return Start::TransportRate;
    for (const SessionMonth& month : SchoolYearMonths()) {
        if (is(month.tuition))
            return Start::TuitionRate;
        if (is(month.transport))
            return Start::TransportRate;
        if (is(month.tuitionPaid) || is(month.transportPaid) || is(month.hostel) ||
            is(month.hostelPaid))
            return Start::Zero;
    }
    return Start::Copied;
}

void finishChange(const QString& name, const SessionShown& shown) {
    // Set before the callback runs, so a callback made by ShowSessionChange compares its saved
    // session with the new one.
    Shared().CurrentSession = name;
    if (shown)
        shown();
}

} // namespace

QStringList StoredSessionNames(Connection& connection) {
    QStringList names;
    Statement rows =
        connection.prepare(QStringLiteral("SELECT sessionName FROM tblsession ORDER BY rowid"));
    while (rows.step())
        names.append(rows.value(0).toString());
    return names;
}

SessionCreator::Result SessionCreator::create(const QString& name, bool makeDefault) {
    // Checked before any database work, so an empty name opens no transaction.
    if (name.isEmpty()) {
        Messages::show(QStringLiteral("No name Specified"));
        return Result::NoName;
    }
    try {
        Transaction unit(m_connection);
        const QString current = Shared().CurrentSession;
        checkNames(name, current);
        const TableDef& definition = CopiedDefinition(m_connection, current);
        CreateSessionTable(m_connection, name, definition);
        carryStudents(name, current, definition);
        // The index comes after the insert, so it is built once over the copied rows rather than
        // kept up row by row.
        IndexSessionTable(m_connection, name);
        recordSession(name, makeDefault);
        unit.commit();
    } catch (const CopyRefused& refused) {
        m_connection.forgetSchema();
        Messages::show(refused.message);
        return refused.result;
    } catch (const DbError& error) {
        m_connection.forgetSchema();
        ShowFailure(QStringLiteral("The new session could not be created; nothing was saved."),
                    error);
        return Result::Failed;
    }
    m_connection.forgetSchema();
    // Without makeDefault, the shared current session, and with it the main title, stays as it
    // was.
    if (makeDefault)
        finishChange(name, m_shown);
    return Result::Created;
}

void SessionCreator::checkNames(const QString& name, const QString& current) {
    // Both names become table names.
    if (!isValidSessionName(name) || m_connection.tableExists(name))
        throw CopyRefused{Result::CheckSpelling, QStringLiteral("Check Spelling.")};
    if (!isValidSessionName(current))
        throw CopyRefused{Result::CurrentNameInvalid,
                          QStringLiteral("The current session's name is not a valid session name "
                                         "(digits only), so a new session cannot be made from "
                                         "it.")};
    if (!m_connection.tableExists(current))
        throw CopyRefused{Result::CurrentTableMissing,
                          QStringLiteral("The fee table of the current session %1 is missing, so "
                                         "a new session cannot be made from it.")
                              .arg(current)};
}

void SessionCreator::carryStudents(const QString& name, const QString& current,
                                   const TableDef& definition) {
    // A row whose student has no master row keeps its copied rates.  Of two
    // master rows with one number the first counts, as a lookup would find it.
    const auto rate = [](const QString& column, const char* masterColumn) {
        // For TuitionFee this gives CASE WHEN master.vno IS NULL THEN old.<quoted TuitionFee> ELSE
        // master.tuition_fee END.
        return QStringLiteral("CASE WHEN master.vno IS NULL THEN old.%1 ELSE master.%2 END")
            .arg(column, QLatin1String(masterColumn));
    };
    // Columns and values are built in the same order from the definition, so the n-th value fills
    // the n-th column. In the query, SQLite's bare-column rule takes tuition_fee and transport_fee
    // from the row with MIN(rowid). A row whose inschool is Null is carried, one with 0 is left
    // behind, and the rows keep the old table's order.
    QStringList columns;
    QStringList values;
    for (const ColumnDef& column : definition.columns) {
        const QString quoted = quoteIdentifier(QLatin1String(column.name));
        columns << quoted;
        switch (startOf(column.name)) {
        case Start::Zero:
            values << QStringLiteral("0");
            break;
        case Start::TuitionRate:
            values << rate(quoted, "tuition_fee");
            break;
        case Start::TransportRate:
            values << rate(quoted, "transport_fee");
            break;
        case Start::Copied:
            values << QStringLiteral("old.") + quoted;
            break;
        }
    }
    // One pass over the old table, each student's master row found through a
    // lookup the engine builds once; dropped students stay behind.
    m_connection.exec(
        QStringLiteral(
            "INSERT INTO %1 (%2) SELECT %3 FROM %4 AS old LEFT JOIN (SELECT vno, tuition_fee, "
            "transport_fee, MIN(rowid) FROM school GROUP BY vno) AS master ON master.vno = "
            "old.vno WHERE old.inschool IS NULL OR old.inschool <> 0 ORDER BY old.rowid")
            .arg(sessionTable(name), columns.join(QLatin1String(", ")),
                 values.join(QLatin1String(", ")), sessionTable(current)));
}

void SessionCreator::recordSession(const QString& name, bool makeDefault) {
    // Both writes run inside create's transaction, so they commit or fail together with the new
    // table.
    m_connection.exec(QStringLiteral("INSERT INTO tblsession (sessionName) VALUES (?)"), {name});
    if (makeDefault)
        WriteSchoolSettings(m_connection, {{basic_column::CurrentSession, name}});
}

bool ChangeCurrentSession(Connection& connection, const QString& name, const SessionShown& shown) {
    try {
        // A name that is not a valid session name is refused before it can be used as a table
        // name.
        if (!isValidSessionName(name) || !connection.tableExists(name)) {
            Messages::show(QStringLiteral("The fee table of session %1 is missing; it cannot be "
                                          "made the default session.")
                               .arg(name));
            return false;
        }
        WriteSchoolSettings(connection, {{basic_column::CurrentSession, name}});
    } catch (const DbError& error) {
        ShowFailure(QStringLiteral("The default session could not be changed."), error);
        return false;
    }
    finishChange(name, shown);
    return true;
}

} // namespace qm
