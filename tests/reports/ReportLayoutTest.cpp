/*
 * Tests the reporting pipeline below the control. ReportTemplate::parse builds a template;
 * SelectReportRows and ReadReportRowsInBatches read database rows into typed ReportRows kept in
 * blocks; LayoutReport turns a template, rows and a LayoutContext into pages of Primitives;
 * ReportPainter draws a page or writes a PDF. Layout tests pass FormulaRow maps built in memory,
 * whose keys are lower case or mixed case while templates name fields in mixed case. Data tests
 * fill tables through DbConnection inside a temporary program folder. ReadAndLayOutReport is
 * checked against reading first and laying out after.
 */
#include "reports/ReportLayout.h"

#include "TempProgramFolder.h"
#include "TestFiles.h"
#include "db/Connection.h"
#include "db/Database.h"
#include "reports/ReportData.h"
#include "reports/ReportPainter.h"
#include "reports/TextFit.h"

#include <QBuffer>
#include <QFile>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <stdexcept>

namespace qm {
namespace {

// A parse error is reported as a non-fatal failure and an empty template is returned, so the test
// goes on and shows its other mismatches too.
ReportTemplate templateFrom(const char* json) {
    QString error;
    auto t = ReportTemplate::parse(json, &error);
    if (!t)
        ADD_FAILURE() << error.toStdString();
    return t ? *t : ReportTemplate{};
}

// One student row for kGrouped: the class is the group key, and the fee feeds the detail, the
// group sum and the report sum.
FormulaRow student(const char* cls, const char* name, double fee) {
    return {{"school.class", QString::fromUtf8(cls)},
            {"school.name", QString::fromUtf8(name)},
            {"school.admission_fee", fee}};
}

// A page with room for six 5 mm bands between its header and footer.
const char* kGrouped = R"({
  "page": {"size": {"width": 100, "height": 60},
           "margins": {"left": 10, "top": 10, "right": 10, "bottom": 10}},
  "data": {"table": "school"},
  "bands": {
    "reportHeader": {"height": 5, "items": [{"type": "text", "text": "Fees"}]},
    "pageHeader": {"height": 5, "items": [{"type": "text", "text": "Name"}]},
    "groups": [{"key": "school.class",
      "header": {"height": 5, "items": [{"type": "field", "field": "school.class"}]},
      "footer": {"height": 5, "items": [
        {"type": "count", "over": "group"},
        {"type": "sum", "field": "school.admission_fee", "over": "group", "format": "#,##0.00", "x": 40}]}}],
    "detail": {"height": 5, "items": [
      {"type": "field", "field": "school.name"},
      {"type": "field", "field": "school.admission_fee", "format": "#,##0.00", "x": 40}]},
    "pageFooter": {"height": 5, "items": [
      {"type": "special", "special": "pageNumber"},
      {"type": "text", "text": "of", "x": 10},
      {"type": "special", "special": "pageCount", "x": 20}]},
    "reportFooter": {"height": 5, "items": [
      {"type": "text", "text": "Total"},
      {"type": "sum", "field": "school.admission_fee", "format": "#,##0.00", "x": 40}]}
  }
})";

// Page one holds the report header and five more 5 mm bands: A's header, Ann, Bob, A's footer
// (count 2, sum 3,000.50) and B's header. Cy, B's footer and the report footer follow on page two,
// and each page repeats the page header and "n of 2".
TEST(ReportLayout, GroupsTotalsAndPagesFollowTheRows) {
    const ReportDocument doc = LayoutReport(
        templateFrom(kGrouped),
        {student("A", "Ann", 1000.5), student("A", "Bob", 2000), student("B", "Cy", 1234567.25)},
        {});
    ASSERT_EQ(doc.pages.size(), 2);
    EXPECT_EQ(doc.pageSize, QSizeF(100, 60));
    EXPECT_EQ(doc.pages[0].texts(),
              (QStringList{"Fees", "Name", "A", "Ann", "1,000.50", "Bob", "2,000.00", "2",
                           "3,000.50", "B", "1", "of", "2"}));
    EXPECT_EQ(doc.pages[1].texts(), (QStringList{"Name", "Cy", "1,234,567.25", "1", "1,234,567.25",
                                                 "Total", "1,237,567.75", "2", "of", "2"}));
    // The page footer stands at the foot of the page, whatever the page holds.
    EXPECT_EQ(doc.pages[1].items.last().rect.topLeft(), QPointF(30, 45));
}

// A detail row whose name needs three lines: the row grows by what the name
// needs, what stands below the name moves down with it, the line beside it
// stretches, what stands beside it stays, and the next row follows the grown one.
TEST(ReportLayout, ARowGrowsToTheHeightItsTextNeeds) {
    const ReportTemplate report = templateFrom(R"({
      "page": {"size": {"width": 100, "height": 200},
               "margins": {"left": 10, "top": 10, "right": 10, "bottom": 10}},
      "data": {"table": "school"},
      "bands": {"detail": {"height": 10, "items": [
        {"type": "field", "field": "school.name", "x": 0, "y": 0.5, "width": 30, "height": 4.5,
         "font": {"size": 9}},
        {"type": "field", "field": "school.fname", "x": 40, "y": 0.5, "width": 30, "height": 4.5,
         "font": {"size": 9}},
        {"type": "text", "text": "Fee", "x": 0, "y": 5.5, "width": 30, "height": 4},
        {"type": "line", "x": 35, "y": 0, "width": 0, "height": 10},
        {"type": "line", "x": 0, "y": 10, "width": 80, "height": 0}]}}
    })");
    // Each row gives five items in design order, so items[r * 5 + i] below is item i of row r.
    const auto row = [](const char* name) {
        return FormulaRow{{"school.name", QString::fromUtf8(name)}, {"school.fname", "F"}};
    };
    const ReportDocument doc =
        LayoutReport(report, {row("Ann"), row("Ann\nBrown\nCarter"), row("Cy")}, {});
    ASSERT_EQ(doc.pages.size(), 1);
    const QList<Primitive> items = doc.pages[0].items.list();
    ASSERT_EQ(items.size(), 15);
    const auto at = [&](int rowIndex, int item) { return items[rowIndex * 5 + item].rect; };
    // The first row keeps its design.
    EXPECT_DOUBLE_EQ(at(0, 0).height(), 4.5);
    // Row 0 starts at the top margin 10, so "Fee" at 5.5 stands at 15.5, as designed.
    EXPECT_DOUBLE_EQ(at(0, 2).top(), 15.5);
    // The second grows by what its name needs beyond its box.
    const double grown = at(1, 0).height() - 4.5;
    EXPECT_GT(grown, 5); // two more lines of 9 points
    EXPECT_DOUBLE_EQ(at(1, 0).top(), 20.5);
    // The father's name stands beside the grown name, so it keeps its top and its 4.5 height.
    EXPECT_DOUBLE_EQ(at(1, 1).top(), 20.5);
    EXPECT_DOUBLE_EQ(at(1, 1).height(), 4.5);
    EXPECT_NEAR(at(1, 2).top(), 25.5 + grown, 1e-4);
    // The vertical line keeps its top at the row's top, 20, and stretches so that its bottom moves
    // down by the growth.
    EXPECT_NEAR(at(1, 3).top(), 20, 1e-4);
    EXPECT_NEAR(at(1, 3).bottom(), 30 + grown, 1e-4);
    EXPECT_NEAR(at(1, 4).top(), 30 + grown, 1e-4);
    // Row 2 starts at 30 + grown rather than at its designed 30.
    EXPECT_NEAR(at(2, 0).top(), 30.5 + grown, 1e-4);
    // The grown name keeps its 9 points: growing replaces shrinking for a row whose text can
    // break.
    EXPECT_EQ(items[5].font.size, 9);
}

