/*
 * Works out which indexes the database should have and creates those it lacks. schemaIndexes gives
 * fixed column lists per table. wantedIndexes keeps those whose table exists, and adds a "vno"
 * index for SesData and for each session table that tblsession names. CreateMissingIndexes
 * compares the wanted names with the names in sqlite_master and creates only the absent ones. Both
 * the check and the CREATE statement take their name from indexName, so the two always agree.
 */
#include "db/Indexes.h"

#include "db/Connection.h"
#include "db/Identifiers.h"

#include <QSet>

namespace qm {

namespace {

struct Wanted {
    QString name;
    QString sql;
};

// A table that does not exist gets no entry, so a session listed in tblsession without its table
// is passed over quietly.
void addSessionIndex(Connection& connection, const QString& table, QList<Wanted>& wanted) {
    if (!connection.tableExists(table))
        return;
    const QString name = sessionIndexName(table);
    wanted.append({name, createIndexSql(name, table, {QStringLiteral("vno")})});
}

QList<Wanted> wantedIndexes(Connection& connection) {
    QList<Wanted> wanted;
    for (const IndexDef& index : schemaIndexes()) {
        const QString table = QString::fromLatin1(index.table);
        if (!connection.tableExists(table))
            continue;
        QStringList columns;
        for (const char* column : index.columns)
            columns << QString::fromLatin1(column);
        const QString name = indexName(table, columns);
        wanted.append({name, createIndexSql(name, table, columns)});
    }
    addSessionIndex(connection, QStringLiteral("SesData"), wanted);
    if (connection.tableExists(QStringLiteral("tblsession"))) {
        QStringList sessions;
        Statement rows = connection.prepare(QStringLiteral("SELECT sessionName FROM tblsession"));
        while (rows.step())
            sessions << rows.value(0).toString();
        // Only a name of digits names a table; anything else names none to index.
        for (const QString& session : std::as_const(sessions)) {
            if (isValidSessionName(session))
                addSessionIndex(connection, session, wanted);
        }
    }
    return wanted;
}

} // namespace

const std::vector<IndexDef>& schemaIndexes() {
    static const std::vector<IndexDef> indexes = {
        {"school", {"vno"}},
        {"school", {"class"}},
        {"school", {"Transport_Code"}},
        // Covers a new session's lookup of each student's monthly rates, which
        // would otherwise read every photograph.
        {"school", {"vno", "tuition_fee", "transport_fee"}},
        // Covers the sums of `totals` and the dashboard, so they never read
        // the rows, which hold the photographs.
        {"school", {"inschool", "admission_fee", "annual_fee", "tuition_fee", "transport_fee"}},
        {"marks", {"ecode", "Level"}},
        {"marks", {"vno", "ecode"}},
        {"Ledger", {"AccountID"}},
        {"Ledger", {"TransactionNumber"}},
        {"transactions", {"TransactionDate"}},
        {"transactions", {"TransactionNumber"}},
        {"Accounts", {"AccountNumber"}},
        {"Accounts", {"AccountTypeID"}},
    };
    return indexes;
}

const std::vector<IndexDef>& formerIndexes() {
    // The books by account, which no lookup needs.
    static const std::vector<IndexDef> indexes = {{"transactions", {"AccountID"}}};
    return indexes;
}

QString createIndexSql(const QString& name, const QString& table, const QStringList& columns) {
    QStringList quoted;
    for (const QString& column : columns)
        quoted << quoteIdentifier(column);
    // IF NOT EXISTS leaves an index already present under that name as it is, so running this
    // twice does no harm.
    return QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)")
        .arg(quoteIdentifier(name), quoteIdentifier(table), quoted.join(QLatin1String(", ")));
}

QString indexName(const QString& table, const QStringList& columns) {
    // The columns are joined with underscores, for example ("marks", {"vno", "ecode"}) gives
    // "idx_marks_vno_ecode".
    return QStringLiteral("idx_%1_%2").arg(table, columns.join(QLatin1Char('_')));
}

QString sessionIndexName(const QString& table) {
    return indexName(table, {QStringLiteral("vno")});
}

bool CreateMissingIndexes(Connection& connection) {
    // A read-only connection is never queried or changed, and the result reports that nothing was
    // created.
    if (connection.isReadOnly())
        return false;
    QSet<QString> present;
    Statement existing =
        connection.prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index'"));
    while (existing.step())
        present.insert(FoldedName(existing.value(0).toString()));
    QList<Wanted> missing;
    for (const Wanted& index : wantedIndexes(connection)) {
        if (!present.contains(FoldedName(index.name)))
            missing.append(index);
    }
    // No transaction is opened when nothing is missing. A true result means at least one index was
    // created.
    if (missing.isEmpty())
        return false;
    // All missing indexes are created under one transaction, and commit is reached only after
    // every statement has run.
    Transaction unit(connection);
    for (const Wanted& index : std::as_const(missing))
        connection.exec(index.sql);
    unit.commit();
    return true;
}

} // namespace qm
