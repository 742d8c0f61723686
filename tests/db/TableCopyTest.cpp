/*
 * Tests SelectInto, which makes a new table from an existing one's columns and copies its rows.
 * The fixture gives each test a temporary program folder with the program's database, and
 * sessionColumns rebuilds SesData's column declarations from the schema, both to compare with
 * stored CREATE text and to build altered tables by hand. The tests check that nothing stored in
 * the source's text is run, that only tables whose columns match SesData exactly are copied, and
 * that existing or unknown names are refused.
 */
#include "db/TableCopy.h"

#include "TempProgramFolder.h"
#include "core/DbError.h"
#include "core/ProgramFolder.h"
#include "db/Database.h"
#include "schema/ColumnType.h"
#include "schema/Identifiers.h"
#include "schema/Schema.h"

#include <QStringList>
#include <functional>
#include <gtest/gtest.h>

using namespace qm;

namespace {

class TableCopyTest : public ::testing::Test {
protected:
    test::TempProgramFolder folder;

    static Connection& db() { return DbConnection(); }
    // Reads the first column of the first result row as an integer, for COUNT queries.
    static qint64 count(const QString& sql) { return db().scalar(sql).toLongLong(); }

    // The columns of SesData as "name TYPE" texts, for tables made by hand.
    static QStringList sessionColumns() {
        QStringList columns;
        for (const ColumnDef& column : schemaTable(QStringLiteral("SesData")).columns)
            columns << quoteIdentifier(QLatin1String(column.name)) + QLatin1Char(' ') +
                           declaredType(column.type);
        return columns;
    }
};

// The text stored for "2009" gets a DELETE and a DROP appended; copying from it must run neither,
// so school keeps both rows and teacher stays. The copy is written from SesData's own declarations
// with an index on vno, and the amounts come back in insertion order, 1200 reading as 1200.0.
TEST_F(TableCopyTest, SelectIntoRunsNothingStoredInTheDatabase) {
    db().exec(QStringLiteral("INSERT INTO school (vno, name, inschool) VALUES (1, 'Ali', 1), "
                             "(2, 'Bina', 1)"));
    SelectInto(db(), QStringLiteral("2009"), QStringLiteral("SesData"));
    db().exec(QStringLiteral("INSERT INTO \"2009\" (vno, inschool, April) VALUES (2, 1, 900.5), "
                             "(1, 1, 1200)"));
    // The stored text of the table ends in statements of its own.
    db().exec(QStringLiteral(
        "PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = sql || '; DELETE FROM "
        "school; DROP TABLE teacher' WHERE name = '2009'; PRAGMA writable_schema = OFF"));
    // The connection that wrote it goes on with the schema it had read; what
    // it copies from is the stored text.
    ASSERT_TRUE(db().scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = '2009'"))
                    .toString()
                    .endsWith(QLatin1String("DROP TABLE teacher")));

    SelectInto(db(), QStringLiteral("2010"), QStringLiteral("2009"));

    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM school")), 2);
    EXPECT_TRUE(db().tableExists(QStringLiteral("teacher")));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT GROUP_CONCAT(vno || ':' || April) FROM \"2010\""))
                  .toString(),
              QStringLiteral("2:900.5,1:1200.0"));
    EXPECT_EQ(
        db().scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = '2010'")).toString(),
        QStringLiteral("CREATE TABLE \"2010\" (%1)").arg(sessionColumns().join(", ")));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'index' AND "
                                         "tbl_name = '2010'"))
                  .toString(),
              QStringLiteral("CREATE INDEX \"idx_2010_vno\" ON \"2010\"(vno)"));
    // No connection of the program opens such a file again.
    CloseDatabase();
    EXPECT_THROW(OpenDatabase(), DbError);
    // A fresh Connection is refused as well as OpenDatabase, so the refusal does not depend on the
    // program's shared connection.
    Connection other;
    EXPECT_THROW(other.open(ProgramFolder::database(), DatabaseKey()), DbError);
}

