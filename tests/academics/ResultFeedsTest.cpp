/*
 * Tests the helpers behind the academic reports: session examination lists and code checks,
 * AddExam, the fillers of the TmpMarks, acdresult, result and tmpresult tables, the report
 * selection formulas and StudentNumberFromText. The fixture's T1 in 2024 and 2023 and its T2 in
 * 2024 drive the session and code-sharing cases. A table-driven test reads the database file
 * before and after each filler. It shows the filled tables are the connection's own and leave the
 * stored file untouched.
 */
#include "academics/ResultFeeds.h"

#include "AcademicsFixture.h"
#include "UiTestUtil.h"
#include "academics/ClassResult.h"
#include "academics/ExamLists.h"
#include "core/ProgramFolder.h"

#include <QFile>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace qm {
namespace {

class ResultFeedsTest : public test::AcademicsFixture {};

TEST_F(ResultFeedsTest, ExamCodesOfTheSessionEachOnce) {
    // A lower-case t2 in the same session adds no third code, so codes are kept once regardless of
    // case.
    db().exec(QStringLiteral("INSERT INTO exam (ecode, name, \"From\", sess) VALUES "
                             "('t2', 'Again', '2024-01-01', '2024')"));
    EXPECT_EQ(SessionExamCodes(db(), QStringLiteral("2024")), (QStringList{"T1", "T2"}));
    // By From date T2 (March, and the January t2) comes before T1 (May).
    EXPECT_EQ(SessionExamCodesByDate(db(), QStringLiteral("2024")), (QStringList{"T2", "T1"}));
    EXPECT_TRUE(IsSessionExam(db(), QStringLiteral("t1"), QStringLiteral("2024")));
    // T1 exists only for 2023 and 2024, so 2025 has no such examination.
    EXPECT_FALSE(IsSessionExam(db(), QStringLiteral("T1"), QStringLiteral("2025")));
}

TEST_F(ResultFeedsTest, ReportsKeepToTheSessionOnlyWhenAnotherSessionSharesTheCode) {
    // T1 is also the 2023 session's code; T2 is the session's alone.
    const QString session = QStringLiteral("2024");
    // t1 finds the 2023 T1 regardless of case.
    EXPECT_TRUE(ExamCodeAlsoElsewhere(db(), QStringLiteral("t1"), session));
    EXPECT_FALSE(ExamCodeAlsoElsewhere(db(), QStringLiteral("T2"), session));
    EXPECT_FALSE(ExamCodeAlsoElsewhere(db(), QStringLiteral("T1"), QStringLiteral("2025")));
    db().exec(QStringLiteral("INSERT INTO acdresult (vno, ecode, PCent) VALUES (1, 'T2', 5)"));
    // acdresult holds only T2, which no other session uses; adding a T1 row then makes the answer
    // true.
    EXPECT_FALSE(YearResultCodesElsewhere(db(), session));
    db().exec(QStringLiteral("INSERT INTO acdresult (vno, ecode, PCent) VALUES (1, 'T1', 5)"));
    EXPECT_TRUE(YearResultCodesElsewhere(db(), session));
}

TEST_F(ResultFeedsTest, AnExamCodeIsRefusedWhenAnyExamHasIt) {
    const NewExamination again{QStringLiteral("t1"), QStringLiteral("x"), QDate(2025, 1, 1),
                               QDate(2025, 1, 2), QStringLiteral("2025")};
    // Refused because an examination with code T1 already exists, whatever its case or session.
    EXPECT_FALSE(AddExam(db(), again));
    const NewExamination fresh{QStringLiteral("T3"), QStringLiteral("Finals"), QDate(2025, 3, 1),
                               QDate(2025, 2, 1), QStringLiteral("2024")};
    // From after To and a session other than the dates' year are still accepted and stored as
    // given.
    EXPECT_TRUE(AddExam(db(), fresh));
    EXPECT_EQ(rows(QStringLiteral("SELECT * FROM exam WHERE ecode = 'T3'")),
              QStringList{"T3|Finals|2025-03-01|2025-02-01|2024"});
}

TEST_F(ResultFeedsTest, SubjectMarksAreCopiedForThePaperOnly) {
    mark(1, "T1", "40", "Urdu", "Five", "50");
    mark(2, "T1", "45.5", "Urdu", "Five", "50");
    mark(2, "T1", "45", "Maths", "Five", "50");
    mark(3, "T1", "45", "Urdu", "Six", "50");
    // The row for 77 vanishes, so the table is emptied before the copy.
    db().exec(QStringLiteral("INSERT INTO TmpMarks (vno) VALUES (77)"));
    FillSubjectMarks(db(), QStringLiteral("Five"), QStringLiteral("T1"), QStringLiteral("Urdu"));
    // Only class Five's T1 Urdu rows are copied, and 45.5 keeps its decimal.
    EXPECT_EQ(rows(QStringLiteral("SELECT * FROM TmpMarks")),
              (QStringList{"1|T1|40|Urdu|Five|50", "2|T1|45.5|Urdu|Five|50"}));
}

TEST_F(ResultFeedsTest, ClassYearSumsExactlyPerStudentAndExamOfTheClass) {
    mark(1, "T1", "0.1", "Urdu", "Five", "50");
    mark(1, "T1", "0.2", "Maths", "Five", "50");
    mark(1, "T2", "30", "Urdu", "Six", "50"); // another class: not counted
    mark(3, "T2", "20", "Urdu", "Five", "NULL");
    mark(9, "T1", "20", "Urdu", "Five", "50");   // not in the session's fee table
    mark(2, "T7", "20", "Urdu", "Five", "50");   // not an examination of the session
    mark(4, "T1", "NULL", "Urdu", "Five", "50"); // no marks obtained: left out
    db().exec(QStringLiteral("INSERT INTO acdresult (vno) VALUES (77)"));
    FillClassYear(db(), QStringLiteral("Five"), QStringLiteral("2024"));
    // Student 1's T1 marks sum to exactly 0.3 out of 50 + 50 = 100. Student 3 is out of school but
    // in the fee table, so counted, and its NULL total stays NULL.
    EXPECT_EQ(rows(QStringLiteral("SELECT * FROM acdresult")),
              (QStringList{"1|T1|0.3|100", "3|T2|20|-"}));
}

TEST_F(ResultFeedsTest, StudentYearCountsEveryClassInTheOrderOfTheFirstDays) {
    mark(1, "T1", "10", "Urdu", "Five", "50");
    mark(1, "T1", "15", "Urdu", "Six", "50");
    mark(1, "T2", "30", "Maths", "Five", "50");
    mark(2, "T2", "30", "Maths", "Five", "50");
    FillStudentYear(db(), 1, QStringLiteral("2024"));
    // Student 1's T1 sums both classes, 10 + 15 = 25 of 100, and T2 is listed first for its
    // earlier From date.
    EXPECT_EQ(rows(QStringLiteral("SELECT * FROM acdresult")),
              (QStringList{"1|T2|30|50", "1|T1|25|100"}));
    // Number 0 matches no marks, and the earlier rows are gone, so each call clears the table
    // first.
    FillStudentYear(db(), 0, QStringLiteral("2024"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM acdresult")), QStringLiteral("0"));
}

// Each scratch table is the connection's own: the file is not written, the
// stored table keeps what it held, and the reports' connection reads the rows.
TEST_F(ResultFeedsTest, ScratchRowsNeverWriteTheFile) {
    mark(1, "T1", "40", "Urdu", "Five", "50");
    mark(2, "T1", "45", "Urdu", "Five", "50");
    struct Case {
        const char* table;
        std::function<void()> build;
        const char* rows;
    };
    const std::vector<Case> cases{
        {"result",
         [] {
             BuildClassResult(db(), QStringLiteral("Five"), QStringLiteral("T1"),
                              QStringLiteral("2024"));
         },
         "2"},
        {"tmpresult",
         [] {
             BuildClassResult(db(), QStringLiteral("Five"), QStringLiteral("T1"),
                              QStringLiteral("2024"));
         },
         "1"},
        {"TmpMarks",
         [] {
             FillSubjectMarks(db(), QStringLiteral("Five"), QStringLiteral("T1"),
                              QStringLiteral("Urdu"));
         },
         "2"},
        {"acdresult", [] { FillClassYear(db(), QStringLiteral("Five"), QStringLiteral("2024")); },
         "2"},
        {"acdresult", [] { FillStudentYear(db(), 1, QStringLiteral("2024")); }, "1"},
    };
    // For each table: seed one row into the stored table and read the file. Then build, check the
    // file bytes are unchanged, and check that the unqualified name sees only the built rows.
    // Finally check that main still holds just the seeded row.
    for (const Case& c : cases) {
        const QString table = QLatin1String(c.table);
        // The main. prefix names the stored table, not the scratch table of the same name.
        db().exec(QStringLiteral("INSERT INTO main.%1 DEFAULT VALUES").arg(table));
        QFile file(ProgramFolder::database());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        c.build();
        file.seek(0);
        EXPECT_EQ(file.readAll(), before) << c.table;
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)),
                  QLatin1String(c.rows))
            << c.table;
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM main.%1").arg(table)),
                  QStringLiteral("1"))
            << c.table;
        // Cleared so a later case using the same table again starts from one seeded row.
        db().exec(QStringLiteral("DELETE FROM main.%1").arg(table));
    }
}

