/*
 * Tests the default report templates end to end. They must name the report files exactly, parse
 * against the schema, select rows for real selection formulas, lay out pages, stay well inside the
 * template limits, and give each report type one default. The rpt table of a fresh database must
 * carry the templates with their preview pictures. The tests that print follow one path:
 * seedSchool fills the basic and school tables, printTexts parses the template and formula,
 * selects rows from the open database and lays them out, and after reads the value printed next to
 * a label. kToday fixes the print date and the current date for formulas, so the printed dates are
 * stable.
 */
#include "TempProgramFolder.h"
#include "db/Database.h"
#include "db/RowSet.h"
#include "reports/DefaultTemplates.h"
#include "reports/ReportControl.h"
#include "reports/ReportData.h"
#include "reports/TemplatePreview.h"

#include <QImage>
#include <QSet>
#include <cmath>
#include <gtest/gtest.h>

namespace qm {
namespace {

// Passed both as the print date and as the current date for selection, so "currentDate" formulas
// and the printed "15/04/2026" do not depend on when the tests run.
const QDate kToday(2026, 4, 15);

// Takes the template marked default for the file name and parses it with error reporting. A parse
// error or an unknown file is recorded as a test failure, and an empty template is returned so the
// caller can go on.
ReportTemplate parsedTemplate(const QString& fileName) {
    for (const ReportTemplateRow& row : DefaultReportTemplates()) {
        if (row.isDefault && row.fileName == fileName) {
            QString error;
            const auto t = ReportTemplate::parse(row.file, &error);
            if (!t)
                ADD_FAILURE() << fileName.toStdString() << ": " << error.toStdString();
            return t ? *t : ReportTemplate{};
        }
    }
    ADD_FAILURE() << "no default template for " << fileName.toStdString();
    return {};
}

// Prints a default template from the open database, as a report run would.
QStringList printTexts(const QString& fileName, const QString& selection,
                       const QString& heading = {}) {
    const ReportTemplate report = parsedTemplate(fileName);
    FormulaError formulaError;
    const auto formula = SelectionFormula::parse(selection, &formulaError);
    if (!formula) {
        ADD_FAILURE() << formulaError.message.toStdString();
        return {};
    }
    QString error;
    // Rows come from the live database through the same selection a report run uses, with kToday
    // as the current date.
    const auto rows = SelectReportRows(DbConnection(), report, *formula, kToday, &error);
    if (!rows) {
        ADD_FAILURE() << error.toStdString();
        return {};
    }
    // The heading, print date and basic row (school name and address) are what the layout fills
    // into the template's fields beyond the selected rows.
    LayoutContext context;
    context.heading = heading;
    context.printDate = kToday;
    context.basic = ReadBasicRow(DbConnection());
    return LayoutReport(report, *rows, context).texts();
}

// The texts printed right after each occurrence of a label.
QStringList after(const QStringList& texts, const QString& label) {
    // Collects the text following every match of the label. For {"Name", "A", "Name", "B"} and
    // "Name" it gives {"A", "B"}. A label in last place yields nothing, because the loop stops one
    // short of the end.
    QStringList out;
    for (int i = 0; i + 1 < texts.size(); ++i) {
        if (texts.at(i) == label)
            out << texts.at(i + 1);
    }
    return out;
}

// Gives the printing tests a school name and address in basic and two pupils, vno 12 in class 5
// and vno 15 in class 4. The dues test relies on the class order and the certificate test on vno
// 12.
void seedSchool() {
    Connection& db = DbConnection();
    db.exec("UPDATE basic SET SchoolName = 'Quillmere Model School', "
            "SchoolAddress = '12 College Road, Model Town'");
    db.exec("INSERT INTO school (vno, name, fname, class, inschool, location) VALUES "
            "(12, 'Ayesha Khan', 'Tariq Khan', '5', 1, 'House 4, Model Town'), "
            "(15, 'Bilal Ahmed', 'Naveed Ahmed', '4', 1, 'House 9, Canal View')");
}

// The names the printing code and the program folder use, spelled exactly.
TEST(DefaultTemplates, NameTheReportFilesExactly) {
    // The list is compared in order and with exact case, so a renamed, reordered or re-cased file
    // breaks the test. It holds 27 names, as many as the report types counted below.
    EXPECT_EQ(ReportControl::reportFiles(),
              (QStringList{"awr.rpt",          "trans.rpt",       "trans_detail.rpt",
                           "trans_ledger.rpt", "teach_sal.rpt",   "teach_exp.rpt",
                           "teach_exp_ex.rpt", "teach_id.rpt",    "staff_id.rpt",
                           "t1.rpt",           "dues.rpt",        "dueslist.rpt",
                           "receipt.rpt",      "VReciept.rpt",    "adm.rpt",
                           "slc.rpt",          "cert.rpt",        "gen_cert.rpt",
                           "sport_cert.rpt",   "birth_cert.rpt",  "chr_cert.rpt",
                           "stud_ID.rpt",      "F1.rpt",          "classResult.rpt",
                           "subjResult.rpt",   "stud_Result.rpt", "Stud_Result_Aca.rpt"}));
}

// For each template: its file name is one the printing code knows, it parses, it selects with an
// empty formula against the database, and five sample rows lay out into at least one page with
// text.
TEST(DefaultTemplates, EveryTemplateParsesReadsItsTablesAndLaysOut) {
    test::TempProgramFolder folder;
    const QList<ReportTemplateRow> rows = DefaultReportTemplates();
    ASSERT_FALSE(rows.isEmpty());
    for (const ReportTemplateRow& row : rows) {
        SCOPED_TRACE(row.name.toStdString());
        EXPECT_TRUE(ReportControl::reportFiles().contains(row.fileName)); // exact spelling
        QString error;
        // Parsing checks every table and field name against the schema.
        const auto report = ReportTemplate::parse(row.file, &error);
        ASSERT_TRUE(report) << error.toStdString();
        // An empty selection string must parse, and it is used here as "no filter".
        const auto formula = SelectionFormula::parse(QString(), nullptr);
        ASSERT_TRUE(formula);
        EXPECT_TRUE(SelectReportRows(DbConnection(), *report, *formula, kToday, &error))
            << error.toStdString();
        const ReportDocument doc = LayoutReport(*report, SampleRows(*report, 5), SampleContext());
        ASSERT_FALSE(doc.pages.isEmpty());
        EXPECT_FALSE(doc.pages.first().texts().isEmpty());
    }
}

// Every template the program carries stands far inside the limits a template
// is held to, so the limits stop only templates nobody would write.
TEST(DefaultTemplates, FitFarInsideTheLimits) {
    for (const ReportTemplateRow& row : DefaultReportTemplates()) {
        const auto t = ReportTemplate::parse(row.file, nullptr);
        ASSERT_TRUE(t) << row.fileName.toStdString();
        int items = 0, totals = 0;
        for (const Band* band : t->bands()) {
            items += int(band->items.size());
            for (const TemplateItem& item : band->items)
                totals += item.kind == ItemKind::Sum || item.kind == ItemKind::Count ||
                          item.kind == ItemKind::Running;
        }
        // The room for detail lines is the content height less the page header and footer.
        // Dividing by at least 0.001 keeps a zero-height detail band from dividing by zero.
        const double room = t->contentRect().height() - t->pageHeader.height - t->pageFooter.height;
        double lines = std::floor(room / std::max(t->detail.height, 0.001));
        // A positive acrossRows caps the lines. For example, room 700 and detail 20 give 35 lines,
        // acrossRows 10 caps them at 10, and acrossColumns 3 makes 30 records, so 150 must not
        // exceed kMaxRecordsPerPage.
        if (t->acrossRows > 0)
            lines = std::min(lines, double(t->acrossRows));
        // An acrossColumns of 0 or less counts as one column.
        const double records = lines * std::max(1, t->acrossColumns);
        EXPECT_LE(row.file.size() * 10, ReportTemplate::kMaxBytes) << row.fileName.toStdString();
        EXPECT_LE(items * 5, ReportTemplate::kMaxItems) << row.fileName.toStdString();
        EXPECT_LE(t->groups.size() * 4, ReportTemplate::kMaxGroups) << row.fileName.toStdString();
        EXPECT_LE(totals * 5, ReportTemplate::kMaxTotals) << row.fileName.toStdString();
        EXPECT_LE(records * 5, ReportTemplate::kMaxRecordsPerPage) << row.fileName.toStdString();
    }
}

TEST(DefaultTemplates, EveryReportFileHasOneDefaultOfItsOwnType) {
    QSet<int> typeIds;
    for (const ReportTypeRow& type : DefaultReportTypes()) {
        EXPECT_FALSE(type.name.isEmpty());
        typeIds.insert(type.id);
    }
    // 27 distinct ids with a minimum of 1 and a maximum of 27 means the ids are exactly 1 to 27
    // with no gaps.
    EXPECT_EQ(typeIds.size(), 27);
    EXPECT_EQ(*std::min_element(typeIds.begin(), typeIds.end()), 1);
    EXPECT_EQ(*std::max_element(typeIds.begin(), typeIds.end()), 27);

    const QList<ReportTemplateRow> rows = DefaultReportTemplates();
    QSet<QString> names;
    QHash<int, QString> fileOfType;
    QHash<int, int> defaultsOfType;
    QSet<QString> filesWithDefault;
    for (const ReportTemplateRow& row : rows) {
        SCOPED_TRACE(row.name.toStdString());
        EXPECT_TRUE(typeIds.contains(row.typeId));
        EXPECT_FALSE(names.contains(row.name)); // templates are found by name
        names.insert(row.name);
        // A type's templates all replace the same report file.
        EXPECT_EQ(fileOfType.value(row.typeId, row.fileName), row.fileName);
        fileOfType.insert(row.typeId, row.fileName);
        if (row.isDefault) {
            ++defaultsOfType[row.typeId];
            filesWithDefault.insert(row.fileName);
        }
    }
    for (int id : typeIds)
        EXPECT_EQ(defaultsOfType.value(id), 1) << "type " << id;
    // Every report file must be reachable through some default template.
    for (const QString& file : ReportControl::reportFiles())
        EXPECT_TRUE(filesWithDefault.contains(file)) << file.toStdString();
}

// Selection formulas in the forms reports are printed with: mixed case in names and keywords,
// currentDate, Month(), Date ranges with In ... To, and true, quoted and numeric comparisons. Each
// must parse and must select from the template's tables without error.
TEST(DefaultTemplates, ResolveTheFormulasTheirReportsArePrintedWith) {
    test::TempProgramFolder folder;
    const QList<QPair<const char*, const char*>> cases = {
        {"trans.rpt", "{Transactions.TransactionDate} = currentDate "},
        {"trans.rpt", "Month ({Transactions.TransactionDate}) = Month (CurrentDate)"},
        {"trans.rpt", "{Accounts.AccounttypeID} = 2 and {transactions.transactiondate} in "
                      "Date (2026,04,01) To Date (2026,04,30)"},
        {"trans.rpt", "{Transactions.AccountID} = 9"},
        {"trans_detail.rpt",
         "{Transactions.TransactionDate} In Date (2026,04,01) To Date (2026,04,30)"},
        {"trans_ledger.rpt", "{Ledger.AccountID} = 9 and {Ledger.transactiondate} in "
                             "Date (2026,04,01) To Date (2026,04,30)"},
        {"teach_sal.rpt", "{teacher.status} = true"},
        {"teach_exp.rpt", "{teacher.name} = 'Ali'"},
        {"teach_exp_ex.rpt", "{teacher.name} = 'Ali'"},
        {"teach_id.rpt", "{teacher.name} = 'Ali'"},
        {"staff_id.rpt", "{nteach.name} = 'Ali'"},
        {"t1.rpt", "{school.Transport_Code} = 'R1'"},
        {"adm.rpt", "{school.vno} = 12"},
        {"slc.rpt", "{school.vno} = 12"},
        {"cert.rpt", "{school.vno} = 12"},
        {"gen_cert.rpt", "{school.vno} = 12"},
        {"sport_cert.rpt", "{school.vno} = 12"},
        {"birth_cert.rpt", "{school.vno} = 12"},
        {"chr_cert.rpt", "{school.vno} = 12"},
        {"stud_ID.rpt", "{school.vno} = 12"},
        {"stud_ID.rpt", "{school.class} = '5' AND {school.inschool} = 1"},
        {"F1.rpt", "{School.class} = '5' and {School.inschool} = 1"},
        {"stud_Result.rpt", "{Marks.vno} = 12 and {marks.ecode} = 'FT'"},
    };
    for (const auto& [file, selection] : cases) {
        SCOPED_TRACE(std::string(file) + " " + selection);
        const ReportTemplate report = parsedTemplate(QLatin1String(file));
        FormulaError formulaError;
        const auto formula = SelectionFormula::parse(QLatin1String(selection), &formulaError);
        ASSERT_TRUE(formula) << formulaError.message.toStdString();
        QString error;
        EXPECT_TRUE(SelectReportRows(DbConnection(), report, *formula, kToday, &error))
            << error.toStdString();
    }
}

// A fresh database's rpt table holds one row per default template. Column 5 of each row must
// decode as a PNG 400 pixels wide and more than 200 high; column 2 only labels failures.
TEST(DefaultTemplates, FreshDatabaseCarriesThemWithPreviewPictures) {
    test::TempProgramFolder folder;
    RowSet rows = RowSet::openTable(DbConnection(), QStringLiteral("rpt"));
    EXPECT_EQ(rows.recordCount(), DefaultReportTemplates().size());
    for (; !rows.eof(); rows.moveNext()) {
        SCOPED_TRACE(rows.text(2).toStdString());
        const QImage preview = QImage::fromData(rows.bytes(5), "PNG");
        EXPECT_EQ(preview.width(), 400);
        EXPECT_GT(preview.height(), 200);
    }
}

TEST(DefaultTemplates, FeeReceiptShowsTheReceiptJustIssued) {
    test::TempProgramFolder folder;
    seedSchool();
    // One receipt row with April tuition, May tuition and April transport paid, read by
    // receipt.rpt with no selection.
    DbConnection().exec(
        "INSERT INTO tmpRecipt (ReceiptNo, Amount, AmountWords, AprPaid, Maypaid, ApriltrPaid, "
        "vno, name, fname, class, location, Transport_Code) VALUES (1234, 2500, "
        "'Two Thousand Five Hundred Only', 1500, 500, 1000, 12, 'Ayesha Khan', 'Tariq Khan', "
        "'5', 'House 4, Model Town', 'R1')");
    const QStringList texts = printTexts(QStringLiteral("receipt.rpt"), QString());
    EXPECT_TRUE(texts.contains("Quillmere Model School"));
    EXPECT_TRUE(texts.contains("12 College Road, Model Town"));
    const QList<QPair<const char*, const char*>> expected = {
        {"Receipt No.", "1234"},
        {"Date", "15/04/2026"},
        {"Adm. No.", "12"},
        {"Student", "Ayesha Khan"},
        {"Father", "Tariq Khan"},
        {"Class", "5"},
        {"Route", "R1"},
        {"Tuition", "1,500.00"},
        {"Transport", "1,000.00"},
        {"Amount received", "2,500.00"},
        {"In words:", "Two Thousand Five Hundred Only"},
    };
    // Each label must be followed by exactly one text, its value. Money is printed with thousands
    // separators and two decimals, so 1500 prints as 1,500.00.
    for (const auto& [label, value] : expected)
        EXPECT_EQ(after(texts, label), QStringList{value}) << label;
    // May's tuition follows April's in the months' row, printed as the amount received.
    const int april = int(texts.indexOf("Tuition")) + 1;
    EXPECT_EQ(texts.mid(april, 2), (QStringList{"1,500.00", "500.00"}));
}

TEST(DefaultTemplates, DuesSlipsOnePerStudentByClass) {
    test::TempProgramFolder folder;
    seedSchool();
    DbConnection().exec(
        "INSERT INTO dues (vno, AdmDue, AnnualDue, RegDue, AprDue, MaytrDue, tot, TotWords) VALUES "
        "(12, 0, 1000, 0, 1500, 0, 2500, 'Two Thousand Five Hundred Only'), "
        "(15, 0, 0, 200, 0, 800, 1000, 'One Thousand Only')");
    const QStringList texts = printTexts(QStringLiteral("dues.rpt"), QString());
    EXPECT_EQ(texts.count("DUES SLIP"), 2);
    // Slips come out by class: vno 15 in class 4 before vno 12 in class 5, although vno 12 was
    // inserted first.
    EXPECT_EQ(after(texts, "Name"), (QStringList{"Bilal Ahmed", "Ayesha Khan"})); // class 4 first
    EXPECT_EQ(after(texts, "Adm. No."), (QStringList{"15", "12"}));
    EXPECT_EQ(after(texts, "Annual fee"), (QStringList{"0.00", "1,000.00"}));
    EXPECT_EQ(after(texts, "Registration fee"), (QStringList{"200.00", "0.00"}));
    EXPECT_EQ(after(texts, "Total due"), (QStringList{"1,000.00", "2,500.00"}));
    EXPECT_TRUE(texts.contains("Two Thousand Five Hundred Only"));
    // The second "Tuition" is on the second slip, vno 12's, whose AprDue is 1500.
    EXPECT_EQ(after(texts, "Tuition").value(1), "1,500.00"); // April, on Ayesha's slip
}

TEST(DefaultTemplates, CertificatePrintsTheChosenStudentAndTheHeading) {
    test::TempProgramFolder folder;
    seedSchool();
    const QString heading = QStringLiteral("For Securing 1st Position in Academic Session 2026");
    // Only vno 12 is selected, and the heading comes through the layout context, not from the
    // database.
    const QStringList texts =
        printTexts(QStringLiteral("cert.rpt"), QStringLiteral("{school.vno} = 12"), heading);
    for (const char* text : {"Quillmere Model School", "12 College Road, Model Town",
                             "Certificate of Education", "15/04/2026", "Principal"})
        EXPECT_TRUE(texts.contains(text)) << text;
    // The heading must be printed exactly once.
    EXPECT_EQ(texts.count(heading), 1);
    EXPECT_EQ(after(texts, "This is to certify that"), QStringList{"Ayesha Khan"});
    EXPECT_EQ(after(texts, "Son / Daughter of"), QStringList{"Tariq Khan"});
    EXPECT_EQ(after(texts, "Admission No."), QStringList{"12"});
    // The selection keeps the other seeded pupil off the certificate.
    EXPECT_FALSE(texts.contains("Bilal Ahmed"));
}

} // namespace
} // namespace qm
