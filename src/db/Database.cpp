#include "db/Database.h"

#include "core/DbError.h"
#include "core/Failures.h"
#include "core/FileReplace.h"
#include "core/Log.h"
#include "core/ProgramFolder.h"
#include "db/Compaction.h"
#include "db/CopyInPlace.h"
#include "db/LeftoverFiles.h"
#include "db/RowSet.h"
#include "db/SchemaCheck.h"
#include "db/SchemaSetup.h"
#include "schema/Indexes.h"
#include "schema/ProgramSchema.h"
#include "storage/FileHeader.h"
#include "storage/FileRefusals.h"
#include "storage/FirstPage.h"
#include "storage/StoredContent.h"

#include <QFile>

namespace qm {

namespace {
DashboardControl* dashboard = nullptr;
}

Connection& DbConnection() {
    static Connection connection;
    return connection;
}

RowSet OpenSettingsRow(Connection& connection) {
    RowSet basic = RowSet::openTable(connection, QStringLiteral("basic"));
    if (basic.eof())
        throw DbError(
            DbError::SettingsMissing,
            QStringLiteral("The database \"%1\" holds no settings row (table basic is empty).")
                .arg(connection.path()));
    return basic;
}

namespace {

void openDatabase(const FirstPage* proved) {
    Connection& connection = DbConnection();
    const QString path = ProgramFolder::database();
    const QString key = DatabaseKey();
    // Page 1 proved once, by the caller or here, for the engine and the
    // check of the content alike.
    FirstPage first;
    if (QFile::exists(path))
        first = proved ? ProvedFirstPage(path, key, *proved) : CheckFirstPage(path, key);
    RequireProgramHeader(first, path);
    connection.open(path, key, first);
    // Nothing of the file runs before its schema is known to be the program's own.
    if (!HoldsOnlyProgramSchema(connection)) {
        connection.close();
        ThrowForeignSchema(path);
    }
    // Nor is a row read before its texts and sessions are known to be within
    // what the program writes: a crafted file would freeze or end it.  A
    // file a compaction of this start copied from a checked one is known fit
    // and not read again.
    try {
        const QString content =
            first.cipher ? StoredContentProblem(path, *first.cipher) : QString();
        if (!content.isEmpty())
            throw DbError(DbError::Unfit, UnfitDatabaseMessage(path, content));
    } catch (const DbError&) {
        connection.close();
        throw;
    }
    CreateMissingIndexes(connection);
    RowSet basic = OpenSettingsRow(connection);
    SharedValues& shared = Shared();
    shared.SchoolName = basic.text(0);
    shared.SchoolAddress = basic.text(1);
    shared.CurrentSession = basic.text(8);
    shared.RollNoLabel = basic.text(9);
    basic.close();
}

} // namespace

void OpenDatabase() {
    openDatabase(nullptr);
}

void OpenDatabase(const FirstPage& proved) {
    openDatabase(&proved);
}

void CloseDatabase() {
    DbConnection().close();
}

CompactionReport CompactAndRepair() {
    PauseDashboard pause;
    CloseDatabase();
    const QString database = ProgramFolder::databaseFile();
    const QString target = ProgramFolder::compactionTarget();
    const QString key = DatabaseKey();
    if (!QFile::exists(database)) {
        // A copy whose main.mdb is gone; the log keeps what became of it.
        const CompactionCopyOutcome settled = SettleCompactionCopy(database, target, key);
        if (settled.kind == CompactionCopyOutcome::Kind::KeptAside)
            Log::write(QStringLiteral("A copy ComTemp.mdb that did not open was kept as %1.")
                           .arg(settled.keptAs));
    }
    makeWritable(database);
    CompactionReport report;
    FirstPage copied; // page 1 of the copy, proved by its check
    try {
        const FirstPage proved = CompactDatabase(database, target, key);
        PutCompactedCopyInPlace(target, database);
        copied = proved;
    } catch (const DbError& error) {
        LogFailure(QStringLiteral("The database was not compacted."), error);
        if (error.code() == DbError::NotPutBack) {
            // The file under main.mdb's name, if any, is not the school's.
            report.notPutBack = error;
            return report;
        }
        // Damage main.mdb's own account found is the caller's to tell; any
        // other failure is the compaction's and leaves the database as it was.
        if (error.isDamage())
            report.damage = error;
        else
            report.failure = error;
        // A leftover target makes this run fail; settling it lets the next succeed.
        try {
            SettleCompactionCopy(database, target, key);
        } catch (const DbError& settleError) {
            LogFailure(QStringLiteral("The copy ComTemp.mdb was not cleared."), settleError);
        }
    }
    // Copies kept by interrupted compactions stay: a start removes them, as
    // the message that named them says.
    try {
        OpenDatabase(copied);
    } catch (const DbError& error) {
        if (!report.damage)
            throw;
        // The damage found says why, once; the database stays closed.
        LogFailure(QStringLiteral("The database was not opened again."), error);
        return report;
    }
    pause.resume();
    return report;
}

void SetDashboard(DashboardControl* control) {
    dashboard = control;
}

PauseDashboard::PauseDashboard() {
    if (dashboard)
        dashboard->setRefreshEnabled(false);
}

PauseDashboard::~PauseDashboard() {
    resume();
}

void PauseDashboard::resume() {
    if (!m_paused)
        return;
    m_paused = false;
    // No refresh may run on a closed connection: it stays stopped if reopening failed.
    if (dashboard && DbConnection().isOpen())
        dashboard->setRefreshEnabled(true);
}

} // namespace qm