TEST_F(ResultFeedsTest, TextsReachFormulasOnlyAsQuotedLiterals) {
    // The code is trimmed and its quote doubled, and the session clause appears only when the flag
    // is true.
    EXPECT_EQ(StudentResultSelection(12, QStringLiteral(" T'1 "), true, QStringLiteral("2024")),
              QStringLiteral("{Marks.vno} = 12 and {marks.ecode} = 'T''1' and {exam.sess} = "
                             "'2024'"));
    // %1 comes out literally, so the text is not passed through another substitution.
    EXPECT_EQ(StudentResultSelection(7, QStringLiteral("%1"), false, QStringLiteral("2024")),
              QStringLiteral("{Marks.vno} = 7 and {marks.ecode} = '%1'"));
    // The class is trimmed and quoted the same way, with inschool fixed at 1.
    EXPECT_EQ(ClassListSelection(QStringLiteral(" O'Level ")),
              QStringLiteral("{School.class} = 'O''Level' and {School.inschool} = 1"));
}

// Surrounding spaces and leading zeros are accepted; signs, exponents, inner spaces, letters, 0
// and values above 32767 all give 0.
TEST(StudentNumberText, DigitsOnlyFromOneTo32767) {
    const std::pair<const char*, int> cases[] = {
        {"12", 12}, {" 12 ", 12}, {"32767", 32767}, {"32768", 0}, {"0", 0},   {"", 0},
        {"1 2", 0}, {"12a", 0},   {"-3", 0},        {"+3", 0},    {"1e3", 0}, {"00012", 12},
    };
    for (const auto& [text, number] : cases)
        EXPECT_EQ(StudentNumberFromText(QString::fromLatin1(text)), number) << text;
}

} // namespace
} // namespace qm
