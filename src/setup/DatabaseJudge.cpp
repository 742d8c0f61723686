/*
 * Judges whether a database's content suits the program and returns the first problem it finds as
 * a verdict. The verdict's kind lets each caller choose its own words. The checks run in a fixed
 * order on an open connection, and each returns at once on failure. A default verdict is Fit with
 * an empty message.
 */
#include "setup/DatabaseJudge.h"

#include "db/Connection.h"
#include "db/SchemaCheck.h"
#include "reports/ReportControl.h"
#include "schema/Identifiers.h"
#include "schema/Schema.h"

namespace qm {

namespace {

DatabaseVerdict unfit(const QString& subject, const QString& what) {
    // Joins with one space: DatabaseSubject("/x/main.mdb") and "has no table \"basic\"." give one
    // whole sentence.
    return {DatabaseVerdict::Kind::Unfit, subject + QLatin1Char(' ') + what};
}

DatabaseVerdict invalidSession(const QString& subject) {
    return unfit(subject, QStringLiteral("holds an invalid session name."));
}

} // namespace

DatabaseVerdict JudgeDatabase(Connection& db, const QString& subject,
                              const std::function<QString()>& pages) {
    // Before anything else reads it: a table may be a view or have triggers.
    if (!HoldsOnlyProgramSchema(db))
        return {DatabaseVerdict::Kind::Foreign, {}};
    // An empty function skips this check; a non-empty refusal is passed on unchanged as the
    // message.
    if (pages) {
        if (QString refused = pages(); !refused.isEmpty())
            return {DatabaseVerdict::Kind::Pages, std::move(refused)};
    }
    // The tables are checked in schemaTables order, and only the first missing one is named.
    for (const TableDef& table : schemaTables()) {
        const QString name = QString::fromLatin1(table.name);
        if (!db.tableExists(name))
            return unfit(subject, QStringLiteral("has no table \"%1\".").arg(name));
    }
    // Session names become table names in the program's queries.
    Statement sessions = db.prepare(QStringLiteral("SELECT sessionName FROM tblsession"));
    while (sessions.step()) {
        if (!isValidSessionName(sessions.value(0).toString()))
            return invalidSession(subject);
    }
    Statement basic = db.prepare(QStringLiteral("SELECT CurrentSession FROM basic"));
    // With no row at all the verdict is NoSettings; otherwise the loop below starts on the row
    // this step already reached.
    if (!basic.step())
        return {DatabaseVerdict::Kind::NoSettings,
                subject + QStringLiteral(" holds no settings row (table basic is empty).")};
    do {
        // A database saved before its first session was set up has none yet.
        const QString current = basic.value(0).toString();
        if (!current.isEmpty() && !isValidSessionName(current))
            return invalidSession(subject);
    } while (basic.step());
    Statement reports = db.prepare(QStringLiteral("SELECT file_name FROM rpt"));
    while (reports.step()) {
        const QString file = reports.value(0).toString();
        // An empty file_name passes; any other name must be one that knownReportFile recognises.
        if (!file.isEmpty() && ReportControl::knownReportFile(file).isEmpty())
            return unfit(subject, QStringLiteral("names an unknown report file."));
    }
    // Default-constructed, so Kind::Fit with an empty message.
    return {};
}

QString DatabaseSubject(const QString& path) {
    return QStringLiteral("The database \"%1\"").arg(path);
}

} // namespace qm
