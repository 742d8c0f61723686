/*
 * Tests RowSet, a cursor opened over a table or a query, and RowSetModel, a grid model built on
 * one. Rows are added through RowSet with addNew, setField and update, then read back through a
 * new RowSet or Connection::scalar. The cases pin down the cursor position at open and at the end,
 * and stored order when no ORDER BY is given. They also cover bound parameters with
 * case-insensitive text, saving when the cursor leaves a changed row, and type checks per column.
 * The rest covers schema-driven automatic numbers, date and yes/no columns, read-only queries,
 * field lookup by name and edits made through the model.
 */
#include "db/RowSet.h"

#include "TempProgramFolder.h"
#include "core/DbError.h"
#include "db/Database.h"
#include "db/RowSetModel.h"

#include <QDate>
#include <gtest/gtest.h>

using namespace qm;

namespace {

class RowSetTest : public ::testing::Test {
protected:
    test::TempProgramFolder folder;
    Connection& db = DbConnection();

    // Writes vno, a fixed "T1", the marks and the subject into marks columns 0 to 3 of a new row;
    // update stores it.
    void addMark(qint64 vno, const QString& subject, double marks) {
        RowSet rows = RowSet::openTable(db, QStringLiteral("marks"));
        rows.addNew();
        rows.setField(0, vno);
        rows.setField(1, QStringLiteral("T1"));
        rows.setField(2, marks);
        rows.setField(3, subject);
        rows.update();
    }

    // Walks from the first row to eof collecting column 0, so the cursor is left at eof
    // afterwards.
    QList<qint64> vnos(RowSet& rows) {
        QList<qint64> out;
        for (rows.moveFirst(); !rows.eof(); rows.moveNext())
            out << rows.whole(0);
        return out;
    }
};

} // namespace

TEST_F(RowSetTest, NewRowSetStandsOnFirstRowOrAtEndWhenEmpty) {
    RowSet empty = RowSet::openTable(db, QStringLiteral("marks"));
    EXPECT_TRUE(empty.eof());
    // With no current row, reading a field or moving next throws DbError instead of returning a
    // value.
    EXPECT_THROW(empty.field(0), DbError);
    EXPECT_THROW(empty.moveNext(), DbError);
    empty.moveLast(); // no rows: stays at the end
    EXPECT_TRUE(empty.eof());

    addMark(5, QStringLiteral("Maths"), 40);
    RowSet one = RowSet::openTable(db, QStringLiteral("marks"));
    ASSERT_FALSE(one.eof());
    EXPECT_EQ(one.whole(0), 5);
    EXPECT_EQ(one.text(3), QStringLiteral("Maths"));
}

TEST_F(RowSetTest, RowsComeInInsertionOrderWithoutOrderBy) {
    // Rows inserted as 3, 1, 2 come back in that order when no clause is given. With the ORDER BY
    // clause passed as the third argument, the same rows come back as 3, 2, 1.
    for (qint64 vno : {3, 1, 2})
        addMark(vno, QStringLiteral("Urdu"), 10);
    RowSet stored = RowSet::openTable(db, QStringLiteral("marks"));
    EXPECT_EQ(vnos(stored), (QList<qint64>{3, 1, 2}));
    stored.moveLast();
    EXPECT_EQ(stored.whole(0), 2);
    RowSet ordered =
        RowSet::openTable(db, QStringLiteral("marks"), QStringLiteral("ORDER BY vno DESC"));
    EXPECT_EQ(vnos(ordered), (QList<qint64>{3, 2, 1}));
}

TEST_F(RowSetTest, SelectsWithBoundValuesOnly) {
    addMark(1, QStringLiteral("O'Brien's subject"), 10);
    addMark(2, QStringLiteral("Maths"), 20);
    // Both values are bound to the ?. The first matches despite its quotes and different letter
    // case. The second is compared as plain text and matches no row.
    RowSet rows =
        RowSet::openTable(db, QStringLiteral("marks"), QStringLiteral("WHERE Subject = ?"),
                          {QStringLiteral("o'brien's SUBJECT")});
    EXPECT_EQ(vnos(rows), (QList<qint64>{1})) << "text compares without regard to case";
    RowSet hostile =
        RowSet::openTable(db, QStringLiteral("marks"), QStringLiteral("WHERE Subject = ?"),
                          {QStringLiteral("x' OR '1'='1")});
    EXPECT_TRUE(hostile.eof());
}

TEST_F(RowSetTest, UpdateRewritesTheCurrentRowAndDeleteRemovesIt) {
    for (qint64 vno : {1, 2, 3})
        addMark(vno, QStringLiteral("Arts"), 10);
    // The cursor starts on vno 1. It moves to 2 and sets the marks to 55.5, moves to 3 and deletes
    // that row, and the next move reaches eof. The table then holds 1 and 2, with 55.5 on the last
    // row.
    RowSet rows = RowSet::openTable(db, QStringLiteral("marks"));
    rows.moveNext();
    rows.setField(2, 55.5);
    rows.update();
    rows.moveNext();
    rows.deleteRow();
    rows.moveNext();
    EXPECT_TRUE(rows.eof());

    RowSet again = RowSet::openTable(db, QStringLiteral("marks"));
    EXPECT_EQ(vnos(again), (QList<qint64>{1, 2}));
    again.moveLast();
    EXPECT_DOUBLE_EQ(again.number(2), 55.5);
    EXPECT_EQ(again.recordCount(), 2);
}

