/*
 * Tests the school-year month table and two readers of a session's fee table: the one-time dues of
 * one student and the lists of student numbers. Each database test opens a temporary program
 * folder, copies SesData's layout into a session table named "2026" with SelectInto, inserts rows
 * by hand and then reads them back.
 */
#include "db/SessionMonths.h"

#include "TempProgramFolder.h"
#include "core/DbError.h"
#include "db/Database.h"
#include "db/OneTimeDues.h"
#include "db/StudentNumbers.h"
#include "db/TableCopy.h"

#include <gtest/gtest.h>

using namespace qm;

// Months are indexed from April as 0, so index 9 is January and 10 is February;
// storedTransportFirst is set at index 5 and nowhere else, and SchoolYearIndex maps each month's
// calendarMonth back to its own index.
TEST(SessionMonths, TheSchoolYearRunsAprilToMarchAsStored) {
    const auto& months = SchoolYearMonths();
    EXPECT_STREQ(months.front().tuition, "April");
    EXPECT_STREQ(months[9].tuition, "Jan");
    EXPECT_STREQ(months[10].tuitionPaid, "FebPaid");
    EXPECT_STREQ(months.back().hostelPaid, "HMarP");
    for (int k = 0; k < 12; ++k) {
        EXPECT_EQ(months[k].storedTransportFirst, k == 5) << k;
        EXPECT_EQ(SchoolYearIndex(months[k].calendarMonth), k);
    }
    // Month values outside the calendar, here 0, 13 and -1, give -1 instead of an index.
    for (int bad : {0, 13, -1})
        EXPECT_EQ(SchoolYearIndex(bad), -1);
}

// A misspelt column name in the month table fails here, since all six names of every month must be
// among the columns SelectInto gave "2026".
TEST(SessionMonths, EveryNamedColumnExistsInTheSessionTable) {
    test::TempProgramFolder folder;
    Connection& db = DbConnection();
    SelectInto(db, QStringLiteral("2026"), QStringLiteral("SesData"));
    QStringList stored;
    for (const ColumnInfo& column : db.tableColumns(QStringLiteral("2026")))
        stored << column.name;
    for (const SessionMonth& month : SchoolYearMonths()) {
        for (const char* name : {month.tuition, month.tuitionPaid, month.transport,
                                 month.transportPaid, month.hostel, month.hostelPaid})
            EXPECT_TRUE(stored.contains(QLatin1String(name))) << name;
    }
}

// Each due is fee minus paid: admission 1000.1 - 0.2 = 999.9; annual has a NULL fee, so 0 - 100 =
// -100; the text '250 Rs' reads as 250 against a NULL paid; registration 0.3 - 0.1 = 0.2; security
// has no paid column here and stays 500. Student 8 has no row, so nothing is returned.
TEST(OneTimeDues, NullCountsAsZeroAndTextIsReadLeniently) {
    test::TempProgramFolder folder;
    Connection& db = DbConnection();
    SelectInto(db, QStringLiteral("2026"), QStringLiteral("SesData"));
    db.exec(QStringLiteral("INSERT INTO school (vno, admission_fee, annual_fee, "
                           "hostel_admission_fee, registration_fee, security_deposit) "
                           "VALUES (7, 1000.1, NULL, '250 Rs', 0.3, 500)"));
    db.exec(QStringLiteral("INSERT INTO \"2026\" (vno, AdmPaid, AnnualPaid, HAdmPaid, RegPaid) "
                           "VALUES (7, 0.2, 100, NULL, 0.1)"));
    const auto dues = ReadOneTimeDues(db, QStringLiteral("2026"), 7);
    ASSERT_TRUE(dues);
    EXPECT_EQ(dues->admission, *Money::parse(QStringLiteral("999.9")));
    EXPECT_EQ(dues->annual, *Money::parse(QStringLiteral("-100")));
    EXPECT_EQ(dues->hostelAdmission, *Money::parse(QStringLiteral("250")));
    EXPECT_EQ(dues->registration, *Money::parse(QStringLiteral("0.2")));
    EXPECT_EQ(dues->security, *Money::parse(QStringLiteral("500")));
    EXPECT_FALSE(ReadOneTimeDues(db, QStringLiteral("2026"), 8));
}

// School holds 12.0, 3 and NULL, the session 12.0, 5 and 7; every list gives whole numbers in
// numeric order, so 12.0 reads as "12" and comes after "7". SessionOnRoll keeps inschool = 1,
// EveryAdmitted reads school and drops the NULL row.
TEST(StudentNumbers, EachListReadsItsRowsAsWholeNumbers) {
    test::TempProgramFolder folder;
    Connection& db = DbConnection();
    SelectInto(db, QStringLiteral("2026"), QStringLiteral("SesData"));
    db.exec(
        QStringLiteral("INSERT INTO school (vno) VALUES (12.0), (3), (NULL);"
                       "INSERT INTO \"2026\" (vno, inschool) VALUES (12.0, 1), (5, 0), (7, 1)"));
    const QString session = QStringLiteral("2026");
    EXPECT_EQ(StudentNumbers(db, StudentList::Session, session), QStringList({"5", "7", "12"}));
    EXPECT_EQ(StudentNumbers(db, StudentList::SessionOnRoll, session), QStringList({"7", "12"}));
    EXPECT_EQ(StudentNumbers(db, StudentList::EveryAdmitted, session), QStringList({"3", "12"}));
    // A session name such as "x;" is refused with DbError.
    EXPECT_THROW(StudentNumbers(db, StudentList::Session, QStringLiteral("x;")), DbError);
}
