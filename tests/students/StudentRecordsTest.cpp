/*
 * Tests the student record helpers, first the pure parsers of typed text and then the database
 * operations. The database operations are admission numbering, admission with monthly charges,
 * update, drop and re-admit, search, and picture shrinking. The database tests run on
 * StudentsFixture's fresh database, which holds a school table, a session table named "2024" and
 * an Accounts table with eight rows. They check results by reading columns back through the
 * fixture's value helper. Admissions are wrapped in a Transaction that the caller commits, and one
 * test checks that a failure before the commit leaves nothing written.
 */
#include "students/StudentRecords.h"

#include "StudentsFixture.h"
#include "core/DbError.h"
#include "students/CapturedPicture.h"

#include <QBuffer>
#include <QImage>

namespace qm {
namespace {

using test::StudentsFixture;

// Months count from April, so April is 0, September 5, Jan 9 and March 11. Case and blanks
// anywhere are ignored, so " SEP tember " matches. "Jan" is accepted but "January" and "Sept" are
// not.
TEST(StartingMonth, MatchesTheTwelveEntriesIgnoringCaseAndBlanks) {
    const struct {
        const char* typed;
        // value_or(-1) turns an empty optional into this -1.
        int index; // -1: refused
    } cases[] = {{"April", 0},    {"april", 0}, {" SEP tember ", 5}, {"Jan", 9}, {"March", 11},
                 {"January", -1}, {"", -1},     {"Sept", -1}};
    for (const auto& c : cases) {
        const std::optional<int> index = StartingMonthIndex(QString::fromLatin1(c.typed));
        EXPECT_EQ(index.value_or(-1), c.index) << c.typed;
    }
}

// Layout traced from the expected text: boxes 1 to 3 are followed by five spaces and box 4 by one
// space and a carriage return. Boxes 5 to 7 are followed by six spaces, then a carriage return,
// and boxes 8 and 9 by six spaces. No line feed is ever added.
TEST(Guardians, JoinsTheNineBoxesWithLoneCarriageReturns) {
    std::array<QString, 9> boxes;
    boxes.fill(QStringLiteral("-empty-"));
    EXPECT_EQ(JoinGuardians(boxes),
              QStringLiteral("-empty-     -empty-     -empty-     -empty- \r-empty-      "
                             "-empty-      -empty-      \r-empty-      -empty-      "));
    const std::array<QString, 9> typed = {"N1", "I1", "C1", "N2", "I2", "C2", "N3", "I3", "C3"};
    EXPECT_EQ(
        JoinGuardians(typed),
        QStringLiteral("N1     I1     C1     N2 \rI2      C2      N3      \rI3      C3      "));
}

// Only digits at the very start count: " 5" is refused for its leading blank, and "007" gives 7.
// "0" and "32768" fall outside the range and give none, while "1' OR 1=1" yields just 1.
TEST(StudentNumberText, TakesLeadingDigitsFromOneTo32767) {
    const struct {
        const char* typed;
        int number; // 0: none
    } cases[] = {{"12", 12},       {"12abc", 12}, {"abc", 0}, {"", 0},    {"0", 0},
                 {"32767", 32767}, {"32768", 0},  {" 5", 0},  {"007", 7}, {"1' OR 1=1", 1}};
    for (const auto& c : cases)
        EXPECT_EQ(WholeStudentNumber(QString::fromLatin1(c.typed)).value_or(0), c.number)
            << c.typed;
}

// The whole part is taken by rounding down, so "12.7" gives 12 and "-3.5" gives -4. Text, an empty
// cell and 32768 all give 0, the same as the cell "0".
TEST(ChosenCell, ANumberWhoseWholePartFitsSixteenBits) {
    const struct {
        const char* cell;
        int number;
    } cases[] = {{"12", 12},       {"12.7", 12}, {"Ali", 0},   {"", 0},
                 {"32767", 32767}, {"32768", 0}, {"-3.5", -4}, {"0", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(ChosenStudentNumber(QString::fromLatin1(c.cell)), c.number) << c.cell;
}

class StudentRecordsTest : public StudentsFixture {};

// The next number is one above the largest vno in either the school table or the session table.
// For example, 1, 2 and 7 in school give 8, and 11 in the session table then gives 12. Once 32767
// is used, the call throws.
TEST_F(StudentRecordsTest, TheNextNumberIsAboveBothTablesAndStopsAt32767) {
    EXPECT_EQ(NextStudentNumber(db(), QStringLiteral("2024")), 1);
    db().exec(QStringLiteral("INSERT INTO school (vno) VALUES (1), (2), (7)"));
    EXPECT_EQ(NextStudentNumber(db(), QStringLiteral("2024")), 8);
    // A row left over in the session table is never shared.
    db().exec(QStringLiteral("INSERT INTO \"2024\" (vno) VALUES (11)"));
    EXPECT_EQ(NextStudentNumber(db(), QStringLiteral("2024")), 12);
    db().exec(QStringLiteral("INSERT INTO school (vno) VALUES (32767)"));
    // A try block is used instead of EXPECT_THROW so that the error code can be checked as well.
    try {
        NextStudentNumber(db(), QStringLiteral("2024"));
        FAIL() << "a number past 32767 was issued";
    } catch (const DbError& error) {
        EXPECT_EQ(error.code(), DbError::NumberExhausted);
    }
}

// Sample details for an admission on 2 September 2024, with fees 500 tuition, 200 transport, 300
// hostel and 1000 admission.
StudentDetails september() {
    StudentDetails d;
    d.name = QStringLiteral("ALI KHAN");
    d.fname = QStringLiteral("Khan");
    d.guardians = QStringLiteral("A \rB");
    d.birthDate = QDate(2015, 3, 5);
    d.admissionDate = QDate(2024, 9, 2);
    d.tuitionFee = Money::fromDouble(500);
    d.transportFee = Money::fromDouble(200);
    d.hostelFee = Money::fromDouble(300);
    d.admissionFee = Money::fromDouble(1000);
    d.picture = QByteArray("\x89PNG");
    return d;
}

TEST_F(StudentRecordsTest, AnAdmissionFromSeptemberChargesSeptemberToMarch) {
    AdmittedNumbers numbers;
    {
        Transaction unit(db());
        // The last argument follows StartingMonthIndex's numbering; 5 is September, and the rows
        // below show charges from it through March.
        numbers = AdmitStudent(db(), QStringLiteral("2024"), september(), 5);
        unit.commit();
    }
    EXPECT_EQ(numbers.vno, 1);
    EXPECT_EQ(numbers.account, 9); // the fresh database holds the eight fee heads
    // The new account takes number 9, its name is the student number "1", and its type is 1.
    EXPECT_EQ(value("SELECT AccountNumber || '|' || AccountName || '|' || AccountTypeID FROM "
                    "Accounts WHERE AccountID = 9"),
              QStringLiteral("9|1|1"));
    EXPECT_EQ(value("SELECT vno || '|' || inschool || '|' || account_no || '|' || name || '|' || "
                    "birth_date || '|' || admission_date || '|' || tuition_fee || '|' || "
                    "hostel_fee || '|' || admission_fee || '|' || ifnull(leaving_date, '~') FROM "
                    "school"),
              QStringLiteral("1|1|9|ALI KHAN|2015-03-05|2024-09-02|500.0|300.0|1000.0|~"));
    EXPECT_EQ(value("SELECT guardians FROM school"), QStringLiteral("A \rB"));
    // The months before September stay 0. September and March carry 500 tuition and 200 in their
    // "tr" transport columns, and the rate columns hold 500, 200 and 300. HSep and AprPaid stay 0.
    EXPECT_EQ(value("SELECT group_concat(April || ',' || Apriltr || ',' || August || ',' || "
                    "Septr || ',' || September || ',' || Marchtr || ',' || March || ',' || "
                    "TuitionFee || ',' || TransportFee || ',' || Hostel || ',' || HSep || ',' "
                    "|| AprPaid || ',' || inschool) FROM \"2024\""),
              QStringLiteral("0.0,0.0,0.0,200.0,500.0,200.0,500.0,500.0,200.0,300.0,0.0,0.0,1"));
    // Spot checks inside and outside the charged range: October and Jantr are charged, July is
    // not.
    EXPECT_EQ(value("SELECT count(*) FROM \"2024\" WHERE October = 500 AND Jantr = 200 AND "
                    "July = 0"),
              QStringLiteral("1"));
}

// With the session table gone, AdmitStudent throws before the commit. The school table stays empty
// and Accounts keeps only its eight starting rows.
TEST_F(StudentRecordsTest, AnAdmissionWithoutItsSessionTableWritesNothing) {
    db().exec(QStringLiteral("DROP TABLE \"2024\""));
    EXPECT_THROW(
        {
            Transaction unit(db());
            AdmitStudent(db(), QStringLiteral("2024"), september(), 0);
            unit.commit();
        },
        DbError);
    EXPECT_EQ(value("SELECT count(*) FROM school"), QStringLiteral("0"));
    EXPECT_EQ(value("SELECT count(*) FROM Accounts"), QStringLiteral("8"));
}

// An update rewrites the rates in both tables and stores an apostrophe in the name as typed. April
// and March stay at the 500 already charged, and the account name is unchanged.
TEST_F(StudentRecordsTest, AnUpdateWritesTheRatesButNoChargedMonth) {
    {
        Transaction unit(db());
        AdmitStudent(db(), QStringLiteral("2024"), september(), 0);
        unit.commit();
    }
    StudentDetails changed = september();
    changed.tuitionFee = Money::fromDouble(600);
    changed.name = QStringLiteral("O'BRIEN");
    UpdateStudent(db(), QStringLiteral("2024"), 1, changed);
    EXPECT_EQ(value("SELECT tuition_fee || '|' || name FROM school"),
              QStringLiteral("600.0|O'BRIEN"));
    EXPECT_EQ(value("SELECT TuitionFee || '|' || April || '|' || March FROM \"2024\""),
              QStringLiteral("600.0|500.0|500.0"));
    EXPECT_EQ(value("SELECT AccountName FROM Accounts WHERE AccountID = 9"), QStringLiteral("1"));
}

TEST_F(StudentRecordsTest, DropIsRefusedWhileOneTimeFeesAreOwedAndReadmitKeepsTheDate) {
    addStudent(3, QStringLiteral("Sara"), 1000, 400);
    // While the 600 shown here is owed, the drop is refused and inschool stays 1.
    EXPECT_EQ(AmountDue(db(), QStringLiteral("2024"), 3), Money::fromDouble(600));
    EXPECT_EQ(DropStudent(db(), QStringLiteral("2024"), 3, QDate(2024, 5, 1)),
              DropOutcome::DuesPending);
    EXPECT_EQ(value("SELECT inschool FROM school"), QStringLiteral("1"));

    db().exec(QStringLiteral("UPDATE \"2024\" SET AdmPaid = 1000"));
    // Once AdmPaid covers the fee, the drop clears inschool in both tables and records the leaving
    // date.
    EXPECT_EQ(DropStudent(db(), QStringLiteral("2024"), 3, QDate(2024, 5, 1)), DropOutcome::Done);
    EXPECT_EQ(value("SELECT s.inschool || '|' || s.leaving_date || '|' || f.inschool FROM school "
                    "s, \"2024\" f"),
              QStringLiteral("0|2024-05-01|0"));
    // Re-admitting sets inschool back to 1 in both tables but keeps the leaving date.
    EXPECT_EQ(ReadmitStudent(db(), QStringLiteral("2024"), 3), DropOutcome::Done);
    EXPECT_EQ(value("SELECT s.inschool || '|' || s.leaving_date || '|' || f.inschool FROM school "
                    "s, \"2024\" f"),
              QStringLiteral("1|2024-05-01|1"));

    // A student without a row in the session is neither dropped nor re-admitted.
    db().exec(QStringLiteral("INSERT INTO school (vno, inschool) VALUES (4, 1)"));
    // A student found only in the school table gets NotInSession from both calls, and inschool is
    // not touched.
    EXPECT_EQ(DropStudent(db(), QStringLiteral("2024"), 4, QDate(2024, 5, 1)),
              DropOutcome::NotInSession);
    EXPECT_EQ(ReadmitStudent(db(), QStringLiteral("2024"), 4), DropOutcome::NotInSession);
    EXPECT_EQ(value("SELECT inschool FROM school WHERE vno = 4"), QStringLiteral("1"));
}

TEST_F(StudentRecordsTest, SearchesPartAndWholeTextsAndRegisterNumbersByTheirDigits) {
    addStudent(1, QStringLiteral("Ali O'Brien"));
    addStudent(2, QStringLiteral("Alia"));
    addStudent(12, QStringLiteral("Zain"));
    addStudent(120, QStringLiteral("Omar"));
    // value() throws if the search returned no result at all, so this lambda is only used where a
    // list is expected.
    const auto numbers = [](const std::optional<FoundStudents>& found) {
        QStringList out;
        for (qsizetype row = 0; row < found.value().size(); ++row)
            out << found->cell(row, 0).toString();
        return out.join(u',');
    };
    // A part search ignores case, so "ali" finds both Ali O'Brien and Alia.
    EXPECT_EQ(numbers(SearchStudents(db(), SearchField::Name, QStringLiteral("ali"), true)),
              QStringLiteral("1,2"));
    EXPECT_EQ(numbers(SearchStudents(db(), SearchField::Name, QStringLiteral("O'B"), true)),
              QStringLiteral("1"));
    EXPECT_EQ(
        numbers(SearchStudents(db(), SearchField::Name, QStringLiteral("Ali O'Brien"), false)),
        QStringLiteral("1"));
    EXPECT_EQ(numbers(SearchStudents(db(), SearchField::Name, QStringLiteral("Ali"), false)),
              QString());
    // Register numbers are matched by their digit text: "12" finds 12 and 120, while "2.0" matches
    // nothing although its value is 2.
    EXPECT_EQ(numbers(SearchStudents(db(), SearchField::AwrNo, QStringLiteral("12"), true)),
              QStringLiteral("12,120"));
    EXPECT_EQ(numbers(SearchStudents(db(), SearchField::AwrNo, QStringLiteral("2.0"), true)),
              QString());
    EXPECT_EQ(numbers(SearchStudents(db(), SearchField::AwrNo, QStringLiteral("12"), false)),
              QStringLiteral("12"));
    // Text that is not a whole number gives no result at all for an exact search, which is
    // different from an empty list.
    EXPECT_FALSE(SearchStudents(db(), SearchField::AwrNo, QStringLiteral("12a"), false));

    // Every cell of a row, whatever its letters.
    db().exec(QStringLiteral("INSERT INTO school (vno, name, fname, location, class) VALUES "
                             "(40, 'Zoë 😀', NULL, 'Kōbe', 7)"));
    const auto found = SearchStudents(db(), SearchField::Name, QStringLiteral("Zo"), true);
    ASSERT_EQ(found->size(), 1);
    // Cells come back as text: a NULL fname becomes an empty string, the class number becomes "7",
    // and non-Latin letters and emoji survive unchanged.
    EXPECT_EQ(found->cell(0, 0), u"40");
    EXPECT_EQ(found->cell(0, 1), QStringLiteral("Zoë 😀"));
    EXPECT_EQ(found->cell(0, 2), u"");
    EXPECT_EQ(found->cell(0, 3), QStringLiteral("Kōbe"));
    EXPECT_EQ(found->cell(0, 4), u"7");
}

TEST(CapturedPictureTest, StoresWhatThePreviewBoxShows) {
    QImage frame(320, 240, QImage::Format_RGB32);
    frame.fill(QColor(10, 200, 30));
    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    frame.save(&buffer, "BMP");
    // Any decodable frame is turned into a 113x145 24-bit BMP; a uniform fill lets the test check
    // that the colour is kept at an inner pixel.
    const QByteArray stored = CapturedPicture(bmp);
    EXPECT_EQ(stored.size(), 54 + 340 * 145); // 113 pixels of 3 bytes, rows padded to 4
    EXPECT_TRUE(stored.startsWith("BM"));
    const QImage back = QImage::fromData(stored);
    EXPECT_EQ(back.size(), QSize(113, 145));
    EXPECT_EQ(back.pixelColor(50, 50), QColor(10, 200, 30));
    // Bytes that do not decode as an image give an empty result.
    EXPECT_TRUE(CapturedPicture(QByteArray("not a picture")).isEmpty());
}

} // namespace
} // namespace qm
