/*
 * Checks the helpers behind fee entry and ReadFeeStudent. GridColumn maps each box of the month
 * grid to a column of the session table, the two student-number parsers read a picker's text, and
 * LeavingCheck gives the message for a box left with a paid amount above its fee or a fee below
 * its paid amount. ReadFeeStudentTest builds session 2025 with one student in both tables and one
 * in school alone. It reads them through ReadFeeStudent, which joins the school row and the
 * session row into names, one-time dues and month amounts.
 */
#include "fees/FeeStudent.h"

#include "ScriptedServices.h"
#include "TempProgramFolder.h"
#include "UiTestUtil.h"
#include "core/DbError.h"
#include "db/Connection.h"
#include "db/Database.h"
#include "db/TableCopy.h"
#include "schema/Schema.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(GridColumn, EveryBoxIsBoundToItsOrdinalInTheSessionTable) {
    const TableDef& table = schemaTable(QStringLiteral("SesData"));
    for (int k = 0; k < kGridMonths; ++k) {
        SCOPED_TRACE(k);
        // September's block of four is stored transport first.
        const bool september = k == 5;
        // For month k the first four rows take ordinals 7 + 4k to 10 + 4k and the last two 56 + k
        // and 68 + k; k = 2 gives 15, 16, 17, 18, 58 and 70. September, k = 5, would take 27 to
        // 30, but its first two rows sit at 29 and 30 and the next two at 27 and 28.
        const int expected[kGridRows] = {september ? 29 : 7 + 4 * k,
                                         september ? 30 : 8 + 4 * k,
                                         september ? 27 : 9 + 4 * k,
                                         september ? 28 : 10 + 4 * k,
                                         56 + k,
                                         68 + k};
        for (GridRow row : kAllGridRows)
            EXPECT_EQ(GridColumn(row, k),
                      QString::fromLatin1(table.columns.at(expected[int(row)]).name))
                << int(row);
    }
}

TEST(StudentNumber, ThePickersTextAsANumber) {
    const struct {
        const char* text;
        std::optional<qint64> leading;
        std::optional<qint64> exact;
    } cases[] = {{"12", 12, 12},
                 {"7abc", 7, std::nullopt},
                 {"abc", 0, std::nullopt},
                 {"", 0, std::nullopt},
                 {"12.5", std::nullopt, std::nullopt},
                 {" 15", 15, std::nullopt}};
    // The leading parser skips a leading space, reads the digits at the start and gives 0 when
    // there are none; the exact parser needs the whole text to be digits; "12.5" gives no value
    // from either.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(LeadingStudentNumber(QString::fromLatin1(c.text)), c.leading);
        EXPECT_EQ(ExactStudentNumber(QString::fromLatin1(c.text)), c.exact);
    }
}

TEST(LeavingCheck, APaidAmountAboveItsFeeIsRefusedFromEitherSide) {
    const struct {
        GridRow left;
        const char* leftText;
        const char* otherText;
        const char* message;
    } cases[] = {
        {GridRow::TuitionPaid, "1000", "1000", ""},
        {GridRow::TuitionPaid, "1200", "1000",
         "Paid Tuition Fee cannot be Greater then Tuition Fee."},
        {GridRow::TuitionPaid, "1000.01", "1000",
         "Paid Tuition Fee cannot be Greater then Tuition Fee."},
        {GridRow::TransportPaid, "301", "300",
         "Received Fee cannot be Greater than Transport Fee."},
        {GridRow::HostelPaid, "51", "50", "Received Fee cannot be Greater than Hostel Fee."},
        {GridRow::HostelPaid, "letters", "0", ""},
        {GridRow::TuitionPaid, "-5", "0", ""},
        {GridRow::TuitionFee, "999", "1000", "Tuition Fee cannot be Less then Paid Tuition Fee."},
        {GridRow::TuitionFee, "1000", "1000", ""},
        {GridRow::HostelFee, "0", "0.5", "Hostel Fee cannot be Less then Paid Hostel Fee."},
        // A box that holds no amount is named by the save, not compared.
        {GridRow::TransportFee, "", "1", ""},
        {GridRow::TuitionPaid, "12345678901", "0", ""},
        {GridRow::TuitionPaid, "1,500", "1000", ""},
        {GridRow::TuitionFee, "1000", "2,000", ""},
    };
    // A paid row left above its fee, or a fee row left below its paid amount, returns the message,
    // and equal amounts pass; 1000.01 against 1000 shows fractions are compared. Letters, an
    // 11-digit figure or a comma on either side return an empty message.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.leftText);
        EXPECT_EQ(
            LeavingCheck(c.left, QString::fromLatin1(c.leftText), QString::fromLatin1(c.otherText)),
            QString::fromLatin1(c.message));
    }
}

class ReadFeeStudentTest : public ::testing::Test {
protected:
    ReadFeeStudentTest() {
        // Creates the table 2025 from SesData, then stores student 12 in school and 2025 and
        // student 13 in school alone.
        SelectInto(db(), QStringLiteral("2025"), QStringLiteral("SesData"));
        db().exec(QStringLiteral(
            "INSERT INTO school (vno, name, fname, class, Transport_Code, location, account_no, "
            "admission_fee, annual_fee, security_deposit, hostel_admission_fee, registration_fee) "
            "VALUES (12, 'NN', 'FF', 'Five', 'R1', 'Town', 40, 5000, 1200, 300, 800, 500.5), "
            "(13, 'No Row', NULL, NULL, NULL, NULL, 41, 0, 0, 0, 0, 0);"
            "INSERT INTO \"2025\" (vno, AdmPaid, AnnualPaid, HAdmPaid, RegPaid, April, AprPaid, "
            "Septr, September, HMarP) VALUES (12, 6000, NULL, 0, 300, 1000, 200.25, 350, 1100, "
            "7)"));
    }
    static Connection& db() { return DbConnection(); }
    // Members are built before the constructor body, so this folder exists before the body runs
    // its SQL.
    test::TempProgramFolder folder;
};