// A row's words keep the row's size: a line too wide for its box prints a
// little smaller, or else breaks at the box's edge at its own size; only a
// text that cannot break (one long word, a figure) prints smaller, never
// below 6 points.  Every line keeps a gap from the box's far edge.
TEST(ReportLayout, ALongLineKeepsTheRowsSizeWhereItsWordsCanBreak) {
    const QString words = QStringLiteral("Siddiqui Siddiqui Siddiqui");
    FontSpec font;
    font.size = 9;
    // 10000 dots a metre is ten a millimetre, so advances measured here are divided by 10 to get
    // millimetres.
    QImage paper(1, 1, QImage::Format_RGB32); // measured as on paper, ten dots a millimetre
    paper.setDotsPerMeterX(10000);
    paper.setDotsPerMeterY(10000);
    // wide is the three words' width in millimetres at 9 points. Box widths below are set as
    // multiples of it.
    const double wide = QFontMetricsF(ReportFont(font, 9), &paper).horizontalAdvance(words) / 10;
    struct Case {
        const char* why;
        QString text;
        double width; // of the box, millimetres
        bool wrap;
        double smallest, largest; // the size it prints at
    };
    // The gap from the far edge is min(1, width/10) mm. wide + 1.5 leaves room, so the size stays
    // 9. wide × 0.98 + 1 is 2% short, so the line shrinks but stays above 8.1. wide × 0.75 would
    // need more shrinking, so the words break at 9 instead. A single long word or a figure cannot
    // break, so it shrinks, down to 6 at the least.
    const Case cases[] = {
        {"fits with its gap", words, wide + 1.5, false, 9, 9},
        {"slightly too wide", words, wide * 0.98 + 1, false, 9 * 0.9, 8.99},
        {"far too wide: breaks", words, wide * 0.75, true, 9, 9},
        {"one word: smaller", QString(words).remove(u' '), wide * 0.75, false, 6, 8.99},
        {"a figure: smaller", QStringLiteral("-6,362,500"), 14, false, 6, 8.99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const ReportTemplate report =
            templateFrom(QStringLiteral(R"({"page": {"size": {"width": 200, "height": 200}},
              "data": {"table": "school"},
              "bands": {"detail": {"height": 5, "items": [
                {"type": "field", "field": "school.name", "width": %1, "height": 4.5,
                 "font": {"size": 9}, "align": "right"}]}}})")
                             .arg(c.width)
                             .toUtf8()
                             .constData());
        const ReportDocument doc = LayoutReport(report, {FormulaRow{{"school.name", c.text}}}, {});
        const Primitive& name = doc.pages[0].items[0];
        EXPECT_EQ(name.wrap, c.wrap);
        EXPECT_GE(name.font.size, c.smallest);
        EXPECT_LE(name.font.size, c.largest);
        // Only a wrapped line makes the box taller than its designed 4.5.
        EXPECT_EQ(name.rect.height() > 4.5, c.wrap);
        if (!c.wrap) {
            const double inked = QFontMetricsF(ReportFont(name.font, name.font.size), &paper)
                                     .horizontalAdvance(name.text) /
                                 10;
            // An unwrapped line's ink must end at least the gap short of the box's width, the same
            // min(1, width/10) used above.
            EXPECT_LE(inked, c.width - std::min(1.0, c.width / 10) + 1e-6) << "the gap";
        }
    }
}

// A card keeps its size: a text too long for its box shrinks as a row's text
// does, then breaks at the box's edge at its own size, or smaller, never below
// 6 points, where its lines fit the box.
TEST(ReportLayout, ACardsTextWrapsWithinItsBox) {
    QImage device(1, 1, QImage::Format_RGB32);
    device.setDotsPerMeterX(10000);
    device.setDotsPerMeterY(10000);
    // A line's height in millimetres at the given Arial size, measured at ten dots a millimetre as
    // the layout measures.
    const auto lineHeight = [&](double points) {
        QFont font(QStringLiteral("Arial"));
        font.setPointSizeF(points);
        return QFontMetricsF(font, &device).lineSpacing() / 10;
    };
    const QString word = QStringLiteral("Siddiqui ");
    struct Case {
        int words;
        double lines; // the box's height in lines of 8 points
        bool wrap;
        double size; // 0: smaller than 8, not below 6
    };
    // One word fits at 8. Four words are a little too wide, so they shrink on one line. Six words
    // in 2.2 lines' height break onto two lines at 8. Six words in 1.65 lines fit in two lines
    // only at 6 points.
    const QList<Case> cases = {
        {1, 1, false, 8},
        {4, 1, false, 0},   // a little too wide: a little smaller on one line
        {6, 2.2, true, 8},  // two lines of its own size
        {6, 1.65, true, 6}, // two lines only at the smallest size
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words);
        const double height = lineHeight(8) * c.lines;
        const ReportTemplate card = templateFrom(QStringLiteral(R"({
              "page": {"size": {"width": 100, "height": 100}},
              "data": {"table": "school"},
              "across": {"columns": 2, "rows": 1, "width": 45},
              "bands": {"detail": {"height": 30, "items": [
                {"type": "field", "field": "school.name", "width": 40, "height": %1,
                 "font": {"size": 8}}]}}
            })")
                                                     .arg(height)
                                                     .toUtf8()
                                                     .constData());
        const ReportDocument doc =
            LayoutReport(card, {FormulaRow{{"school.name", word.repeated(c.words).trimmed()}}}, {});
        const Primitive& name = doc.pages[0].items[0];
        EXPECT_EQ(name.wrap, c.wrap);
        // Unlike a detail row, a card never grows: the text's box keeps the designed height in
        // every case.
        EXPECT_NEAR(name.rect.height(), height, 1e-4); // the card's box keeps its size
        if (c.size > 0) {
            EXPECT_DOUBLE_EQ(name.font.size, c.size);
        } else {
            EXPECT_LT(name.font.size, 8);
            EXPECT_GE(name.font.size, 6);
        }
        QFont printed(QStringLiteral("Arial"));
        printed.setPointSizeF(name.font.size);
        const QRectF needed = QFontMetricsF(printed, &device)
                                  .boundingRect(QRectF(0, 0, 400, 1e6),
                                                name.wrap ? int(Qt::TextWordWrap) : 0, name.text);
        EXPECT_LE(needed.height() / 10, height + 0.5);
    }
}

TEST(ReportLayout, NoRowsStillGiveOnePageWithHeaderAndFooter) {
    // With no rows, the group bands are absent; the report header, page header, report footer (sum
    // 0.00) and "1 of 1" still print.
    const ReportDocument doc = LayoutReport(templateFrom(kGrouped), QList<FormulaRow>{}, {});
    ASSERT_EQ(doc.pages.size(), 1);
    EXPECT_EQ(doc.pages[0].texts(), (QStringList{"Fees", "Name", "Total", "0.00", "1", "of", "1"}));
}

