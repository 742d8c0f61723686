#include "schema/Indexes.h"

#include "schema/Identifiers.h"

namespace qm {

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
    return QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)")
        .arg(quoteIdentifier(name), quoteIdentifier(table), quoted.join(QLatin1String(", ")));
}

QString indexName(const QString& table, const QStringList& columns) {
    return QStringLiteral("idx_%1_%2").arg(table, columns.join(QLatin1Char('_')));
}

QString sessionIndexName(const QString& table) {
    return indexName(table, {QStringLiteral("vno")});
}

} // namespace qm
