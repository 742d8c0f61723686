/*
 * Checks SelectionFormula, a small condition language over {table.column} fields, in four ways.
 * The tests parse formulas and evaluate them against a fixed row and a fixed today. They check
 * that malformed or too deeply nested text is refused with a character position, and that the
 * fields a formula uses can be listed. Last, they turn formulas into SQL with bound values and run
 * that SQL against the database; the rows SQL selects must be the rows in-memory evaluation
 * selects.
 */
#include "reports/SelectionFormula.h"

#include "TempProgramFolder.h"
#include "db/Database.h"

#include <QDate>
#include <gtest/gtest.h>

namespace qm {
namespace {

// A fixed today keeps the currentDate cases stable; the sample row's transaction date is the same
// day, so "= currentDate" holds.
const QDate kToday(2024, 3, 15);

// Keys are lower-case table.column names, while the formulas below write them in any case. Values
// mix whole numbers, texts, a bool and a date so that each comparison kind has something to hit.
FormulaRow sampleRow() {
    return {
        {QStringLiteral("school.vno"), qint64(12)},
        {QStringLiteral("school.class"), QStringLiteral("Nine 'A'")},
        {QStringLiteral("school.inschool"), qint64(1)},
        {QStringLiteral("school.transport_code"), QStringLiteral("R1")},
        {QStringLiteral("teacher.status"), true},
        {QStringLiteral("teacher.name"), QStringLiteral("Ann")},
        {QStringLiteral("nteach.name"), QStringLiteral("O'Brien")},
        {QStringLiteral("transactions.transactiondate"), QDate(2024, 3, 15)},
        {QStringLiteral("transactions.accountid"), qint64(501)},
        {QStringLiteral("accounts.accounttypeid"), qint64(3)},
        {QStringLiteral("marks.ecode"), QStringLiteral("T1")},
    };
}

struct MatchCase {
    const char* formula;
    bool selected;
};

// Each formula must parse; then its match against the sample row must equal the expected flag. An
// empty or blank formula selects every row. A doubled quote inside a text stands for one quote, so
// 'Nine ''A''' is Nine 'A'. In … To ranges include both ends, as the 15 to 15 case shows. Text
// comparison ignores letter case. A field absent from the row, or a number compared with a text,
// selects nothing, and "not" does not turn that into a match.
TEST(SelectionFormula, SelectsRowsAsWritten) {
    const MatchCase cases[] = {
        {"", true},
        {"   ", true},
        // The shapes the printing windows write.
        {"{school.vno} = 12", true},
        {"{school.vno} = 13", false},
        {"{School.class} = 'Nine ''A''' AND {School.inschool} = 1", true},
        {"{School.class} = 'Nine ''A''' AND {School.inschool} = 0", false},
        {"{teacher.status} = true", true},
        {"{teacher.status} = false", false},
        {"{teacher.name} = 'Ann'", true},
        {"{nteach.name} = 'O''Brien'", true},
        {"{school.Transport_Code} = ''", false},
        {"{Transactions.TransactionDate} = currentDate ", true},
        {"Month ({Transactions.TransactionDate}) = Month (CurrentDate)", true},
        {"{Transactions.TransactionDate} In Date (2024,03,01) To Date (2024,03,15)", true},
        {"{Transactions.TransactionDate} In Date (2024,03,15) To Date (2024,03,15)", true},
        {"{Transactions.TransactionDate} In Date (2024,03,16) To Date (2024,04,01)", false},
        {"{Accounts.AccounttypeID} = 3", true},
        {"{Accounts.AccounttypeID} = 3 and {transactions.transactiondate} in Date (2024,01,01) To "
         "Date (2024,12,31)",
         true},
        {"{Transactions.AccountID} = 501 and {transactions.transactiondate} in Date (2023,01,01) "
         "To "
         "Date (2023,12,31)",
         false},
        {"{Marks.vno} = 12 and {marks.ecode} = 'T1'", false}, // no marks.vno in the row
        // Letter case of names, keywords and texts.
        {"{SCHOOL.VNO} = 12", true},
        {"{teacher.status} = TRUE", true},
        {"{school.class} = 'nine ''a'''", true},
        {"MONTH ({transactions.transactiondate}) = 3 AnD YEAR (CURRENTDATE) = 2024", true},
        // The rest of the language.
        {"{nteach.name} = \"O'Brien\"", true},
        {"{school.vno} = 1 or {school.vno} = 12", true},
        {"not {school.vno} = 12", false},
        {"{school.vno} <> 12", false},
        {"{school.vno} >= 12 and {school.vno} < 13 and -5 < {school.vno}", true},
        {"({school.vno} = 1 or {school.vno} = 12) and {school.inschool} = 1", true},
        {"Day (Date (2024,02,29)) = 29", true},
        {"{teacher.status}", true},
        // Empty or mismatched values select nothing, negated or not.
        {"{school.missing} = 1", false},
        {"not ({school.missing} = 1)", false},
        {"{school.vno} = '12'", false},
    };
    // ASSERT stops at the first formula that fails to parse, since matches would need a formula.
    for (const MatchCase& c : cases) {
        FormulaError error;
        const auto formula = SelectionFormula::parse(QString::fromUtf8(c.formula), &error);
        ASSERT_TRUE(formula) << c.formula << ": " << error.message.toStdString();
        EXPECT_EQ(formula->matches(sampleRow(), kToday), c.selected) << c.formula;
    }
}

// The position counts characters from zero and marks where the fault is found. For "'abc' = 3"
// that is the '=' at index 6. For "({school.vno} = 12" it is 18, the end of the text.
struct ErrorCase {
    const char* formula;
    int position;
    const char* what;
};

// Faults found only after a whole part is read point at that part. For example, an impossible date
// such as 30 February points at "Date" (9), and an unknown function at its name (0), reported in
// lower case.
TEST(SelectionFormula, RefusesMalformedFormulasNamingThePlace) {
    const ErrorCase cases[] = {
        {"{school.vno = 12", 0, "closing '}'"},
        {"{schoolvno} = 12", 0, "{table.column}"},
        {"{school.class} = 'abc", 17, "closing quote"},
        {"({school.vno} = 12", 18, "')' expected"},
        {"{school.vno} = 12)", 17, "after the end"},
        {"{school.vno} = 12 garbage", 18, "after the end"},
        {"{school.vno} = 12 and", 21, "ends too soon"},
        {"{school.vno} =", 14, "ends too soon"},
        {"Foo ({school.vno}) = 1", 0, "unknown function 'foo'"},
        {"{school.vno} = yes", 15, "unknown word 'yes'"},
        {"{school.vno} # 1", 13, "unexpected character '#'"},
        {"{school.vno} = 1 = 2", 17, "after the end"},
        {"{x.d} In Date (2024,02,30) To Date (2024,03,01)", 9, "no such date"},
        {"{x.d} In Date (2024,02,01)", 26, "To expected"},
        {"{x.d} In 3", 9, "Date ( ) expected"},
        {"12", 0, "not a condition"},
        {"'abc' = 3", 6, "a text compared with a number"},
        {"Month ('x') = 3", 0, "need a date"},
        {"{a.b} = ({a.b} = 1)", 6, "cannot be compared"},
        {"12abc = 1", 2, "runs into a word"},
    };
    // Each formula must be refused, at the expected position, with the fragment in its message.
    for (const ErrorCase& c : cases) {
        FormulaError error;
        EXPECT_FALSE(SelectionFormula::parse(QString::fromUtf8(c.formula), &error)) << c.formula;
        EXPECT_EQ(error.position, c.position) << c.formula;
        EXPECT_TRUE(error.message.contains(QLatin1String(c.what)))
            << c.formula << " -> " << error.message.toStdString();
    }
}

// Position 0 is shown to the user as character 1.
TEST(SelectionFormula, ErrorMessageCountsCharactersFromOne) {
    FormulaError error;
    SelectionFormula::parse(QStringLiteral("{school.vno = 12"), &error);
    EXPECT_EQ(error.message,
              QStringLiteral("Error in the selection formula at character 1: '{' without its "
                             "closing '}'."));
}

// 100000 opening parentheses, "not"s or "Month ("s must each be refused as nested too deeply. A
// chain of 100001 comparisons joined by "and" must still parse and evaluate, true for a.b = 1 and
// false for 2.
TEST(SelectionFormula, DeepNestingIsRefusedAndLongChainsStayFlat) {
    const int n = 100000;
    const QString deep[] = {
        QString(n, QLatin1Char('(')) + QStringLiteral("{a.b} = 1") + QString(n, QLatin1Char(')')),
        QStringLiteral("not ").repeated(n) + QStringLiteral("{a.b} = 1"),
        QStringLiteral("Month (").repeated(n) + QStringLiteral("{a.b}") +
            QString(n, QLatin1Char(')')),
    };
    for (const QString& text : deep) {
        FormulaError error;
        EXPECT_FALSE(SelectionFormula::parse(text, &error));
        EXPECT_TRUE(error.message.contains(QLatin1String("nested too deeply")));
    }

    const QString chain =
        QStringLiteral("{a.b} = 1 and ").repeated(n) + QStringLiteral("{a.b} = 1");
    const auto formula = SelectionFormula::parse(chain, nullptr);
    ASSERT_TRUE(formula);
    EXPECT_TRUE(formula->matches({{QStringLiteral("a.b"), 1}}, kToday));
    EXPECT_FALSE(formula->matches({{QStringLiteral("a.b"), 2}}, kToday));
}

// fields() lower-cases names, lists each once and keeps the order of first use.
TEST(SelectionFormula, ListsItsFieldsOnceInLowerCase) {
    const auto formula = SelectionFormula::parse(
        QStringLiteral("{School.class} = 'x' AND {school.CLASS} = 'y' and {School.inschool} = 1"),
        nullptr);
    ASSERT_TRUE(formula);
    EXPECT_EQ(formula->fields(), (QStringList{"school.class", "school.inschool"}));
}

// --- SQL

std::optional<FieldSql> schoolFields(const QString& field) {
    // Maps lower-case field names to a quoted SQL column and its ColumnType. Any other name yields
    // nullopt, which toSql reports as a field the report does not read.
    static const QHash<QString, FieldSql> known = {
        {"school.vno", {"\"school\".\"vno\"", ColumnType::Whole}},
        {"school.class", {"\"school\".\"class\"", ColumnType::Text}},
        {"school.inschool", {"\"school\".\"inschool\"", ColumnType::Whole}},
        {"school.birth_date", {"\"school\".\"birth_date\"", ColumnType::Date}},
        {"school.picture", {"\"school\".\"picture\"", ColumnType::Bytes}},
    };
    const auto it = known.find(field);
    return it == known.end() ? std::nullopt : std::optional<FieldSql>(*it);
}

// The text with a quote and "OR 1=1" becomes one bound value, not SQL. Text equality gets COLLATE
// NOCASE, In … To becomes BETWEEN with ISO date strings, and Month compares strftime('%m') results
// cast to integers, with currentDate bound as kToday. The four conditions come out grouped as two
// pairs, and the values are bound in the order they appear.
TEST(SelectionFormula, TranslatesToSqlWithBoundValues) {
    const auto formula = SelectionFormula::parse(
        QStringLiteral("{School.class} = 'x'' OR 1=1' AND {School.inschool} = 1 and "
                       "{school.birth_date} in Date (2010,01,01) To Date (2010,12,31) and "
                       "Month ({school.birth_date}) = Month (currentDate)"),
        nullptr);
    ASSERT_TRUE(formula);
    QString error;
    const auto sql = formula->toSql(schoolFields, kToday, &error);
    ASSERT_TRUE(sql) << error.toStdString();
    EXPECT_EQ(
        sql->where,
        QStringLiteral("(((\"school\".\"class\" = ? COLLATE NOCASE) AND (\"school\".\"inschool\" "
                       "= ?)) AND ((\"school\".\"birth_date\" BETWEEN ? AND ?) AND "
                       "(CAST(strftime('%m', \"school\".\"birth_date\") AS INTEGER) = "
                       "CAST(strftime('%m', ?) AS INTEGER))))"));
    EXPECT_EQ(sql->params,
              (QVariantList{QStringLiteral("x' OR 1=1"), qlonglong(1), QStringLiteral("2010-01-01"),
                            QStringLiteral("2010-12-31"), QStringLiteral("2024-03-15")}));
}

// These formulas parse, but toSql refuses them once the column kinds are known: a field outside
// schoolFields, a text against a number either way round, In on a number, and a picture column.
TEST(SelectionFormula, SqlRefusesFieldsTheReportDoesNotReadOrOfAnotherKind) {
    const struct {
        const char* formula;
        const char* what;
    } cases[] = {
        {"{teacher.status} = true", "does not read the field {teacher.status}"},
        {"{school.class} = 12", "a text compared with a number"},
        {"{school.vno} = 'x'", "a number compared with a text"},
        {"{school.vno} In Date (2020,01,01) To Date (2020,01,02)", "needs a date"},
        {"{school.picture} = 1", "holds a picture"},
    };
    for (const auto& c : cases) {
        const auto formula = SelectionFormula::parse(QString::fromUtf8(c.formula), nullptr);
        ASSERT_TRUE(formula) << c.formula;
        QString error;
        EXPECT_FALSE(formula->toSql(schoolFields, kToday, &error)) << c.formula;
        EXPECT_TRUE(error.contains(QLatin1String(c.what))) << error.toStdString();
    }
    // 1001 comparisons, each binding one value, make toSql refuse the formula for having too many
    // values.
    const auto many = SelectionFormula::parse(
        QStringLiteral("{school.vno} = 1 or ").repeated(1000) + QStringLiteral("{school.vno} = 1"),
        nullptr);
    QString error;
    EXPECT_FALSE(many->toSql(schoolFields, kToday, &error));
    EXPECT_TRUE(error.contains(QLatin1String("too many values")));
}

// The database and the in-memory evaluation pick the same rows.
TEST(SelectionFormula, SqlAndEvaluationAgreeOnTheDatabase) {
    // Gives the test its own program folder, which DbConnection below relies on, for the test's
    // whole scope.
    test::TempProgramFolder folder;
    Connection& db = DbConnection();
    db.exec(QStringLiteral("DELETE FROM school"));
    const QVariantList rows[] = {
        {1, QStringLiteral("Nine"), 1, QStringLiteral("2010-03-04")},
        {2, QStringLiteral("nine"), 0, QStringLiteral("2011-03-31")},
        {3, QStringLiteral("Ten"), 1, QVariant()},
        {4, QVariant(), 1, QStringLiteral("2010-12-31")},
    };
    for (const QVariantList& r : rows)
        db.exec(QStringLiteral(
                    "INSERT INTO school (vno, class, inschool, birth_date) VALUES (?, ?, ?, ?)"),
                r);
    const char* formulas[] = {
        "",
        "{school.class} = 'NINE'",
        "{school.class} = 'Nine' and {school.inschool} = 1",
        "not {school.class} = 'Ten'",
        "{school.birth_date} In Date (2010,01,01) To Date (2010,12,31)",
        "Month ({school.birth_date}) = Month (currentDate) or {school.vno} = 4",
        "Year ({school.birth_date}) <> 2010",
        "{school.inschool} = true and not ({school.vno} > 2)",
    };
    for (const char* text : formulas) {
        const auto formula = SelectionFormula::parse(QString::fromUtf8(text), nullptr);
        ASSERT_TRUE(formula) << text;
        // A null error pointer is allowed; the ASSERT below catches a failed translation.
        const auto sql = formula->toSql(schoolFields, kToday, nullptr);
        ASSERT_TRUE(sql) << text;
        QList<qint64> bySql, byEval;
        // An empty where adds no WHERE clause, so the empty formula reads all four rows.
        Statement st =
            db.prepare(QStringLiteral("SELECT vno, class, inschool, birth_date FROM school") +
                       (sql->where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + sql->where) +
                       QStringLiteral(" ORDER BY vno"));
        st.bindAll(sql->params);
        // ORDER BY vno keeps the SQL list in the same order as the rows array walked below.
        while (st.step())
            bySql << st.int64(0);
        // For NULL class or date, SQL comparisons give NULL and leave the row out, so the
        // evaluator must leave it out too. An example is row 4 under "not {school.class} = 'Ten'".
        for (const QVariantList& r : rows) {
            const FormulaRow row = {
                {"school.vno", r[0]},
                {"school.class", r[1]},
                {"school.inschool", r[2]},
                {"school.birth_date", QDate::fromString(r[3].toString(), Qt::ISODate)}};
            if (formula->matches(row, kToday))
                byEval << r[0].toLongLong();
        }
        EXPECT_EQ(bySql, byEval) << text;
    }
}

} // namespace
} // namespace qm