TEST(ReportLayout, RecordsAcrossFillRowsThenPages) {
    // Cards are 40 wide with a 5 mm gap, two across and two down, each 20 high. So slot (c, r)
    // starts at x = 10 + 45c and y = 10 + 20r.
    const ReportTemplate t = templateFrom(R"({
      "page": {"size": {"width": 100, "height": 100},
               "margins": {"left": 10, "top": 10, "right": 10, "bottom": 10}},
      "data": {"table": "school"},
      "across": {"columns": 2, "rows": 2, "width": 40, "gap": 5},
      "bands": {"detail": {"height": 20, "items": [
        {"type": "field", "field": "school.name", "x": 1, "y": 2},
        {"type": "picture", "field": "school.picture", "x": 20, "y": 0, "width": 15, "height": 15}]}}
    })");
    QList<FormulaRow> rows;
    for (const char* name : {"P", "Q", "R", "S", "T"})
        rows << FormulaRow{{"school.name", QString::fromUtf8(name)}};
    // Only Q has a picture, so only its card draws an image; the other rows print no picture item.
    rows[1].insert("school.picture", QByteArray("photo"));
    const ReportDocument doc = LayoutReport(t, rows, {});
    ASSERT_EQ(doc.pages.size(), 2);
    // Each name sits at its slot plus the item's (1, 2): x 11 or 56, y 12 or 32.
    const QList<QPointF> expected = {{11, 12}, {56, 12}, {11, 32}, {56, 32}};
    QList<QPointF> at;
    for (const Primitive& p : doc.pages[0].items) {
        if (p.kind == Primitive::Kind::Text)
            at << p.rect.topLeft();
    }
    EXPECT_EQ(at, expected);
    EXPECT_EQ(doc.pages[0].items.size(), 5); // one picture: the others have none
    EXPECT_EQ(doc.pages[0].items[2].kind, Primitive::Kind::Image);
    // Q's picture is the third item, after P's and Q's names: x is 10 + 45 + 20 = 75, and y is the
    // top margin, since its own y is 0.
    EXPECT_EQ(doc.pages[0].items[2].rect, QRectF(75, 10, 15, 15));
    EXPECT_EQ(doc.pages[1].texts(), QStringList{"T"});
    // The fifth row starts page two in the first slot again.
    EXPECT_EQ(doc.pages[1].items[0].rect.topLeft(), QPointF(11, 12));
}

TEST(ReportLayout, FieldsAndSpecialFieldsAsFormatted) {
    const ReportTemplate t = templateFrom(R"({
      "data": {"table": "school"},
      "bands": {"detail": {"height": 10, "items": [
        {"type": "special", "special": "heading", "y": 0},
        {"type": "special", "special": "printDate", "format": "d MMMM yyyy", "y": 1},
        {"type": "special", "special": "schoolName", "y": 2},
        {"type": "special", "special": "schoolAddress", "y": 3},
        {"type": "field", "field": "school.birth_date", "y": 4},
        {"type": "field", "field": "school.birth_date", "format": "yyyy-MM-dd", "y": 5},
        {"type": "field", "field": "school.vno", "y": 6},
        {"type": "field", "field": "school.fname", "y": 7},
        {"type": "field", "field": "basic.RegNumber", "y": 8},
        {"type": "picture", "field": "basic.Logo", "width": 5, "height": 5}]}}
    })");
    LayoutContext context;
    context.heading = QStringLiteral("Result for Nine");
    context.printDate = QDate(2024, 3, 5);
    // basic holds the school's own values, keyed lower case; the special fields and the basic.*
    // field and picture read from it.
    context.basic = {{"basic.schoolname", "Hill School"},
                     {"basic.schooladdress", "1 Road"},
                     {"basic.regnumber", "R-9"},
                     {"basic.logo", QByteArray("logo")}};
    const FormulaRow row = {{"school.birth_date", QDate(2010, 1, 9)}, {"school.vno", qint64(12)}};
    const ReportDocument doc = LayoutReport(t, {row}, context);
    // A date field with no format prints as dd/MM/yyyy. A field the row lacks (school.fname)
    // prints an empty text, not an error.
    EXPECT_EQ(doc.texts(), (QStringList{"Result for Nine", "5 March 2024", "Hill School", "1 Road",
                                        "09/01/2010", "2010-01-09", "12", "", "R-9"}));
    EXPECT_EQ(doc.pages[0].items.last().image, QByteArray("logo"));
}

// A zero amount is left out of the row, so that column reads as missing rather than 0.
FormulaRow entry(qint64 account, double in, double out) {
    FormulaRow row{{"ledger.accountid", account}};
    if (in != 0)
        row.insert("ledger.depositamount", in);
    if (out != 0)
        row.insert("ledger.withdrawalamount", out);
    return row;
}

// A ledger: one group per account, a balance per row that starts again at
// the opening balance with each account, the account's closing balance and
// the difference of the two sums in its footer, and the report's in its.
const char* kLedger = R"({
  "data": {"table": "Ledger", "sort": [{"field": "Ledger.TransactionNumber"}]},
  "parameters": {"opening": "money"},
  "bands": {
    "groups": [{"key": "Ledger.AccountID",
      "header": {"height": 5, "items": [
        {"type": "field", "field": "Ledger.AccountID"},
        {"type": "running", "field": "Ledger.DepositAmount", "minus": "Ledger.WithdrawalAmount",
         "start": "opening", "reset": "group", "format": "#,##0.00", "x": 50}]},
      "footer": {"height": 5, "items": [
        {"type": "sum", "field": "Ledger.DepositAmount", "minus": "Ledger.WithdrawalAmount",
         "over": "group", "format": "#,##0.00"},
        {"type": "running", "field": "Ledger.DepositAmount", "minus": "Ledger.WithdrawalAmount",
         "start": "opening", "reset": "group", "format": "#,##0.00", "x": 50}]}}],
    "detail": {"height": 5, "items": [
      {"type": "running", "field": "Ledger.DepositAmount", "minus": "Ledger.WithdrawalAmount",
       "start": "opening", "reset": "group", "format": "#,##0.00", "x": 50},
      {"type": "running", "field": "Ledger.DepositAmount", "format": "0.0000", "x": 100}]},
    "reportFooter": {"height": 5, "items": [
      {"type": "sum", "field": "Ledger.DepositAmount", "minus": "Ledger.WithdrawalAmount",
       "format": "#,##0.00"}]}
  }
})";

TEST(ReportLayout, RunningTotalsAndFooterDifferencesAreExact) {
    const QList<FormulaRow> rows = {entry(1, 100.1, 0), entry(1, 0, 0.3), entry(1, 0.2, 0),
                                    entry(2, 0, 1000000.05), entry(2, 0.1, 0)};
    const struct {
        std::optional<Money> opening;
        QStringList texts;
    } cases[] = {
        {Money::fromMinorUnits(500000), // 50.00
         {"1", "50.00", "150.10", "100.1000", "149.80", "100.1000", "150.00", "100.3000", "100.00",
          "150.00", "2", "50.00", "-999,950.05", "100.3000", "-999,949.95", "100.4000",
          "-999,999.95", "-999,949.95", "-999,899.95"}},
        {std::nullopt, // not handed: from nothing
         {"1", "0.00", "100.10", "100.1000", "99.80", "100.1000", "100.00", "100.3000", "100.00",
          "100.00", "2", "0.00", "-1,000,000.05", "100.3000", "-999,999.95", "100.4000",
          "-999,999.95", "-999,999.95", "-999,899.95"}},
    };
    for (const auto& c : cases) {
        LayoutContext context;
        if (c.opening)
            context.values.insert("opening", *c.opening);
        EXPECT_EQ(LayoutReport(templateFrom(kLedger), rows, context).texts(), c.texts);
    }
}