TEST_F(ReadFeeStudentTest, ReadsBothRowsTogether) {
    // Admission due is 5000 less 6000 paid, -1000; annual is 1200 less NULL, 1200; registration
    // 500.5 less 300, 200.5. Month 0 is April and month 5 September, whose TuitionFee comes from
    // September and TransportFee from Septr; month 11's HostelPaid is HMarP.
    const std::optional<FeeStudent> student = ReadFeeStudent(db(), QStringLiteral("2025"), 12);
    ASSERT_TRUE(student);
    EXPECT_EQ(student->vnoText, QStringLiteral("12"));
    EXPECT_EQ(student->name, QStringLiteral("NN"));
    EXPECT_EQ(student->fname, QStringLiteral("FF"));
    EXPECT_EQ(student->className, QStringLiteral("Five"));
    EXPECT_EQ(student->transportCode, QStringLiteral("R1"));
    EXPECT_EQ(student->location, QStringLiteral("Town"));
    EXPECT_EQ(student->accountNo, 40);
    EXPECT_EQ(student->dues.admission.toString(), QStringLiteral("-1000"));
    EXPECT_EQ(student->dues.annual.toString(), QStringLiteral("1200")) << "Null paid is 0";
    EXPECT_EQ(student->dues.registration.toString(), QStringLiteral("200.5"));
    EXPECT_EQ(student->months.at(GridRow::TuitionFee, 0).toString(), QStringLiteral("1000"));
    EXPECT_EQ(student->months.at(GridRow::TuitionPaid, 0).toString(), QStringLiteral("200.25"));
    EXPECT_EQ(student->months.at(GridRow::TuitionFee, 5).toString(), QStringLiteral("1100"));
    EXPECT_EQ(student->months.at(GridRow::TransportFee, 5).toString(), QStringLiteral("350"));
    EXPECT_EQ(student->months.at(GridRow::HostelPaid, 11).toString(), QStringLiteral("7"));
    EXPECT_TRUE(student->months.at(GridRow::HostelFee, 11).isZero()) << "Null is 0";
    EXPECT_EQ(student->months.total(GridRow::TuitionPaid).toString(), QStringLiteral("200.25"));
}

TEST_F(ReadFeeStudentTest, WithoutASessionRowTheStudentOwesTheFullFeesAndPaidNothing) {
    // With no session row nothing counts as paid, so each one-time due equals its fee, the NULL
    // annual fee counting as zero, and every grid row totals zero.
    db().exec(QStringLiteral("UPDATE school SET admission_fee = 5000.5, annual_fee = NULL, "
                             "hostel_admission_fee = 800 WHERE vno = 13"));
    const std::optional<FeeStudent> student = ReadFeeStudent(db(), QStringLiteral("2025"), 13);
    ASSERT_TRUE(student);
    EXPECT_FALSE(student->inSession);
    EXPECT_EQ(student->name, QStringLiteral("No Row"));
    EXPECT_EQ(student->dues.admission.toString(), QStringLiteral("5000.5"));
    EXPECT_TRUE(student->dues.annual.isZero());
    EXPECT_EQ(student->dues.hostelAdmission.toString(), QStringLiteral("800"));
    for (GridRow row : kAllGridRows)
        EXPECT_TRUE(student->months.total(row).isZero());
    EXPECT_TRUE(ReadFeeStudent(db(), QStringLiteral("2025"), 12)->inSession);
}

TEST_F(ReadFeeStudentTest, AStudentWithoutASchoolRowIsNotFound) {
    EXPECT_FALSE(ReadFeeStudent(db(), QStringLiteral("2025"), 99)) << "no school row";
    // Student 77 has only a session row, so it is the school row that decides whether a student is
    // found.
    db().exec(QStringLiteral("INSERT INTO \"2025\" (vno) VALUES (77)"));
    EXPECT_FALSE(ReadFeeStudent(db(), QStringLiteral("2025"), 77)) << "a session row alone";
}

TEST_F(ReadFeeStudentTest, OnlyAWholeAccountNumberCanBePostedTo) {
    const struct {
        const char* stored;
        std::optional<qint64> expected;
    } cases[] = {{"40", 40},
                 {"40.0", 40},
                 {"'33'", 33},
                 {"NULL", std::nullopt},
                 {"'abc'", std::nullopt},
                 {"12.5", std::nullopt},
                 {"70000", 70000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        // Each stored form goes into account_no in turn: a whole real or digit text converts,
        // NULL, letters and 12.5 give no account, and 70000 shows no 16-bit limit.
        db().exec(QStringLiteral("UPDATE school SET account_no = %1 WHERE vno = 12")
                      .arg(QLatin1String(c.stored)));
        EXPECT_EQ(ReadFeeStudent(db(), QStringLiteral("2025"), 12)->accountNo, c.expected);
    }
}

TEST_F(ReadFeeStudentTest, ABadSessionNameIsAnErrorNotACrash) {
    try {
        // A name with more than digits throws a DbError coded InvalidName.
        ReadFeeStudent(db(), QStringLiteral("2024-2025"), 12);
        ADD_FAILURE() << "no error";
    } catch (const DbError& error) {
        EXPECT_EQ(error.code(), DbError::InvalidName);
    }
}

} // namespace
} // namespace qm