// Each case makes "2009" its own way, inserts student 7 and tries the copy. Only a table made as
// the program makes it, or by CREATE TABLE AS from SesData, is copied; a missing, extra, swapped
// or renamed column, another type, a default, NOT NULL, any primary or foreign key or WITHOUT
// ROWID makes SelectInto throw and leaves no "2010".
TEST_F(TableCopyTest, SelectIntoCopiesOnlyTablesWithTheProgramsColumns) {
    const QStringList columns = sessionColumns();
    // SesData's columns with one change, then `inside` the brackets and `after` them.
    const auto with = [&](const std::function<void(QStringList&)>& change,
                          const QString& inside = {}, const QString& after = {}) {
        QStringList changed = columns;
        change(changed);
        // For example with(same, ", PRIMARY KEY (vno, inschool)") puts the key inside the brackets
        // after the last column, and the third argument goes after them.
        return QStringLiteral("CREATE TABLE \"2009\" (%1%2)%3")
            .arg(changed.join(", "), inside, after);
    };
    const auto same = [](QStringList&) {};
    // Returns a change that overwrites one column's declaration by index; the cases use 0 for vno
    // and 3 for AnnualPaid.
    const auto replace = [](int column, const char* text) {
        return [column, text](QStringList& list) { list[column] = QString::fromLatin1(text); };
    };
    struct Case {
        const char* name;
        QString create;
        bool copied;
    };
    const Case cases[] = {
        {"as the program makes it", with(same), true},
        {"made by CREATE TABLE AS", "CREATE TABLE \"2009\" AS SELECT * FROM SesData", true},
        {"a column missing", with([](QStringList& list) { list.removeLast(); }), false},
        {"a column more", with([](QStringList& list) { list << "\"Extra\" DOUBLE"; }), false},
        {"two columns swapped", with([](QStringList& list) { list.swapItemsAt(27, 29); }), false},
        {"a column renamed", with(replace(7, "\"Aprl\" DOUBLE")), false},
        {"a changed type", with(replace(3, "\"AnnualPaid\" TEXT")), false},
        {"a default", with(replace(3, "\"AnnualPaid\" DOUBLE DEFAULT 5")), false},
        {"NOT NULL", with(replace(0, "\"vno\" INTEGER NOT NULL")), false},
        {"an automatic number", with(replace(0, "\"vno\" INTEGER PRIMARY KEY")), false},
        {"a key on two columns", with(same, ", PRIMARY KEY (vno, inschool)"), false},
        {"a key on an amount", with(same, ", PRIMARY KEY (AnnualPaid)"), false},
        {"without row numbers", with(same, ", PRIMARY KEY (AnnualPaid)", " WITHOUT ROWID"), false},
        {"a foreign key", with(replace(0, "\"vno\" INTEGER REFERENCES school (vno)")), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db().exec(c.create);
        db().exec(
            QStringLiteral("INSERT INTO \"2009\" (vno, inschool, AnnualPaid) VALUES (7, 1, 0)"));
        if (c.copied) {
            EXPECT_NO_THROW(SelectInto(db(), QStringLiteral("2010"), QStringLiteral("2009")));
            EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM \"2010\" WHERE vno = 7")), 1);
        } else {
            EXPECT_THROW(SelectInto(db(), QStringLiteral("2010"), QStringLiteral("2009")), DbError);
            EXPECT_FALSE(db().tableExists(QStringLiteral("2010")));
        }
        // Both tables are dropped and forgetSchema is called after each case, because the next
        // case creates "2009" again.
        db().exec(QStringLiteral("DROP TABLE IF EXISTS \"2010\"; DROP TABLE \"2009\""));
        db().forgetSchema();
    }
    // A view with SesData's columns is still not a table, so it is refused like the altered
    // tables.
    db().exec(QStringLiteral("CREATE VIEW \"2009\" AS SELECT * FROM SesData"));
    EXPECT_THROW(SelectInto(db(), QStringLiteral("2010"), QStringLiteral("2009")), DbError);
    EXPECT_FALSE(db().tableExists(QStringLiteral("2010")));
}

// The target exists (2009, made just above, and school), the source is unknown (NoSuchTable,
// 2011), or the target has a space; every case throws and none leaves "2010" behind.
TEST_F(TableCopyTest, SelectIntoRefusesExistingAndUnknownTables) {
    SelectInto(db(), QStringLiteral("2009"), QStringLiteral("SesData"));
    const struct {
        const char* target;
        const char* source;
    } cases[] = {{"2009", "SesData"},
                 {"2010", "NoSuchTable"},
                 {"2010", "2011"},
                 {"20 10", "SesData"},
                 {"school", "SesData"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        EXPECT_THROW(SelectInto(db(), QString::fromLatin1(c.target), QString::fromLatin1(c.source)),
                     DbError);
    }
    EXPECT_FALSE(db().tableExists(QStringLiteral("2010")));
}

} // namespace