TEST(ReportLayout, HandedValuesAndSideTablesPrintAsFormatted) {
    const ReportTemplate t = templateFrom(R"({
      "data": {"table": "school", "side": ["tmpresult"]},
      "parameters": {"from": "date", "to": "date", "title": "text", "opening": "money"},
      "bands": {"reportHeader": {"height": 10, "items": [
        {"type": "parameter", "parameter": "from", "format": "d MMM yyyy", "y": 0},
        {"type": "parameter", "parameter": "to", "y": 1},
        {"type": "parameter", "parameter": "title", "y": 2},
        {"type": "parameter", "parameter": "opening", "format": "#,##0.00", "y": 3},
        {"type": "field", "field": "tmpresult.ExamName", "y": 4},
        {"type": "field", "field": "tmpresult.To", "format": "dd-MM-yyyy", "y": 5}]}}
    })");
    LayoutContext context;
    // The carriage return in the title prints as a line break, as in
    // EveryKindOfLineBreakBreaksTheLine.
    context.values = {{"from", QDate(2024, 4, 1)}, {"title", QStringLiteral("Fees\rPaid")}};
    // Side-table values come from context.side, keyed lower case, and take the item's format like
    // any field.
    context.side = {{"tmpresult.examname", "Mid Term"}, {"tmpresult.to", QDate(2024, 5, 9)}};
    EXPECT_EQ(LayoutReport(t, QList<FormulaRow>{}, context).texts(),
              (QStringList{"1 Apr 2024", "", "Fees\nPaid", "", "Mid Term", "09-05-2024"}));
}

TEST(ReportLayout, EveryKindOfLineBreakBreaksTheLine) {
    const ReportTemplate t = templateFrom(R"({
      "data": {"table": "school"},
      "bands": {"detail": {"height": 20, "items": [
        {"type": "field", "field": "school.location", "width": 60, "height": 20}]}}
    })");
    QList<FormulaRow> rows;
    for (const char* text : {"12 Mall Road\rLahore", "12 Mall Road\r\nLahore",
                             "12 Mall Road\nLahore", "12 Mall Road\r\rLahore"})
        rows << FormulaRow{{"school.location", QString::fromUtf8(text)}};
    const ReportDocument doc = LayoutReport(t, rows, {});
    // A lone \r, \r\n and \n each become one \n, while \r\r stays two breaks, so an empty line
    // stands between.
    EXPECT_EQ(doc.texts(), (QStringList{"12 Mall Road\nLahore", "12 Mall Road\nLahore",
                                        "12 Mall Road\nLahore", "12 Mall Road\n\nLahore"}));

    // Drawn, the second line stands below the first.
    QImage image(400, 400, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        ReportPainter::paintPage(painter, doc.pages[0], 4.0);
    }
    QList<int> inked;
    for (int y = 40; y < 80; ++y) { // the first row's box
        bool dark = false;
        for (int x = 0; x < image.width() && !dark; ++x)
            dark = qGray(image.pixel(x, y)) < 128;
        // A dark pixel row that does not continue the last run starts a new run; otherwise the
        // run's end moves down. Two runs mean two separate lines of ink.
        if (dark && (inked.isEmpty() || inked.last() != y - 1))
            inked << y; // where a run of inked pixel rows begins
        else if (dark)
            inked.last() = y;
    }
    EXPECT_GE(inked.size(), 2) << "one line drawn where two were expected";
}

// Each case is {decimals, thousands separator, optional places}. −1 decimals prints as stored.
// Halves round away from zero: 0.125 gives 0.13 and 2.5 gives 3. −0.004 prints 0.00 with no minus.
// 0.1 + 0.2 prints exactly 0.300000, and a null prints empty.
TEST(ReportLayout, NumbersFormatExactly) {
    const struct {
        QVariant value;
        int decimals;
        bool thousands;
        const char* text;
        int optional = 0;
    } cases[] = {
        {12.5, -1, false, "12.5"},
        {qint64(1234567), -1, true, "1,234,567"},
        {qint64(1234567), 2, false, "1234567.00"},
        {0.125, 2, false, "0.13"},
        {-0.125, 2, false, "-0.13"},
        {-0.004, 2, false, "0.00"},
        {999.995, 2, true, "1,000.00"},
        {2.5, 0, false, "3"},
        {0.1 + 0.2, 6, false, "0.300000"},
        {QVariant(), 2, false, ""},
        // "#" places: shown only when not 0, so an amount prints as stored.
        {2500.5, 0, true, "2,500.5", 4},
        {1200.25, 0, true, "1,200.25", 4},
        {0.5, 0, true, "0.5", 4},
        {qint64(1500), 0, true, "1,500", 4},
        {12.1234, 0, false, "12.1234", 4},
        {-300.75, 0, true, "-300.75", 4},
        {12.5, 2, true, "12.50", 2},
        {12.125, 2, true, "12.125", 2},
        {1234.0001, 2, true, "1,234.0001", 2},
        {qint64(40), 2, false, "40.00", 2},
        {12.1234, 2, false, "12.123", 1},
        {12.10, 0, false, "12.1", 1},
        {qint64(0), -1, true, "0"},
        {qint64(100000), 0, true, "100,000"},
        {qint64(-922337203685476), 0, true, "-922,337,203,685,476"},
        {qint64(922337203685477), -1, true, "922337203685477"}, // beyond amounts: plainly
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatNumber(c.value, {c.decimals, c.thousands, c.optional}),
                  QLatin1String(c.text))
            << c.value.toString().toStdString();
}

// A whole-number field prints as a number written the same way would, up to
// the edge of what an amount holds and plainly beyond it.
TEST(ReportLayout, WholeNumberFieldsAsFormatted) {
    const ReportTemplate t = templateFrom(R"({
      "data": {"table": "school"},
      "bands": {"detail": {"height": 5, "items": [
        {"type": "field", "field": "school.vno", "format": "#,##0", "width": 80}]}}
    })");
    const struct {
        qint64 number;
        const char* text;
    } cases[] = {
        {0, "0"},
        {-1234, "-1,234"},
        {922337203685476, "922,337,203,685,476"},
        {922337203685477, "922337203685477"},
        {-922337203685476, "-922,337,203,685,476"},
        {-922337203685477, "-922337203685477"},
    };
    for (const auto& c : cases) {
        // One row with the single printed column, holding each case's whole number.
        const QList<FormulaRow> rows = {{{"school.vno", c.number}}};
        EXPECT_EQ(LayoutReport(t, rows, {}).texts(), QStringList{c.text}) << c.number;
    }
}

