/*
 * Tests RankTotals on its own and BuildClassResult on the fixture's class Five. Marks are inserted
 * into the marks table, and the build's output is read back from two tables. The result table
 * holds one row per student with a column per subject, a TM column per subject, totobt and
 * Position. The tmpresult table holds a single heading row. Further tests cover NULL marks,
 * building twice and a build that fails partway.
 */
#include "academics/ClassResult.h"

#include "AcademicsFixture.h"
#include "UiTestUtil.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

// The parse result is dereferenced unchecked, so every text passed in must parse as Money.
Money m(const char* text) {
    return *Money::parse(QString::fromLatin1(text));
}

// Each position is one plus the number of strictly greater totals, given in input order: for 300,
// 280, 280, 250 both 280s have one greater total and get 2, and 250 has three above it and gets 4.
TEST(RankTotals, EqualTotalsShareAPositionAndTheNextSkips) {
    struct Case {
        std::vector<const char*> totals;
        std::vector<int> positions;
    };
    // 70.1 and 70.10 compare equal, so three values share 1 and 70.05 has three greater and gets
    // 4; the 0.1/0.2/0.3 case shows decimals compare exactly, and an empty list ranks to an empty
    // list.
    const Case cases[] = {
        {{"300", "280", "280", "250"}, {1, 2, 2, 4}},
        {{"250", "280", "300", "280"}, {4, 2, 1, 2}},
        {{"0", "0", "0"}, {1, 1, 1}},
        {{}, {}},
        {{"70.1", "70.10", "70.05", "70.1"}, {1, 1, 4, 1}},
        {{"0.3", "0.1", "0.2"}, {1, 3, 2}},
        {{"-5", "0"}, {2, 1}},
    };
    for (const Case& c : cases) {
        std::vector<Money> totals;
        for (const char* t : c.totals)
            totals.push_back(m(t));
        EXPECT_EQ(RankTotals(totals), c.positions);
    }
}

class ClassResultTest : public test::AcademicsFixture {};

TEST_F(ClassResultTest, ThirteenSubjectsTotalsAndPositionsWithTies) {
    // Student 1: 3 subjects; 2 and 4 tie on 140.5 with decimals; 3 only has
    // a subject outside the thirteen.
    mark(1, "T1", "60", "English", "Five", "100");
    mark(1, "T1", "70", "Maths", "Five", "100");
    mark(1, "T1", "20", "Pashto", "Five", "25");
    mark(2, "T1", "70.25", "Social Studies", "Five", "100");
    mark(2, "T1", "70.25", "Urdu", "Five", "100");
    mark(4, "T1", "140.5", "Science", "Five", "200");
    mark(3, "T1", "99", "English Literature", "Five", "100");
    // Not of this class and examination: no rows of their own.
    mark(5, "T1", "99", "English", "Six", "100");
    mark(1, "T2", "99", "Urdu", "Five", "100");
    // Marks of another class still count for a student of this class.
    mark(1, "T1", "10", "Arts", "Six", "25");
    // Only the first row of a subject counts.
    mark(1, "T1", "50", "English", "Five", "100");

    BuildClassResult(db(), QStringLiteral("Five"), QStringLiteral("T1"), QStringLiteral("2024"));

    // Student 1 totals 60 + 70 + 20 + 10 = 160, with the second English row of 50 ignored. Student
    // 3 is out of school yet still gets a row. Its English Literature mark fits no subject column,
    // so it totals 0 and ranks 4, after the shared 2.
    EXPECT_EQ(rows(QStringLiteral("SELECT vno, totobt, Position FROM result ORDER BY rowid")),
              (QStringList{"1|160|1", "2|140.5|2", "4|140.5|2", "3|0|4"}));
    // Subjects with no mark read 0 rather than NULL, as Urdu and Science do here; the T2 Urdu mark
    // of 99 is not taken.
    EXPECT_EQ(rows(QStringLiteral("SELECT English, EnglishTM, Urdu, Maths, MathsTM, Arts, "
                                  "ArtsTM, Pashto, PashtoTM, Science FROM result WHERE vno = 1")),
              QStringList{"60|100|0|70|100|10|25|20|25|0"});
    // A subject name with a space lands in a column named without the space.
    EXPECT_EQ(
        rows(QStringLiteral("SELECT SocialStudies, SocialStudiesTM FROM result WHERE vno = 2")),
        QStringList{"70.25|100"});
    // The heading is the current session's examination of that code.
    EXPECT_EQ(rows(QStringLiteral("SELECT * FROM tmpresult")),
              QStringList{"First Term|T1|2024-05-01|2024-05-10|Five"});
}

TEST_F(ClassResultTest, ANullMarkCountsAsNothingAndARowWithoutANumberIsRanked) {
    mark(1, "T1", "NULL", "English", "Five", "100");
    mark(1, "T1", "30", "Urdu", "Five", "100");
    // A mark row with a NULL vno still yields its own result row, with zeros throughout and the
    // next rank.
    db().exec(QStringLiteral("INSERT INTO marks (vno, ecode, Marks, Subject, Level, TM) "
                             "VALUES (NULL, 'T1', 50, 'English', 'Five', 100)"));
    BuildClassResult(db(), QStringLiteral("Five"), QStringLiteral("T1"), QStringLiteral("2024"));
    // Student 1's English stays NULL while its EnglishTM of 100 is kept, and the total of 30
    // counts Urdu alone.
    EXPECT_EQ(rows(QStringLiteral("SELECT vno, English, EnglishTM, totobt, Position FROM result "
                                  "ORDER BY rowid")),
              (QStringList{"1|-|100|30|1", "-|0|0|0|2"}));
}

TEST_F(ClassResultTest, TwoBuildsLeaveWhatOneLeavesAndAnUnknownExamHeadsWithTheClassAlone) {
    mark(1, "T9", "30", "Urdu", "Five", "100");
    // Building twice must replace the result rows, not append to them.
    for (int i = 0; i < 2; ++i)
        BuildClassResult(db(), QStringLiteral("Five"), QStringLiteral("T9"),
                         QStringLiteral("2024"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM result")), QStringLiteral("1"));
    // T9 matches no examination, so every heading column but the class is NULL.
    EXPECT_EQ(rows(QStringLiteral("SELECT * FROM tmpresult")), QStringList{"-|-|-|-|Five"});
}

TEST_F(ClassResultTest, AFailedBuildLeavesTheLastResult) {
    mark(1, "T1", "30", "Urdu", "Five", "100");
    BuildClassResult(db(), QStringLiteral("Five"), QStringLiteral("T1"), QStringLiteral("2024"));
    // The trigger makes the heading insert fail, so this build stops after its own earlier steps.
    db().exec(QStringLiteral("CREATE TRIGGER no_heading BEFORE INSERT ON tmpresult "
                             "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    mark(2, "T1", "40", "Urdu", "Five", "100");
    EXPECT_ANY_THROW(BuildClassResult(db(), QStringLiteral("Five"), QStringLiteral("T1"),
                                      QStringLiteral("2024")));
    // Student 2's new mark is absent, so the first build's result rows and heading both survive
    // the failed build.
    EXPECT_EQ(rows(QStringLiteral("SELECT vno, Position FROM result")), QStringList{"1|1"});
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM tmpresult")), QStringLiteral("1"));
}

} // namespace
} // namespace qm
