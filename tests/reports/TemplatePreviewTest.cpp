/*
 * Checks that the sample rows a template preview makes never contradict themselves. Each default
 * template is parsed and asked for four sample rows. Every check whose table those rows read is
 * then run on each row. The checks compare derived fields with their sources: totals against the
 * columns they add up, amounts against their words from NumberToWords, net salary against its
 * parts, and birth-date words against BirthDateWords. A set of the checks that were met makes sure
 * that each check ran on at least one template.
 */
#include "reports/TemplatePreview.h"

#include "reports/DefaultTemplates.h"
#include "reports/ReportTemplate.h"
#include "schema/Schema.h"
#include "words/DateWords.h"
#include "words/NumberWords.h"

#include <QRegularExpression>
#include <QSet>
#include <functional>
#include <gtest/gtest.h>

namespace qm {
namespace {

// Looks up the lower-cased key, so a mixed-case name such as tmpRecipt.Amount finds the row's
// field. A key the row lacks gives a null value, which converts to 0.
double number(const FormulaRow& row, const QString& key) {
    return row.value(key.toLower()).toDouble();
}

// The sum of the row's columns of `table` whose names match `pattern`.
double sumOf(const FormulaRow& row, const QString& table, const QString& pattern) {
    // Anchors the pattern and wraps it in a non-capturing group, so every alternative must match a
    // whole column name. With ".*Due", AprDue is added in and tot is not.
    const QRegularExpression match(QStringLiteral("^(?:%1)$").arg(pattern),
                                   QRegularExpression::CaseInsensitiveOption);
    double sum = 0;
    // Only columns the schema lists for the table are summed, so a field present in the row but
    // absent from the schema never counts.
    for (const ColumnDef& column : schemaTable(table).columns) {
        if (match.match(QLatin1String(column.name)).hasMatch())
            sum += number(row, table + QLatin1Char('.') + QLatin1String(column.name));
    }
    return sum;
}

// Every worked-out value of a preview's sample rows agrees with what it is
// worked out from, as the program itself would have written it.
TEST(TemplatePreview, SampleValuesNeverContradictThemselves) {
    struct Check {
        const char* what;
        const char* table;
        std::function<void(const FormulaRow&)> check;
    };
    const Check checks[] = {
        {"monthly receipt", "tmprecipt",
         [](const FormulaRow& r) {
             const double amount = number(r, "tmpRecipt.Amount");
             EXPECT_GT(amount, 0);
             EXPECT_EQ(amount, sumOf(r, "tmpRecipt", ".*[Pp]aid|H...P"));
             // The words are compared for the whole part only: the qint64 cast truncates, so an
             // amount of 2500.75 must carry the words for 2500.
             EXPECT_EQ(r.value("tmprecipt.amountwords").toString(),
                       NumberToWords(QString::number(qint64(amount))));
         }},
        {"one-time receipt", "tmpvreceipt",
         [](const FormulaRow& r) {
             EXPECT_EQ(r.value("tmpvreceipt.amountwords").toString(),
                       NumberToWords(QString::number(qint64(number(r, "tmpvreceipt.Amount")))));
         }},
        {"dues", "dues",
         [](const FormulaRow& r) {
             const qint64 total = r.value("dues.tot").toLongLong();
             // tot is read as an integer and compared as a double with the sum of the Due columns;
             // for example 1000 + 1500 gives 2500.
             EXPECT_EQ(double(total), sumOf(r, "dues", ".*Due"));
             EXPECT_EQ(r.value("dues.totwords").toString(), NumberToWords(QString::number(total)));
         }},
        {"class result", "result",
         [](const FormulaRow& r) {
             EXPECT_EQ(number(r, "result.totobt"),
                       sumOf(r, "result",
                             "(English|Urdu|Maths|Islamiyat|SocialStudies|Science|Arts|Computer|"
                             "Physics|Chemistry|Biology|Arabic|Pashto)"));
         }},
        {"salaries", "teacher",
         [](const FormulaRow& r) {
             EXPECT_EQ(number(r, "teacher.net_salary"),
                       number(r, "teacher.base_salary") + number(r, "teacher.increments") +
                           number(r, "teacher.allowance") - number(r, "teacher.transport_charges"));
         }},
        {"birth date", "school",
         [](const FormulaRow& r) {
             EXPECT_EQ(r.value("school.birth_date_words").toString(),
                       BirthDateWords(r.value("school.birth_date").toDate()));
         }},
    };
    QSet<QString> checked;
    for (const ReportTemplateRow& templ : DefaultReportTemplates()) {
        const auto report = ReportTemplate::parse(templ.file, nullptr);
        ASSERT_TRUE(report);
        const QList<FormulaRow> rows = SampleRows(*report, 4);
        for (const Check& c : checks) {
            // A check applies only to templates whose first sample row carries the table's vno or
            // name field, that is, templates that read that table.
            if (!rows.first().contains(QStringLiteral("%1.vno").arg(QLatin1String(c.table))) &&
                !rows.first().contains(QStringLiteral("%1.name").arg(QLatin1String(c.table))))
                continue;
            SCOPED_TRACE(templ.name.toStdString() + ": " + c.what);
            // Records the check by its description, so the set grows once per check no matter how
            // many templates meet it.
            checked.insert(QLatin1String(c.what));
            for (const FormulaRow& row : rows)
                c.check(row);
        }
    }
    // A check whose table no template reads makes the set smaller than the array, so it fails here
    // and does not pass unseen.
    EXPECT_EQ(checked.size(), std::size(checks)); // every check met a template
}

} // namespace
} // namespace qm