TEST(ReportData, RowsHoldTypedValuesByPosition) {
    // Each column has a type, and values are read by row and column position in that order.
    ReportRows rows({{"school.name", ColumnType::Text},
                     {"school.admission_fee", ColumnType::Number},
                     {"school.vno", ColumnType::Whole},
                     {"school.birth_date", ColumnType::Date}});
    rows.append({QStringLiteral("Ann"), 1000.1, qint64(7), QDate(2010, 1, 9)});
    rows.append({QVariant(), 0.2, qint64(7), QVariant()});
    rows.append({QStringLiteral("Ann"), 1e300, QVariant(), QDate(2010, 1, 9)});
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows.text(0, 0), u"Ann");
    EXPECT_EQ(rows.text(1, 0), u"");
    EXPECT_TRUE(rows.isNull(1, 0));
    // A Number reads back as an exact amount of ten-thousandths, 1000.1 giving 10001000; a Whole 7
    // gives 70000.
    EXPECT_EQ(rows.money(0, 1), Money::fromMinorUnits(10001000)); // exactly 1000.1
    EXPECT_EQ(rows.money(0, 2), Money::fromMinorUnits(70000));
    EXPECT_EQ(rows.money(2, 1), std::nullopt); // too large for an amount: kept as it came
    EXPECT_EQ(rows.value(2, 1), QVariant(1e300));
    EXPECT_EQ(rows.value(0, 3), QVariant(QDate(2010, 1, 9)));
    // same(a, b, col) compares one column of two rows: rows 0 and 2 share name and date, rows 0
    // and 1 share vno 7, and a null vno differs from 7.
    EXPECT_TRUE(rows.same(0, 2, 0));
    EXPECT_TRUE(rows.same(0, 2, 3));
    EXPECT_FALSE(rows.same(0, 1, 0));
    EXPECT_TRUE(rows.same(0, 1, 2));
    EXPECT_FALSE(rows.same(1, 2, 2));
}

TEST(ReportLayout, PagesAreMadeWhenAskedAndAgreeWithTheirList) {
    QList<FormulaRow> rows;
    // Ten rows of class A then ten of B lay out on five pages under kGrouped.
    for (int i = 0; i < 20; ++i)
        rows << student(i < 10 ? "A" : "B", "N", 1);
    const ReportDocument doc = LayoutReport(templateFrom(kGrouped), rows, {});
    ASSERT_EQ(doc.pages.size(), 5);
    for (const ReportPage& page : doc.pages) {
        QStringList walked;
        // forEach and range iteration must visit the same items in the same order.
        page.items.forEach([&](const Primitive& p) { walked << p.text; });
        QStringList listed;
        for (const Primitive& p : page.items)
            listed << p.text;
        EXPECT_EQ(walked, listed);
        // The page count is the last text on each page, and every page shows the final count, 5.
        EXPECT_EQ(page.texts().last(), "5"); // the page count, known on every page
    }
}

TEST(ReportData, SelectsJoinsAndSortsFromTheDatabase) {
    test::TempProgramFolder folder;
    Connection& db = DbConnection();
    db.exec("DELETE FROM transactions");
    db.exec("DELETE FROM Accounts");
    // Transaction 4's account 999 is absent from Accounts, yet the row is still read: the join
    // keeps it with a null name.
    db.exec(
        "INSERT INTO Accounts (AccountNumber, AccountName, AccountTypeID) VALUES (501, 'Fees', 3), "
        "(502, 'Rent', 4)");
    db.exec("INSERT INTO transactions (TransactionNumber, TransactionDate, AccountID, "
            "DepositAmount) VALUES "
            "(1, '2024-03-02', 501, 10), (2, '2024-03-01', 502, 20), (3, '2024-02-01', 501, 30), "
            "(4, '2024-03-03', 999, 40)");
    const ReportTemplate t = templateFrom(R"({
      "data": {"table": "transactions",
               "joins": [{"table": "Accounts", "on": [["transactions.AccountID", "Accounts.AccountNumber"]]}],
               "sort": [{"field": "transactions.TransactionDate", "descending": true}]},
      "bands": {"detail": {"height": 5, "items": [
        {"type": "field", "field": "transactions.TransactionNumber"},
        {"type": "field", "field": "transactions.TransactionDate"},
        {"type": "field", "field": "Accounts.AccountName"}]}}
    })");
    // Sorted by date descending, 4 (3 Mar), 1 (2 Mar), 2 (1 Mar), 3 (1 Feb). Type 3 is account
    // 501, giving 1 and 3. Adding March leaves 1. "Month (CurrentDate)" uses the 20 March date
    // passed in, so the March rows remain. Field names in a formula match in any case.
    const struct {
        const char* formula;
        QList<qint64> numbers;
    } cases[] = {
        {"", {4, 1, 2, 3}},
        {"{Accounts.AccounttypeID} = 3", {1, 3}},
        {"{Accounts.AccounttypeID} = 3 and {transactions.transactiondate} in Date (2024,03,01) To "
         "Date (2024,03,31)",
         {1}},
        {"Month ({Transactions.TransactionDate}) = Month (CurrentDate)", {4, 1, 2}},
    };
    for (const auto& c : cases) {
        const auto formula = SelectionFormula::parse(QString::fromUtf8(c.formula), nullptr);
        QString error;
        const auto rows = SelectReportRows(db, t, *formula, QDate(2024, 3, 20), &error);
        ASSERT_TRUE(rows) << error.toStdString();
        QList<qint64> numbers;
        for (qsizetype r = 0; r < rows->size(); ++r)
            numbers << rows->value(r, 0).toLongLong();
        EXPECT_EQ(numbers, c.numbers) << c.formula;
    }
    const auto rows = SelectReportRows(db, t, *SelectionFormula::parse("", nullptr), {}, nullptr);
    // Only the columns the template prints, by position.
    ASSERT_EQ(rows->columns().size(), 3);
    EXPECT_EQ(rows->columnOf("transactions.transactiondate"), 1);
    // Row 1 in sort order is transaction 1, of 2 March, on account 501, Fees.
    EXPECT_EQ(rows->value(1, 1), QVariant(QDate(2024, 3, 2)));
    EXPECT_EQ(rows->value(1, 2), QVariant(QStringLiteral("Fees")));
    EXPECT_EQ(rows->value(0, 2), QVariant()); // account 999 is not in Accounts

    QString error;
    EXPECT_FALSE(
        SelectReportRows(db, t, *SelectionFormula::parse("{school.vno} = 1", nullptr), {}, &error));
    // A formula naming a table the template does not read fails with a message that names the
    // field.
    EXPECT_TRUE(error.contains("does not read the field {school.vno}"));
}

// Keys sort as their columns compare (text without regard to case), rows the
// keys do not decide in the order they were added.
TEST(ReportData, SortsByItsKeysThenInTheOrderAdded) {
    test::TempProgramFolder folder;
    Connection& db = DbConnection();
    db.exec("INSERT INTO transactions (TransactionNumber, TransactionDate, Description) VALUES "
            "(1, '2024-03-01', 'beta'), (2, '2024-03-01', 'Alpha'), (3, '2024-03-01', 'alpha'), "
            "(4, '2024-02-01', 'Beta'), (5, '2024-03-01', 'ALPHA')");
    const ReportTemplate t = templateFrom(R"({
      "data": {"table": "transactions",
               "sort": [{"field": "transactions.TransactionDate"},
                        {"field": "transactions.Description"}]},
      "bands": {"detail": {"height": 5, "items": [
        {"type": "field", "field": "transactions.TransactionNumber"}]}}
    })");
    const auto rows = SelectReportRows(db, t, *SelectionFormula::parse("", nullptr), {}, nullptr);
    ASSERT_TRUE(rows);
    QList<qint64> numbers;
    for (qsizetype r = 0; r < rows->size(); ++r)
        numbers << rows->value(r, 0).toLongLong();
    // February's row 4 comes first. In March the three spellings of alpha compare equal, so they
    // stay in insertion order 2, 3, 5, and beta's row 1 comes last.
    EXPECT_EQ(numbers, (QList<qint64>{4, 2, 3, 5, 1}));
}

