#include "setup/Sessions.h"

#include "app/Failures.h"
#include "app/Messages.h"
#include "app/SharedValues.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Identifiers.h"
#include "db/TableCopy.h"
#include "setup/SchoolSettings.h"

namespace qm {

namespace {

// The copy cannot begin: the name typed, or the current session, will not do.
struct CopyRefused {
    SessionCreator::Result result;
    QString message;
};

// Columns a new session starts from nothing.
const char* const kZeroed[] = {
    "AnnualPaid",     "AprPaid",        "Maypaid",      "JunePaid",     "JulyPaid",
    "AugustPaid",     "SeptemberPaid",  "OctoberPaid",  "NovemberPaid", "DecemberPaid",
    "JanPaid",        "FebPaid",        "MarchPaid",    "ApriltrPaid",  "Maytrpaid",
    "JunetrPaid",     "JulytrPaid",     "AugusttrPaid", "SeptrPaid",    "OctobertrPaid",
    "NovembertrPaid", "DecembertrPaid", "JantrPaid",    "FebtrPaid",    "MarchtrPaid",
    "HApr",           "HMay",           "HJun",         "HJul",         "HAug",
    "HSep",           "HOct",           "HNov",         "HDec",         "HJan",
    "HFeb",           "HMar",           "HAprP",        "HMayP",        "HJunP",
    "HJulP",          "HAugP",          "HSepP",        "HOctP",        "HNovP",
    "HDecP",          "HJanP",          "HFebP",        "HMarP"};

const char* const kTuitionCharged[] = {"TuitionFee", "April",     "May",     "June",     "July",
                                       "August",     "September", "October", "November", "December",
                                       "Jan",        "Feb",       "March"};

const char* const kTransportCharged[] = {
    "TransportFee", "Apriltr",    "Maytr",      "Junetr", "Julytr", "Augusttr", "Septr",
    "Octobertr",    "Novembertr", "Decembertr", "Jantr",  "Febtr",  "Marchtr"};

void finishChange(const QString& name, const SessionShown& shown) {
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
    if (name.isEmpty()) {
        Messages::show(QStringLiteral("No name Specified"));
        return Result::NoName;
    }
    try {
        Transaction unit(m_connection);
        copyCurrentTable(name);
        m_connection.exec(
            QStringLiteral("DELETE FROM %1 WHERE inschool = 0").arg(sessionTable(name)));
        resetCarriedRows(name);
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
    if (makeDefault)
        finishChange(name, m_shown);
    return Result::Created;
}

void SessionCreator::copyCurrentTable(const QString& name) {
    // Both names become table names; either may be refused here.
    const QString current = Shared().CurrentSession;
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
    SelectInto(m_connection, name, current);
}

void SessionCreator::resetCarriedRows(const QString& name) {
    const QString table = sessionTable(name);
    // A row whose student has no master row keeps its copied rates.
    const QString rate = QStringLiteral("CASE WHEN EXISTS (SELECT 1 FROM school WHERE school.vno = "
                                        "%1.vno) THEN (SELECT school.%2 FROM school WHERE "
                                        "school.vno = %1.vno) ELSE %3 END");
    QStringList sets;
    for (const char* column : kZeroed)
        sets.append(quoteIdentifier(QString::fromLatin1(column)) + QStringLiteral(" = 0"));
    const auto charge = [&](const char* column, const QString& masterColumn) {
        const QString quoted = quoteIdentifier(QString::fromLatin1(column));
        sets.append(quoted + QStringLiteral(" = ") + rate.arg(table, masterColumn, quoted));
    };
    for (const char* column : kTuitionCharged)
        charge(column, QStringLiteral("tuition_fee"));
    for (const char* column : kTransportCharged)
        charge(column, QStringLiteral("transport_fee"));
    m_connection.exec(
        QStringLiteral("UPDATE %1 SET %2").arg(table, sets.join(QStringLiteral(", "))));
}

void SessionCreator::recordSession(const QString& name, bool makeDefault) {
    m_connection.exec(QStringLiteral("INSERT INTO tblsession (sessionName) VALUES (?)"), {name});
    if (makeDefault)
        WriteSchoolSettings(m_connection, {{basic_column::CurrentSession, name}});
}

bool ChangeCurrentSession(Connection& connection, const QString& name, const SessionShown& shown) {
    try {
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
