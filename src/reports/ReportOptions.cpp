/*
 * Reads the report-type and template tables for the Report Options window and makes one template
 * the default of its type. Each call opens its own RowSet on the shared connection, and the
 * lookups return an empty list or nullopt when no row matches rather than failing. setDefault
 * reads the template's type, stored file and file name, checks them, then inside one transaction
 * clears the type's default flags, sets this template's flag and writes its file before
 * committing. Preview bytes go to one fixed file in the program folder, and failure there is
 * reported only by the return value.
 */
#include "reports/ReportOptions.h"

#include "core/DbError.h"
#include "core/Failures.h"
#include "core/FileReplace.h"
#include "core/ProgramFolder.h"
#include "db/RowSet.h"
#include "reports/ReportControl.h"

namespace qm {

QStringList ReportOptions::typeNames() {
    QStringList names;
    RowSet types = RowSet::openQuery(m_db, QStringLiteral("SELECT rptname FROM rpttyp"));
    for (; !types.eof(); types.moveNext())
        names.append(types.text(0));
    return names;
}

std::optional<qint64> ReportOptions::typeNumber(const QString& typeName) {
    RowSet types = RowSet::openQuery(
        m_db, QStringLiteral("SELECT rpttypid FROM rpttyp WHERE rptname = ?"), {typeName});
    // A type whose number column is null is treated like a missing name, so a caller never gets a
    // number read from a null.
    if (types.eof() || types.isNull(0))
        return std::nullopt;
    return types.whole(0);
}

QList<ReportOptions::Entry> ReportOptions::templates(qint64 type) {
    QList<Entry> entries;
    RowSet templates = RowSet::openQuery(
        m_db, QStringLiteral("SELECT name, \"default\" FROM rpt WHERE rpttypid = ?"), {type});
    for (; !templates.eof(); templates.moveNext())
        entries.append({templates.text(0), !templates.isNull(1) && templates.yesNo(1)});
    return entries;
}

std::optional<ReportOptions::Template> ReportOptions::findTemplate(const QString& name) {
    RowSet row = RowSet::openQuery(
        m_db, QStringLiteral("SELECT rpttypid, \"default\", preview FROM rpt WHERE name = ?"),
        {name});
    if (row.eof())
        return std::nullopt;
    // The preview bytes are handed back as stored; writing them out is left to writePreviewFile.
    return Template{row.whole(0), row.yesNo(1), row.bytes(2)};
}

QString ReportOptions::previewFilePath() {
    return ProgramFolder::file(QStringLiteral("RP"));
}

bool ReportOptions::writePreviewFile(const QByteArray& bytes) {
    try {
        writeFileAtomically(previewFilePath(), bytes);
        return true;
    } catch (const DbError& error) {
        // The window then shows no picture; the reason is kept for whoever looks into it.
        LogFailure(QStringLiteral("The report's picture could not be written."), error);
        return false;
    }
}

ReportOptions::Outcome ReportOptions::setDefault(const QString& name) {
    auto refuse = [](const QString& why) { return Outcome{false, why}; };
    try {
        RowSet row = RowSet::openQuery(
            m_db, QStringLiteral("SELECT rpttypid, report_file, file_name FROM rpt WHERE name = ?"),
            {name});
        if (row.eof())
            return refuse(
                QStringLiteral("The report \"%1\" is no longer in the database.").arg(name));
        const qint64 type = row.whole(0);
        const QByteArray file = row.bytes(1);
        const QString storedName = row.text(2);
        // The values are copied out and the set closed before the checks and before the
        // transaction opens on the same connection.
        row.close();

        // Only the fixed names the printing code reads, in their own spelling; never a path.
        const QString fileName = ReportControl::knownReportFile(storedName);
        // An empty result means the stored name is not one of the known report files, so nothing
        // is touched.
        if (fileName.isEmpty())
            return refuse(
                QStringLiteral("The report \"%1\" has the file name \"%2\", which is not one of "
                               "the program's report files.")
                    .arg(name, storedName));
        // Refused so that the program folder is never overwritten with an empty template file.
        if (file.isEmpty())
            return refuse(QStringLiteral("The report \"%1\" has no report file.").arg(name));

        Transaction unit(m_db);
        // Clearing every flag of the type before setting one leaves this template as its type's
        // only default.
        m_db.exec(QStringLiteral("UPDATE rpt SET \"default\" = 0 WHERE rpttypid = ?"), {type});
        m_db.exec(QStringLiteral("UPDATE rpt SET \"default\" = 1 WHERE name = ?"), {name});
        // Written before the commit: a failed write leaves the old default in force.
        writeFileAtomically(ProgramFolder::file(fileName), file);
        unit.commit();
        return Outcome{true, {}};
    } catch (const DbError& e) {
        const QString what = QStringLiteral("The default report was not changed.");
        LogFailure(what, e);
        return refuse(FailureText(what, e));
    }
}

} // namespace qm