// Rows are kept in blocks: values, nulls, texts and values kept as they
// came read back alike on both sides of a block's edge, however the rows
// were put together.
TEST(ReportData, RowsKeepTheirValuesAcrossBlocks) {
    // kBlockRows + 9 rows cross one block edge. Names are null when r % 10 == 3 and accented when
    // r % 7 == 0, one fee is too large for an amount, and each date covers three rows.
    const QList<ReportRows::Column> columns = {
        {"t.name", ColumnType::Text}, {"t.fee", ColumnType::Number}, {"t.day", ColumnType::Date}};
    const qsizetype count = ReportRows::kBlockRows + 9;
    const auto valuesOf = [](qsizetype r) -> QVariantList {
        const QVariant name = r % 10 == 3  ? QVariant()
                              : r % 7 == 0 ? QVariant(QStringLiteral("Élan %1").arg(r))
                                           : QVariant(QStringLiteral("n%1").arg(r));
        const QVariant fee = r == ReportRows::kBlockRows + 2 ? QVariant(1e300) : QVariant(r * 0.25);
        return {name, fee, QDate(2024, 1, 1).addDays(r / 3)};
    };
    const auto rowsFrom = [&](qsizetype from, qsizetype to) {
        ReportRows rows(columns);
        for (qsizetype r = from; r < to; ++r)
            rows.append(valuesOf(r));
        return rows;
    };
    const struct {
        const char* how;
        // Each split starts a batch built as its own ReportRows and appended whole, so appends
        // meet the block edge at different points.
        QList<qsizetype> splits; // where a batch of rows appended whole begins
    } cases[] = {
        {"row by row", {}},
        {"a whole block, then the rest", {ReportRows::kBlockRows}},
        {"a few rows, then the rest", {5}},
        {"a few rows, then two batches", {5, ReportRows::kBlockRows + 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        QList<qsizetype> edges = c.splits;
        edges.prepend(0);
        edges << count;
        ReportRows rows(columns);
        for (qsizetype i = 0; i + 1 < edges.size(); ++i)
            rows.append(rowsFrom(edges[i], edges[i + 1]));
        ASSERT_EQ(rows.size(), count);
        for (qsizetype r = 0; r < count; ++r) {
            const QVariantList expected = valuesOf(r);
            for (int col = 0; col < 3; ++col)
                ASSERT_EQ(rows.value(r, col), expected[col]) << r << " " << col;
        }
        const qsizetype edge = ReportRows::kBlockRows;
        // The texts show kBlockRows is 4096: row 4095 is accented (4095 is a multiple of 7) and
        // row 4096 is plain.
        EXPECT_EQ(rows.text(edge - 1, 0), u"Élan 4095");
        EXPECT_EQ(rows.text(edge, 0), u"n4096");
        // edge + 7 is 4103, which ends in 3, so its name is null.
        EXPECT_TRUE(rows.isNull(edge + 7, 0));
        // edge + 1 is 4097; at 0.25 a row its fee is 1024.25, or 10242500 ten-thousandths.
        EXPECT_EQ(rows.money(edge + 1, 1), Money::fromMinorUnits(10242500)); // 1024.25
        EXPECT_EQ(rows.money(edge + 2, 1), std::nullopt); // too large: kept as it came
        // 4095 / 3 and 4096 / 3 are both 1365, so the same day lies on both sides of the edge;
        // 4094 and 4097 give 1364 and 1365.
        EXPECT_TRUE(rows.same(edge - 1, edge, 2));        // the same day across the edge
        EXPECT_FALSE(rows.same(edge - 2, edge + 1, 2));
    }
}

// Texts read back as they came, from the database (decoded as the row sets
// decode them) and from made-up rows, and compare as their decoded texts.
TEST(ReportData, TextsReadBackAsTheyCame) {
    test::TempProgramFolder folder;
    Connection& db = DbConnection();
    db.exec("DELETE FROM transactions");
    const struct {
        const char* stored; // SQL for the stored text
        QString text;
    } cases[] = {
        {"'Fees'", QStringLiteral("Fees")},
        {"''", QString()},
        {"'Élan'", QStringLiteral("Élan")},
        {"CAST(x'EFBBBF61' AS TEXT)", QStringLiteral("a")}, // a byte order mark is dropped
        {"CAST(x'EFBBBFEFBBBF61' AS TEXT)", QString(QChar(0xFEFF)) + u'a'},
        {"CAST(x'FF61' AS TEXT)", QString(QChar(0xFFFD)) + u'a'}, // not UTF-8
        {"CAST(x'FE61' AS TEXT)", QString(QChar(0xFFFD)) + u'a'},
    };
    int number = 0;
    for (const auto& c : cases)
        db.exec(QStringLiteral("INSERT INTO transactions (TransactionNumber, Description) "
                               "VALUES (%1, %2)")
                    .arg(++number)
                    .arg(QString::fromUtf8(c.stored)));
    const ReportTemplate t = templateFrom(R"({
      "data": {"table": "transactions", "sort": [{"field": "transactions.TransactionNumber"}]},
      "bands": {"detail": {"height": 5, "items": [
        {"type": "field", "field": "transactions.Description"}]}}
    })");
    const auto read = SelectReportRows(db, t, *SelectionFormula::parse("", nullptr), {}, nullptr);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->size(), std::size(cases));
    ReportRows made({{"transactions.description", ColumnType::Text}});
    for (const auto& c : cases)
        made.append({c.text});
    // A lone surrogate cannot come from the database, but a row built in memory must still hand it
    // back unchanged.
    const QString lone(QChar(0xD800)); // no UTF-8 carries it
    made.append({lone});
    for (qsizetype r = 0; r < read->size(); ++r) {
        EXPECT_EQ(read->text(r, 0), cases[r].text) << r;
        EXPECT_EQ(made.text(r, 0), cases[r].text) << r;
        EXPECT_EQ(made.value(r, 0), QVariant(cases[r].text)) << r;
    }
    EXPECT_EQ(made.text(std::size(cases), 0), lone);
    EXPECT_EQ(made.value(std::size(cases), 0), QVariant(lone));
    // Rows 5 and 6 hold different bytes that both decode to a replacement character and "a", so
    // they compare as the same text. Rows 3 and 4 differ by the kept U+FEFF.
    EXPECT_TRUE(read->same(5, 6, 0)); // two different bytes, the same text
    EXPECT_TRUE(read->same(0, 0, 0));
    EXPECT_FALSE(read->same(3, 4, 0));
    EXPECT_FALSE(made.same(0, std::size(cases), 0));
}

