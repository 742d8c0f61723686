/*
 * Checks the schema's indexes through the shared connection from DbConnection. A fresh database
 * holds exactly the expected set. A file stripped of them gets them back, together with an index
 * on a session's table, when it is closed and opened again. The query planner picks them for the
 * program's common lookups and sums. Both helpers read their answers from SQLite itself, through
 * sqlite_master and EXPLAIN QUERY PLAN.
 */
#include "schema/Indexes.h"

#include "TempProgramFolder.h"
#include "db/Database.h"
#include "db/SchemaSetup.h"
#include "db/TableCopy.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace qm;

namespace {

// sql IS NOT NULL leaves out SQLite's automatic indexes for keys and unique columns, whose sql is
// NULL.
QSet<QString> indexNames() {
    QSet<QString> names;
    Statement rows = DbConnection().prepare(
        QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL"));
    while (rows.step())
        names.insert(rows.value(0).toString());
    return names;
}

// Column 3 of EXPLAIN QUERY PLAN is the detail text that names the index used.
QString queryPlan(const QString& sql) {
    QStringList steps;
    Statement rows = DbConnection().prepare(QStringLiteral("EXPLAIN QUERY PLAN ") + sql);
    while (rows.step())
        steps << rows.value(3).toString();
    return steps.join(QLatin1String(" / "));
}

// The comparison is exact, so an added or renamed schema index must be listed here.
const QSet<QString> kSchemaIndexes = {
    QStringLiteral("idx_school_vno"),
    QStringLiteral("idx_school_class"),
    QStringLiteral("idx_school_Transport_Code"),
    QStringLiteral("idx_school_vno_tuition_fee_transport_fee"),
    QStringLiteral("idx_school_inschool_admission_fee_annual_fee_tuition_fee_transport_fee"),
    QStringLiteral("idx_marks_ecode_Level"),
    QStringLiteral("idx_marks_vno_ecode"),
    QStringLiteral("idx_Ledger_AccountID"),
    QStringLiteral("idx_Ledger_TransactionNumber"),
    QStringLiteral("idx_transactions_TransactionDate"),
    QStringLiteral("idx_transactions_TransactionNumber"),
    QStringLiteral("idx_Accounts_AccountNumber"),
    QStringLiteral("idx_Accounts_AccountTypeID"),
    QStringLiteral("idx_SesData_vno"),
};

} // namespace

TEST(Indexes, TheFreshDatabaseHasEveryIndex) {
    test::TempProgramFolder folder;
    EXPECT_EQ(indexNames(), kSchemaIndexes);
    // A false result means the call found nothing to create.
    EXPECT_FALSE(CreateMissingIndexes(DbConnection())) << "nothing is missing";
}

TEST(Indexes, AnOlderFileGetsTheMissingOnesAtItsNextOpen) {
    test::TempProgramFolder folder;
    Connection& db = DbConnection();
    // Every schema index is dropped, so the reopen below must recreate them all.
    for (const QString& name : indexNames())
        db.exec(QStringLiteral("DROP INDEX \"%1\"").arg(name));
    SelectInto(db, QStringLiteral("2009"), QStringLiteral("SesData"));
    db.exec(QStringLiteral("DROP INDEX IF EXISTS idx_2009_vno"));
    // Some session names have no table and one is empty, so the repair must pass over them instead
    // of failing.
    db.exec(QStringLiteral("INSERT INTO tblsession (sessionName) VALUES ('2009'), ('2010'), "
                           "('20x1'), ('')"));
    ASSERT_TRUE(indexNames().isEmpty());
    // Closing and opening again is what runs the repair of an older file.
    CloseDatabase();

    OpenDatabase();
    QSet<QString> expected = kSchemaIndexes;
    expected.insert(QStringLiteral("idx_2009_vno")); // 2010 has no table; 20x1 names none
    EXPECT_EQ(indexNames(), expected);
    // The column count checks that the repair adds indexes without altering the table.
    EXPECT_EQ(DbConnection().tableColumns(QStringLiteral("school")).size(), 36)
        << "indexes leave the tables as they are";
}

TEST(Indexes, LookupsAndSumsUseThem) {
    test::TempProgramFolder folder;
    struct Case {
        const char* sql;
        const char* index;
    };
    // Each query must name its index in the plan. For totals the plan must also say COVERING,
    // meaning the sums read the index alone.
    const std::vector<Case> cases = {
        {"SELECT * FROM totals",
         "COVERING INDEX idx_school_inschool_admission_fee_annual_fee_tuition_fee_transport_fee"},
        {"SELECT * FROM school WHERE vno = 5", "idx_school_vno"},
        {"SELECT * FROM SesData WHERE vno = 5", "idx_SesData_vno"},
        {"SELECT * FROM marks WHERE ecode = 'T1' AND Level = 'One'", "idx_marks_ecode_Level"},
        {"SELECT * FROM marks WHERE vno = 5 AND ecode = 'T1'", "idx_marks_vno_ecode"},
        {"SELECT * FROM Ledger WHERE AccountID = 9", "idx_Ledger_AccountID"},
        {"SELECT Sum(WithdrawalAmount), Sum(DepositAmount) FROM transactions "
         "WHERE TransactionDate = '2024-05-01'",
         "idx_transactions_TransactionDate"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        // The plan is computed again only for the failure message.
        EXPECT_TRUE(queryPlan(QString::fromLatin1(c.sql)).contains(QLatin1String(c.index)))
            << queryPlan(QString::fromLatin1(c.sql)).toStdString();
    }
}