TEST_F(RowSetTest, MovingAwayFromAChangedRowSavesIt) {
    addMark(1, QStringLiteral("Arts"), 10);
    addMark(2, QStringLiteral("Arts"), 10);
    {
        RowSet rows = RowSet::openTable(db, QStringLiteral("marks"));
        rows.setField(2, 99);
        rows.moveNext();
    }
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT Marks FROM marks WHERE vno = 1")).toDouble(), 99.0);
}

TEST_F(RowSetTest, AValueThatDoesNotFitLeavesTheColumnUnwritten) {
    RowSet rows = RowSet::openTable(db, QStringLiteral("marks"));
    rows.addNew();
    rows.setField(0, 7);
    // Text that is not a number is refused for the Marks column and throws. The column stays
    // unwritten while the other fields of the new row still save, so it reads back as null.
    EXPECT_THROW(rows.setField(2, QStringLiteral("forty")), DbError);
    rows.setField(3, QStringLiteral("Science"));
    rows.update();
    RowSet back = RowSet::openTable(db, QStringLiteral("marks"));
    EXPECT_EQ(back.whole(0), 7);
    EXPECT_TRUE(back.isNull(2));
    EXPECT_EQ(back.text(3), QStringLiteral("Science"));
}

TEST_F(RowSetTest, AutoNumberDatesAndYesNoAsTheSchemaSays) {
    // Column 0 of teacher is filled automatically. After two inserts the current row is the second
    // one, numbered 2. Columns 7 and 13 are yes/no, and column 17 takes a date-time.
    RowSet teachers = RowSet::openTable(db, QStringLiteral("teacher"));
    for (const char* name : {"Ayesha", "Bilal"}) {
        teachers.addNew();
        teachers.setField(1, QLatin1String(name));
        teachers.setField(7, true);  // msc
        teachers.setField(13, true); // bed
        teachers.setField(17, QDateTime(QDate(1980, 2, 29), QTime(23, 59)));
        teachers.update();
    }
    EXPECT_EQ(teachers.whole(0), 2) << "the new row is current and carries its automatic number";

    RowSet back = RowSet::openTable(db, QStringLiteral("teacher"), QStringLiteral("WHERE name = ?"),
                                    {QStringLiteral("bilal")});
    ASSERT_FALSE(back.eof());
    // Of the yes/no columns 6 to 15, only the two set to true read back true.
    for (int column = 6; column <= 15; ++column)
        EXPECT_EQ(back.yesNo(column), column == 7 || column == 13) << "column " << column;
    EXPECT_EQ(back.date(17), QDate(1980, 2, 29));
    // The stored date keeps only the day, as text 1980-02-29 with the 23:59 time dropped, and
    // yes/no values are stored as integers.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT birth_date FROM teacher WHERE id = 2")).toString(),
              QStringLiteral("1980-02-29"));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT typeof(msc) FROM teacher WHERE id = 2")).toString(),
              QStringLiteral("integer"));
}

TEST_F(RowSetTest, QueriesAreReadOnlyAndSumOverNoRowsIsNull) {
    // SUM over an empty table gives null while Count gives 0. A RowSet opened as a query refuses
    // both setField and addNew.
    RowSet sum = RowSet::openQuery(db, QStringLiteral("SELECT SUM(Marks), Count(*) FROM marks"));
    ASSERT_FALSE(sum.eof());
    EXPECT_TRUE(sum.isNull(0));
    EXPECT_EQ(sum.whole(1), 0);
    EXPECT_THROW(sum.setField(0, 1), DbError);
    EXPECT_THROW(sum.addNew(), DbError);

    RowSet view = RowSet::openQuery(db, QStringLiteral("Select * from totals"));
    EXPECT_EQ(view.fieldCount(), 5);
    EXPECT_EQ(view.fieldName(4), QStringLiteral("StudentCount"));
}

TEST_F(RowSetTest, FieldsByNameIgnoreLetterCase) {
    addMark(9, QStringLiteral("Biology"), 33);
    // The table name and field names resolve regardless of letter case, and an unknown name gives
    // -1.
    RowSet rows = RowSet::openTable(db, QStringLiteral("Marks"));
    EXPECT_EQ(rows.field(QStringLiteral("VNO")).toLongLong(), 9);
    EXPECT_EQ(rows.fieldIndex(QStringLiteral("subject")), 3);
    EXPECT_EQ(rows.fieldIndex(QStringLiteral("nothing")), -1);
}

TEST_F(RowSetTest, GridModelWritesEditsBackByRowId) {
    addMark(1, QStringLiteral("Maths"), 10);
    addMark(2, QStringLiteral("Maths"), 20);
    // The model shows both marks rows and all six columns, with field names as headers. Setting
    // "45" on row 1, column 2 converts the text and stores it for vno 2. Setting "lots" returns
    // false, fills lastError and leaves 45 shown. A row inserted directly appears only after
    // requery.
    RowSetModel model(RowSet::openTable(db, QStringLiteral("marks")));
    ASSERT_EQ(model.rowCount(), 2);
    ASSERT_EQ(model.columnCount(), 6);
    EXPECT_EQ(model.headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(),
              QStringLiteral("Marks"));

    EXPECT_TRUE(model.setData(model.index(1, 2), QStringLiteral("45")));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT Marks FROM marks WHERE vno = 2")).toDouble(), 45.0);

    EXPECT_FALSE(model.setData(model.index(1, 2), QStringLiteral("lots")));
    EXPECT_FALSE(model.lastError().isEmpty());
    EXPECT_EQ(model.data(model.index(1, 2)).toDouble(), 45.0);

    db.exec(QStringLiteral("INSERT INTO marks (vno) VALUES (3)"));
    model.requery();
    EXPECT_EQ(model.rowCount(), 3);
}