// A transaction of the cash book: some amounts missing, some descriptions
// long enough to wrap, some not plain ASCII, some accounts unknown.
void addTransactions(Connection& db, int count) {
    // Every insert runs inside one transaction through one prepared statement, reset after each
    // run, and commits at the end.
    db.exec("DELETE FROM transactions");
    db.exec("DELETE FROM Accounts");
    db.exec("INSERT INTO Accounts (AccountNumber, AccountName, AccountTypeID) VALUES "
            "(501, 'Fees', 3), (502, 'Rent', 4)");
    Transaction tx(db);
    Statement st = db.prepare(
        "INSERT INTO transactions (TransactionNumber, TransactionDate, AccountID, Description, "
        "DepositAmount, WithdrawalAmount) VALUES (?, ?, ?, ?, ?, ?)");
    for (int i = 1; i <= count; ++i) {
        const QString description =
            i % 37 == 0   ? QStringLiteral("Fees for the whole of the summer term paid in cash")
            : i % 11 == 0 ? QStringLiteral("Frais d'été %1").arg(i)
            : i % 13 == 0 ? QString()
                          : QStringLiteral("Entry %1").arg(i);
        // Dates advance one day every seven transactions. Accounts cycle 501, 502 and 503, and 503
        // is not in Accounts. Every fifth deposit is null, and every fourth transaction also
        // withdraws i × 0.5.
        st.bindAll({i, QDate(2024, 1, 1).addDays(i / 7).toString(Qt::ISODate), 501 + i % 3,
                    description.isEmpty() ? QVariant() : QVariant(description),
                    i % 5 == 0 ? QVariant() : QVariant((i % 17) * 1.25),
                    i % 4 == 0 ? QVariant(i * 0.5) : QVariant()});
        st.run();
        st.reset();
    }
    tx.commit();
}

// Everything about an item, to compare two documents item by item.
QStringList itemsOf(const ReportDocument& doc) {
    QStringList out;
    for (int page = 0; page < doc.pages.size(); ++page) {
        doc.pages[page].items.forEach([&](const Primitive& p) {
            // Each item becomes one line holding its page, kind, rectangle, text, font, alignment,
            // wrap, thickness and image hex. Doubles are written to 17 significant digits, so any
            // drift in position or size shows.
            out << QStringLiteral("%1|%2|%3,%4,%5,%6|%7|%8,%9,%10%11%12|%13|%14|%15|%16")
                       .arg(page)
                       .arg(int(p.kind))
                       .arg(p.rect.x(), 0, 'g', 17)
                       .arg(p.rect.y(), 0, 'g', 17)
                       .arg(p.rect.width(), 0, 'g', 17)
                       .arg(p.rect.height(), 0, 'g', 17)
                       .arg(p.text, p.font.family)
                       .arg(p.font.size, 0, 'g', 17)
                       .arg(int(p.font.bold))
                       .arg(int(p.font.italic))
                       .arg(int(p.font.underline))
                       .arg(int(p.align))
                       .arg(int(p.wrap))
                       .arg(p.thickness, 0, 'g', 17)
                       .arg(QString::fromLatin1(p.image.toHex()));
        });
    }
    return out;
}

// One group per transaction date, with a running balance per row. Its pages are 80 mm high inside
// the 5 mm margins, so a few hundred rows span many pages.
const char* kCashBook = R"({
  "page": {"size": {"width": 120, "height": 90},
           "margins": {"left": 5, "top": 5, "right": 5, "bottom": 5}},
  "data": {"table": "transactions",
           "joins": [{"table": "Accounts", "on": [["transactions.AccountID", "Accounts.AccountNumber"]]}],
           "sort": [{"field": "transactions.TransactionNumber"}]},
  "bands": {
    "reportHeader": {"height": 6, "items": [{"type": "text", "text": "Cash book", "width": 60}]},
    "pageHeader": {"height": 5, "items": [
      {"type": "text", "text": "No.", "width": 10},
      {"type": "field", "field": "transactions.TransactionNumber", "x": 60, "width": 20},
      {"type": "line", "y": 4.5, "width": 110, "height": 0}]},
    "groups": [{"key": "transactions.TransactionDate",
      "header": {"height": 5, "items": [
        {"type": "field", "field": "transactions.TransactionDate", "width": 30}]},
      "footer": {"height": 5, "items": [
        {"type": "count", "over": "group", "width": 10},
        {"type": "sum", "field": "transactions.DepositAmount", "minus": "transactions.WithdrawalAmount",
         "over": "group", "format": "#,##0.00", "x": 80, "width": 25}]}}],
    "detail": {"height": 5, "items": [
      {"type": "field", "field": "transactions.TransactionNumber", "format": "0", "width": 10},
      {"type": "field", "field": "Accounts.AccountName", "x": 10, "width": 25},
      {"type": "field", "field": "transactions.Description", "x": 35, "width": 30, "height": 5},
      {"type": "field", "field": "transactions.DepositAmount", "format": "#,##0.00##", "x": 65, "width": 15},
      {"type": "running", "field": "transactions.DepositAmount", "minus": "transactions.WithdrawalAmount",
       "format": "#,##0.00", "x": 85, "width": 25}]},
    "pageFooter": {"height": 5, "items": [
      {"type": "special", "special": "pageNumber", "width": 10},
      {"type": "special", "special": "pageCount", "x": 10, "width": 10}]},
    "reportFooter": {"height": 5, "items": [
      {"type": "sum", "field": "transactions.DepositAmount", "format": "#,##0.00", "x": 60, "width": 20},
      {"type": "sum", "field": "transactions.WithdrawalAmount", "format": "#,##0.00", "x": 85, "width": 20}]}
  }
})";

// Reading on a thread of its own while the rows are laid out gives the
// pages and items reading first and laying out after gives: none, one row,
// a few pages of groups and totals, and rows in more than one batch.
TEST(ReportLayout, ReadWhileLaidOutGivesTheSamePagesAndItems) {
    test::TempProgramFolder folder;
    Connection& db = DbConnection();
    const ReportTemplate t = templateFrom(kCashBook);
    const auto formula = SelectionFormula::parse("", nullptr);
    LayoutContext context;
    context.printDate = QDate(2024, 6, 1);
    const struct {
        int rows;
        int pages;
        const char* deposits; // the report's totals
        const char* withdrawals;
        const char* firstPage;
    } cases[] = {
        {0, 1, "0.00", "0.00", "Cash book|No.||0.00|0.00|1|1"},
        {1, 1, "1.25", "0.00",
         "Cash book|No.|1|01/01/2024|1|Rent|Entry 1|1.25|1.25|1|1.25|1.25|0.00|1|1"},
        {300, 29, "2,372.50", "5,700.00",
         "Cash book|No.|1|01/01/2024|1|Rent|Entry 1|1.25|1.25|2||Entry 2|2.50|3.75|3|Fees|Entry "
         "3|3.75|7.50|4|Rent|Entry 4|5.00|10.50|5||Entry 5||10.50|6|Fees|Entry "
         "6|7.50|18.00|6|18.00|02/01/2024|7|Rent|Entry 7|8.75|26.75|8||Entry "
         "8|10.00|32.75|9|Fees|Entry 9|11.25|44.00|1|29"},
        {int(ReportRows::kBlockRows) + 5, 0, nullptr, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rows);
        addTransactions(db, c.rows);
        QString error;
        const auto read = SelectReportRows(db, t, *formula, context.printDate, &error);
        ASSERT_TRUE(read) << error.toStdString();
        const ReportDocument before = LayoutReport(t, *read, context);
        const auto both = ReadAndLayOutReport(db, t, *formula, context, &error);
        ASSERT_TRUE(both) << error.toStdString();
        EXPECT_EQ(both->rowCount, c.rows);
        ASSERT_EQ(both->pages.size(), before.pages.size());
        // Reading and laying out together must give the same items down to the last digit as
        // reading first and laying out after.
        EXPECT_EQ(itemsOf(*both), itemsOf(before));
        if (c.deposits) {
            EXPECT_EQ(both->pages.size(), c.pages);
            EXPECT_EQ(both->pages.first().texts().join('|'), QString::fromUtf8(c.firstPage));
            const QStringList last = both->pages.last().texts();
            EXPECT_TRUE(last.contains(c.deposits)) << last.join(' ').toStdString();
            EXPECT_TRUE(last.contains(c.withdrawals)) << last.join(' ').toStdString();
        }
    }
    QString error;
    // A formula that names an unread table fails here too, with the same message as
    // SelectReportRows.
    EXPECT_FALSE(ReadAndLayOutReport(db, t, *SelectionFormula::parse("{school.vno} = 1", nullptr),
                                     context, &error));
    EXPECT_TRUE(error.contains("does not read the field {school.vno}"));
}

