/*
 * Tests MarksSheet, which holds marks for a paper before they are written. add returns nothing
 * when it accepts a row. When it refuses one, it returns a MarkRefusal carrying the message and
 * the input box it concerns. save writes the held rows to marks, or returns a message and writes
 * none of them. Each test works on a fresh sheet, and paper() builds an input for Urdu of class
 * Five in T1.
 */
#include "academics/MarksSheet.h"

#include "AcademicsFixture.h"
#include "UiTestUtil.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

class MarksSheetTest : public test::AcademicsFixture {
protected:
    // MarkInput fields in order: examination, class, subject, student number, obtained, total.
    static MarkInput paper(const char* vno, const char* obtained, const char* total = "100") {
        return {QStringLiteral("T1"),          QStringLiteral("Five"),
                QStringLiteral("Urdu"),        QString::fromLatin1(vno),
                QString::fromLatin1(obtained), QString::fromLatin1(total)};
    }
    MarksSheet sheet;
};

TEST_F(MarksSheetTest, EachCheckInItsOrder) {
    struct Case {
        MarkInput input;
        const char* message;
        MarkBox box;
    };
    // Each case fills one more field than the last, so exactly one check fails per case. Obtained
    // above total is checked before the student lookup. A number too large to read is reported as
    // no student, not as an invalid number.
    const Case cases[] = {
        {{}, "Please Select An Examination Name.", MarkBox::Exam},
        {{"T1", "", "", "1", "5", "25"}, "Please Select A Class/Level.", MarkBox::Level},
        {{"T1", "Five", "", "1", "5", "25"}, "Please Select A Subject.", MarkBox::Subject},
        {{"T1", "Five", "Urdu", "", "", ""},
         "Please Enter a Valid Vendle Number.",
         MarkBox::RollNo},
        {{"T1", "Five", "Urdu", "1", "", ""},
         "Please Enter the Marks Obtained by the Student.",
         MarkBox::Obtained},
        {{"T1", "Five", "Urdu", "1", "5", ""},
         "Please Enter the Total Marks of the Paper.",
         MarkBox::Total},
        {{"T1", "Five", "Urdu", "99", "26", "25"},
         "The Marks Obtained cannot be more than the Total Marks.",
         MarkBox::Obtained},
        {{"T1", "Five", "Urdu", "99", "25", "25"},
         "There is no student with this number.",
         MarkBox::RollNo},
        {{"T1", "Five", "Urdu", "99999999999999999999", "25", "25"},
         "There is no student with this number.",
         MarkBox::RollNo},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const std::optional<MarkRefusal> refusal = sheet.add(db(), c.input);
        ASSERT_TRUE(refusal.has_value());
        EXPECT_EQ(refusal->text, QString::fromLatin1(c.message));
        EXPECT_EQ(refusal->box, c.box);
    }
    // No refused input leaves a row in the sheet.
    EXPECT_EQ(sheet.rowCount(), 0);
}

TEST_F(MarksSheetTest, OneMarkAStudentAPaperInTheRowsAndInMarks) {
    // A mark already stored in the table blocks a new entry just as a row held in the sheet does.
    mark(2, "T1", "40", "Urdu", "Five", "100");
    // A mark of 0 is accepted as a real mark.
    EXPECT_FALSE(sheet.add(db(), paper("1", "0")).has_value());
    const MarkRefusal twice{
        QStringLiteral("The marks of this student in this paper are already entered."),
        MarkBox::RollNo};
    EXPECT_EQ(sheet.add(db(), paper("1", "50")), twice);
    EXPECT_EQ(sheet.add(db(), paper("2", "50")), twice);
    // Another subject, class or examination is another paper; codes compare
    // as the database compares them.
    EXPECT_FALSE(sheet.add(db(), {"T1", "Five", "Maths", "1", "50", "100"}).has_value());
    // t1, five and MATHS name the same paper as the Maths row just added, so it is refused.
    EXPECT_EQ(sheet.add(db(), {"t1", "five", "MATHS", "1", "50", "100"}), twice);
    EXPECT_EQ(sheet.rowCount(), 2);
    // Column 2 of the first row shows the obtained mark, here "0".
    EXPECT_EQ(sheet.data(sheet.index(0, 2)).toString(), QStringLiteral("0"));
}

TEST_F(MarksSheetTest, SaveWritesEveryRowExactlyOnce) {
    ASSERT_FALSE(sheet.add(db(), paper("1", "75")).has_value());
    ASSERT_FALSE(sheet.add(db(), paper("4", "100")).has_value());
    // A successful save returns no message.
    EXPECT_FALSE(sheet.save(db()).has_value());
    EXPECT_EQ(rows(QStringLiteral("SELECT vno, ecode, Marks, Subject, Level, TM FROM marks")),
              (QStringList{"1|T1|75|Urdu|Five|100", "4|T1|100|Urdu|Five|100"}));
}

TEST_F(MarksSheetTest, SaveChecksAgainAndWritesNothingWhenAMarkWasStoredMeanwhile) {
    ASSERT_FALSE(sheet.add(db(), paper("1", "75")).has_value());
    ASSERT_FALSE(sheet.add(db(), paper("4", "80")).has_value());
    mark(4, "T1", "10", "Urdu", "Five", "100");
    // Student 4's mark was stored between add and save. save checks again and refuses the whole
    // batch, so student 1's 75 is not written either.
    EXPECT_EQ(sheet.save(db()),
              QStringLiteral("The marks of student 4 in this paper are already saved; nothing was "
                             "saved."));
    EXPECT_EQ(rows(QStringLiteral("SELECT vno, Marks FROM marks")), QStringList{"4|10"});
    // The refused save keeps both rows in the sheet.
    EXPECT_EQ(sheet.rowCount(), 2);
}

} // namespace
} // namespace qm