// A taker that fails stops the reading: the failure reaches the caller and
// the connection is free for the next statement.
TEST(ReportData, AFailingTakerStopsTheReading) {
    test::TempProgramFolder folder;
    Connection& db = DbConnection();
    // Three blocks of rows, so the reader would hand over more than one batch if the taker did not
    // stop it.
    addTransactions(db, int(ReportRows::kBlockRows) * 3);
    const ReportTemplate t = templateFrom(kCashBook);
    int batches = 0;
    QString error;
    EXPECT_THROW(ReadReportRowsInBatches(
                     db, t, *SelectionFormula::parse("", nullptr), {},
                     [&](ReportRows&&) {
                         // The first batch throws, so no second batch is handed over and the
                         // exception reaches the caller.
                         if (++batches == 1)
                             throw std::runtime_error("full");
                     },
                     &error),
                 std::runtime_error);
    EXPECT_EQ(batches, 1);
    // The connection still answers a new statement after the reading was stopped.
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM transactions").toLongLong(),
              3 * ReportRows::kBlockRows);
}

// A line too long for its box is printed smaller, never below half its size.
TEST(ReportPainter, FitsALongLineIntoItsBoxBySize) {
    QImage device(1, 1, QImage::Format_RGB32);
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(10);
    const QString name = QStringLiteral("Muhammad Bilal Ahmed Siddiqui");
    const double width = QFontMetricsF(font, &device).horizontalAdvance(name);
    struct Case {
        QString text;
        double room; // the box's width over the text's width at its own size
        double size; // 0: smaller than 10, fitting the box
    };
    // Room is the box's width as a share of the text's width at 10 points. At 1.2 and exactly 1.0
    // the size stays 10; at 0.7 it shrinks to fit. With two lines, the longer name decides. At
    // 0.3, or for a short word in a tiny box, the size stops at 6.
    const QList<Case> cases = {
        {name, 1.2, 10},
        {name, 1.0, 10},
        {name, 0.7, 0},
        {QStringLiteral("Short\n") + name, 0.8, 0}, // the longest line counts
        {name, 0.3, 6},                             // never below what prints legibly
        {QStringLiteral("Fee"), 0.01, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.room);
        const QFont fitted = ReportPainter::fittedFont(font, c.text, width * c.room, &device);
        if (c.size > 0) {
            EXPECT_DOUBLE_EQ(fitted.pointSizeF(), c.size);
        } else {
            EXPECT_LT(fitted.pointSizeF(), 10);
            // The check measures the name, the longest line in every shrinking case.
            EXPECT_LE(QFontMetricsF(fitted, &device).horizontalAdvance(name), width * c.room);
        }
    }
}

TEST(ReportPainter, DrawsOnAnImageAndWritesAPdf) {
    const ReportDocument doc = LayoutReport(templateFrom(kGrouped), {student("A", "Ann", 1)}, {});
    // 400 by 240 dots is the 100 by 60 mm page at four dots a millimetre.
    QImage image(400, 240, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        ReportPainter::paintPage(painter, doc.pages[0], 4.0);
    }
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            dark += qGray(image.pixel(x, y)) < 128;
    EXPECT_GT(dark, 50);

    QTemporaryDir dir;
    const QString path = dir.filePath("out.pdf");
    QString error;
    ASSERT_TRUE(ReportPainter::writePdf(doc, path, &error)) << error.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // A PDF file starts with the bytes "%PDF-".
    EXPECT_TRUE(file.read(5) == "%PDF-");
}

TEST(ReportPainter, DecodesEachPictureOncePerReportAtTheSizeItIsDrawn) {
    QList<QSize> decoded;
    // The hook records the size of each decode and passes it on to the real decoder; the previous
    // decoder is put back at the end.
    const PictureCache::Decoder previous =
        PictureCache::setDecoder([&](const QByteArray& bytes, const QSize& size) {
            decoded << size;
            return PictureCache::decode(bytes, size);
        });
    // ID cards two to a page, each with the school's logo and its student's photograph.
    const ReportTemplate t = templateFrom(R"({
      "page": {"size": {"width": 100, "height": 60},
               "margins": {"left": 0, "top": 0, "right": 0, "bottom": 0}},
      "data": {"table": "school"},
      "across": {"columns": 2, "rows": 1, "width": 50},
      "bands": {"detail": {"height": 40, "items": [
        {"type": "picture", "field": "basic.Logo", "width": 20, "height": 20},
        {"type": "picture", "field": "school.picture", "x": 25, "width": 10, "height": 20}]}}
    })");
    QList<FormulaRow> rows;
    for (int i = 0; i < 6; ++i)
        rows << FormulaRow{
            {"school.picture", test::pngBytes(QColor(i * 40, 0, 0), QSize(300, 600))}};
    LayoutContext context;
    context.basic.insert("basic.logo", test::pngBytes(Qt::darkGreen, QSize(400, 200)));
    const ReportDocument doc = LayoutReport(t, rows, context);
    ASSERT_EQ(doc.pages.size(), 3);

    // The canvas is cleared and a fresh painter used for each page; the canvas returned holds the
    // last page, with rows 4 and 5.
    auto paintAll = [&](double dotsPerMm) {
        QImage canvas(int(100 * dotsPerMm), int(60 * dotsPerMm), QImage::Format_RGB32);
        for (const ReportPage& page : doc.pages) {
            canvas.fill(Qt::white);
            QPainter painter(&canvas);
            ReportPainter::paintPage(painter, page, dotsPerMm);
        }
        return canvas;
    };
    paintAll(4);
    const QImage last = paintAll(4);
    // The logo once for the whole report, each photograph once, each at its box's size:
    // 400x200 into 80x80 pixels, 300x600 into 40x80.
    QList<QSize> expected{QSize(80, 40)};
    for (int i = 0; i < 6; ++i)
        expected << QSize(40, 80);
    // Sorted widest first, so the check does not depend on the order of decoding.
    std::sort(decoded.begin(), decoded.end(),
              [](QSize a, QSize b) { return a.width() > b.width(); });
    EXPECT_EQ(decoded, expected);
    EXPECT_EQ(last.pixelColor(40, 40), QColor(Qt::darkGreen)); // drawn all the same
    // The last page's second card starts at 50 mm (200 dots), and its photo 25 mm (100 dots)
    // further on; it is row 5, coloured 5 × 40 = 200 red.
    EXPECT_EQ(last.pixelColor(200 + 120, 40), QColor(200, 0, 0));

    // Drawn at another size, each is decoded again for that size, once.
    paintAll(2);
    paintAll(2);
    // 7 decodes at four dots, and 7 more at two dots, however many times each size is painted.
    EXPECT_EQ(decoded.size(), 14);
    PictureCache::setDecoder(previous);
}

} // namespace
} // namespace qm
