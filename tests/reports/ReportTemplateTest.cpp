/*
 * Checks that ReportTemplate::parse turns a JSON report template into its page, data, across and
 * band fields, and that it refuses bad templates with a message naming the JSON path at fault. The
 * bad templates cover unknown tables, keys and item types, fields of tables the report does not
 * read, wrong number formats, size and count limits, and keys written twice. The small builders
 * below generate templates with many items, many groups or deep nesting, so each limit is tested
 * just at and just past its edge.
 */
#include "reports/ReportTemplate.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

// A template with one of everything, small enough to read at a glance.
const char* kFull = R"({
  "name": "students",
  "page": {"size": "A5", "orientation": "landscape",
           "margins": {"left": 5, "top": 6, "right": 7, "bottom": 8}},
  "data": {"table": "School",
           "joins": [{"table": "sesdata", "type": "inner", "on": [["school.vno", "SesData.vno"]]}],
           "sort": [{"field": "school.name", "descending": true}]},
  "across": {"columns": 2, "rows": 4, "width": 90, "gap": 5},
  "bands": {
    "reportHeader": {"height": 20, "items": [
      {"type": "special", "special": "schoolName", "x": 0, "y": 0, "width": 100, "height": 8,
       "font": {"family": "Verdana", "size": 14, "bold": true}, "align": "center"},
      {"type": "picture", "field": "basic.Logo", "x": 0, "y": 0, "width": 15, "height": 15}]},
    "groups": [{"key": "school.class",
                "header": {"height": 6, "items": [{"type": "field", "field": "school.class"}]},
                "footer": {"height": 6, "items": [
                  {"type": "count", "over": "group"},
                  {"type": "sum", "field": "school.admission_fee", "over": "group", "format": "#,##0.00"}]}}],
    "detail": {"height": 10, "items": [
      {"type": "field", "field": "school.vno", "format": "0", "align": "right"},
      {"type": "field", "field": "school.birth_date", "format": "d MMM yyyy"},
      {"type": "line", "x": 0, "y": 9, "width": 90, "height": 0, "thickness": 0.5},
      {"type": "box", "x": 0, "y": 0, "width": 90, "height": 10}]},
    "pageFooter": {"height": 5, "items": [{"type": "special", "special": "pageNumber"}]}
  }
})";

// One template with every section, checked field by field. A5 landscape comes out as 210 by 148,
// and the content rect takes off the margins: 210 − 5 − 7 = 198 wide and 148 − 6 − 8 = 134 high,
// starting at (5, 6). Table names come back as "school" and "SesData", not as written, while field
// names such as "SesData.vno" and "basic.Logo" come back in lower case. The header picture of
// basic.logo is accepted even though basic is not in "data".
TEST(ReportTemplate, ReadsEveryPart) {
    QString error;
    const auto t = ReportTemplate::parse(kFull, &error);
    // Streams the parser's message so a failure here shows why the template was refused.
    ASSERT_TRUE(t) << error.toStdString();
    EXPECT_EQ(t->pageSize, QSizeF(210, 148));
    EXPECT_EQ(t->contentRect(), QRectF(5, 6, 198, 134));
    EXPECT_EQ(t->tables(), (QStringList{"school", "SesData"}));
    ASSERT_EQ(t->joins.size(), 1);
    EXPECT_TRUE(t->joins[0].inner);
    // The join condition keeps its order, left then right, with both sides lower-cased.
    EXPECT_EQ(t->joins[0].on[0],
              qMakePair(QStringLiteral("school.vno"), QStringLiteral("sesdata.vno")));
    EXPECT_EQ(t->sort[0].field, QStringLiteral("school.name"));
    EXPECT_TRUE(t->sort[0].descending);
    EXPECT_EQ(t->acrossColumns, 2);
    EXPECT_EQ(t->acrossRows, 4);
    EXPECT_EQ(t->cellWidth, 90);
    const TemplateItem& title = t->reportHeader.items[0];
    EXPECT_EQ(title.special, SpecialField::SchoolName);
    // Only bold is set in the JSON, so the two flags after it stay false.
    EXPECT_EQ(title.font, (FontSpec{"Verdana", 14, true, false, false}));
    EXPECT_EQ(title.align, TextAlign::Center);
    EXPECT_EQ(t->reportHeader.items[1].field, QStringLiteral("basic.logo"));
    ASSERT_EQ(t->groups.size(), 1);
    EXPECT_EQ(t->groups[0].key, QStringLiteral("school.class"));
    EXPECT_TRUE(t->groups[0].footer.items[0].overGroup);
    // "#,##0.00" gives two decimals and turns on thousands grouping; "0" on the detail field gives
    // zero decimals.
    EXPECT_EQ(t->groups[0].footer.items[1].numberFormat.decimals, 2);
    EXPECT_TRUE(t->groups[0].footer.items[1].numberFormat.thousands);
    EXPECT_EQ(t->detail.items[0].numberFormat.decimals, 0);
    // A date pattern given as "format" on a date field lands in dateFormat, not in numberFormat.
    EXPECT_EQ(t->detail.items[1].dateFormat, QStringLiteral("d MMM yyyy"));
    EXPECT_EQ(t->detail.items[2].kind, ItemKind::Line);
    EXPECT_EQ(t->detail.items[2].thickness, 0.5);
    EXPECT_EQ(t->pageFooter.height, 5);
}

// Each JSON must be refused, and the error must contain the given fragment. Where a fragment
// starts with a path such as "data.sort[0]" or "bands.detail.items[0]", the test also pins where
// the message says the fault is. The side-table cases show that listing the main table or basic
// there counts as reading a table twice, and that a side table's fields cannot be sorted on. The
// last three cases check page size names, margins that leave no width, and a band taller than the
// page.
TEST(ReportTemplate, RefusesBadTemplatesSayingWhere) {
    const struct {
        const char* json;
        const char* what;
    } cases[] = {
        {"{", "not readable"},
        {"[]", "not an object"},
        {R"({"bands": {}})", "\"data\" is missing"},
        {R"({"data": {"table": "pupils"}})", "no table \"pupils\""},
        {R"({"data": {"table": "school"}, "colour": 1})", "unknown key \"colour\""},
        {R"({"data": {"table": "school", "sort": [{"field": "school.nme"}]}})",
         "data.sort[0]: no column {school.nme}"},
        {R"({"data": {"table": "school", "sort": [{"field": "teacher.name"}]}})",
         "of a table the report does not read"},
        {R"({"data": {"table": "school", "sort": [{"field": "basic.schoolname"}]}})",
         "data.sort[0]: the field {basic.schoolname} is of a table the report does not read"},
        {R"({"data": {"table": "school", "joins": [{"table": "sesdata", "on": [["basic.schoolname", "sesdata.vno"]]}]}})",
         "data.joins[0]: the field {basic.schoolname} is of a table the report does not read"},
        {R"({"data": {"table": "school"}, "bands": {"groups": [{"key": "basic.schoolname"}]}})",
         "bands.groups[0]: the field {basic.schoolname} is of a table the report does not read"},
        {R"({"data": {"table": "school", "joins": [{"table": "school", "on": [["school.vno", "school.vno"]]}]}})",
         "read twice"},
        {R"({"data": {"table": "school", "joins": [{"table": "marks"}]}})", "needs \"on\""},
        {R"({"data": {"table": "school"}, "bands": {"detail": {"items": [{"type": "script"}]}}})",
         "bands.detail.items[0]: no item type \"script\""},
        {R"({"data": {"table": "school"}, "bands": {"detail": {"items": [{"type": "picture", "field": "school.name"}]}}})",
         "holds no picture"},
        {R"({"data": {"table": "school"}, "bands": {"detail": {"items": [{"type": "field", "field": "school.picture"}]}}})",
         "holds a picture"},
        {R"({"data": {"table": "school"}, "bands": {"detail": {"items": [{"type": "sum", "field": "school.name"}]}}})",
         "only numbers"},
        {R"({"data": {"table": "school"}, "bands": {"detail": {"items": [{"type": "count", "over": "group"}]}}})",
         "belongs in a group footer"},
        {R"({"data": {"table": "school"}, "bands": {"detail": {"items": [{"type": "field", "field": "school.vno", "format": "0.0x"}]}}})",
         "not a number format"},
        {R"({"data": {"table": "school"}, "bands": {"detail": {"items": [{"type": "field", "field": "school.vno", "format": "0."}]}}})",
         "not a number format"},
        {R"({"data": {"table": "school"}, "bands": {"detail": {"items": [{"type": "field", "field": "school.vno", "format": "0.#0"}]}}})",
         "not a number format"},
        {R"({"data": {"table": "school"}, "bands": {"detail": {"items": [{"type": "special", "special": "time"}]}}})",
         "no special field"},
        {R"({"data": {"table": "school"}, "bands": {"detail": {"items": [{"type": "text", "font": {"size": 0}}]}}})",
         "\"size\" must be a number from 1 to 200"},
        {R"({"data": {"table": "Ledger"}, "bands": {"detail": {"items": [{"type": "running", "field": "Ledger.DepositAmount", "reset": "group"}]}}})",
         "bands.detail.items[0]: a running item reset per group needs a group"},
        {R"({"data": {"table": "Ledger"}, "bands": {"detail": {"items": [{"type": "running", "field": "Ledger.Description"}]}}})",
         "the field {Ledger.Description} is not a number"},
        {R"({"data": {"table": "Ledger"}, "bands": {"detail": {"items": [{"type": "running", "field": "basic.phone1"}]}}})",
         "is of a table the report does not read"},
        {R"({"data": {"table": "Ledger"}, "parameters": {"from": "date"}, "bands": {"detail": {"items": [{"type": "running", "field": "Ledger.DepositAmount", "start": "from"}]}}})",
         "a running item starts from a money value"},
        {R"({"data": {"table": "Ledger"}, "bands": {"detail": {"items": [{"type": "parameter", "parameter": "from"}]}}})",
         "no value \"from\" is declared in \"parameters\""},
        {R"({"data": {"table": "Ledger"}, "parameters": {"from": "day"}})",
         "parameters: \"from\" must be money, date or text"},
        {R"({"data": {"table": "Ledger"}, "parameters": {"t": "text"}, "bands": {"detail": {"items": [{"type": "parameter", "parameter": "t", "format": "0"}]}}})",
         "a text value takes no format"},
        {R"({"data": {"table": "Ledger"}, "bands": {"detail": {"items": [{"type": "sum", "field": "Ledger.DepositAmount", "minus": "Ledger.Description"}]}}})",
         "only numbers"},
        {R"({"data": {"table": "result", "side": ["tmpresults"]}})",
         "data.side[0]: no table \"tmpresults\""},
        {R"({"data": {"table": "result", "side": ["result"]}})",
         "data.side[0]: the table \"result\" is read twice"},
        {R"({"data": {"table": "result", "side": ["basic"]}})",
         "the table \"basic\" is read twice"},
        {R"({"data": {"table": "result", "side": ["tmpresult"], "sort": [{"field": "tmpresult.ExamName"}]}})",
         "data.sort[0]: the field {tmpresult.ExamName} is of a table the report does not read"},
        {R"({"data": {"table": "school"}, "page": {"size": "A3"}})", "no page size"},
        {R"({"data": {"table": "school"}, "page": {"margins": {"left": 150, "right": 150}}})",
         "no room"},
        {R"({"data": {"table": "school"}, "bands": {"detail": {"height": 300}}})", "do not fit"},
    };
    // The optional result converts to false on refusal. The JSON is streamed so the failing case
    // can be found among the list.
    for (const auto& c : cases) {
        QString error;
        EXPECT_FALSE(ReportTemplate::parse(c.json, &error)) << c.json;
        EXPECT_TRUE(error.contains(QLatin1String(c.what)))
            << c.json << "\n -> " << error.toStdString();
    }
}

// Builds a template whose report header holds count copies of one item, a text item unless another
// is given.
QByteArray withItems(int count, const char* item = R"({"type": "text", "text": "x"})") {
    QByteArrayList items;
    for (int i = 0; i < count; ++i)
        items << item;
    // The items are joined with commas inside the reportHeader list, so count 0 yields an empty
    // list.
    return R"({"data": {"table": "school"}, "bands": {"reportHeader": {"items": [)" +
           items.join(",") + "]}}}";
}

// Every group uses the same key, so only the number of groups can make the template fail.
QByteArray withGroups(int count) {
    QByteArrayList groups;
    for (int i = 0; i < count; ++i)
        groups << R"({"key": "school.class"})";
    return R"({"data": {"table": "school"}, "bands": {"groups": [)" + groups.join(",") + "]}}";
}

// Puts depth − 1 empty lists inside one another under "name". With the outer object that makes
// depth levels in all, e.g. nested(17) gives 16 brackets and 17 levels.
QByteArray nested(int depth) {
    return R"({"data": {"table": "school"}, "name": )" + QByteArray(depth - 1, '[') +
           QByteArray(depth - 1, ']') + "}";
}

TEST(ReportTemplate, RefusesTemplatesBeyondTheLimitsNamingThem) {
    // The string holds kMaxBytes 'x' characters plus a 41-byte wrapper, so the document is 262144
    // + 41 = 262185 bytes, just past the limit.
    const QByteArray padded = R"({"data": {"table": "school"}, "name": ")" +
                              QByteArray(ReportTemplate::kMaxBytes, 'x') + "\"}";
    const struct {
        QByteArray json;
        const char* message; // empty: accepted
    } cases[] = {
        {padded, "The report template is too large: 262185 bytes, more than the 262144 bytes a "
                 "template may have."},
        {withItems(1000), ""},
        {withItems(1001), "The report template is wrong in bands.reportHeader: the bands hold "
                          "more than 1000 items."},
        {withItems(50, R"({"type": "count"})"), ""},
        {withItems(51, R"({"type": "count"})"),
         "The report template is wrong in bands.reportHeader.items[50]: the bands hold more than "
         "50 totals."},
        {withGroups(8), ""},
        {withGroups(9), "The report template is wrong in bands.groups: more than 8 groups."},
        {nested(16), "The report template is wrong in the document: \"name\" must be a text."},
        {nested(17), "The report template is wrong in name[0][0][0][0][0][0][0][0][0][0][0][0][0]"
                     "[0][0]: objects and lists are nested more than 16 deep."},
        // 277 mm of room: 5.5 mm gives 50 records, 0.5 mm 554, no height every record.
        {R"({"data": {"table": "school"}, "bands": {"detail": {"height": 0.5, "items": [{"type": "text"}]}}})",
         "The report template is wrong in bands.detail: more than 500 records would stand on one "
         "page."},
        {R"({"data": {"table": "school"}, "bands": {"detail": {"items": [{"type": "text"}]}}})",
         "The report template is wrong in bands.detail: more than 500 records would stand on one "
         "page."},
        {R"({"data": {"table": "school"}, "bands": {"detail": {"height": 0.6}}})", ""},
        {R"({"data": {"table": "school"}, "across": {"columns": 50, "rows": 11},
             "bands": {"detail": {"items": [{"type": "text"}]}}})",
         "The report template is wrong in bands.detail: more than 500 records would stand on one "
         "page."},
        {R"({"data": {"table": "school"}, "across": {"columns": 50, "rows": 10},
             "bands": {"detail": {"items": [{"type": "text"}]}}})",
         ""},
    };
    for (const auto& c : cases) {
        QString error;
        // Only whether a template came back matters here, not its content.
        const bool parsed = ReportTemplate::parse(c.json, &error).has_value();
        // A case is accepted exactly when its message is empty.
        EXPECT_EQ(parsed, *c.message == 0)
            << c.json.left(120).toStdString() << " " << error.toStdString();
        // The whole message is compared, so an accepted template must also leave the error text
        // empty.
        EXPECT_EQ(error.toStdString(), std::string(c.message));
    }
}

// Repeated keys are refused at any depth, and each case checks the full message with its path.
TEST(ReportTemplate, RefusesAKeyWrittenTwice) {
    const struct {
        const char* json;
        const char* message;
    } cases[] = {
        {R"({"data": {"table": "school"}, "data": {"table": "teacher"}})",
         "The report template is wrong in the document: the key \"data\" is written twice."},
        {R"({"data": {"table": "school"}, "bands": {"detail": {"items": [{"type": "text"},
            {"type": "text", "text": "a", "x": 1, "text": "b"}]}}})",
         "The report template is wrong in bands.detail.items[1]: the key \"text\" is written "
         "twice."},
        {R"({"data": {"table": "school", "t\u0061ble": "school"}})",
         "The report template is wrong in data: the key \"table\" is written twice."},
        {R"({"data": {"table": "school"}, "parameters": {"from": "date", "from": "text"}})",
         "The report template is wrong in parameters: the key \"from\" is written twice."},
    };
    for (const auto& c : cases) {
        QString error;
        EXPECT_FALSE(ReportTemplate::parse(c.json, &error)) << c.json;
        EXPECT_EQ(error.toStdString(), std::string(c.message));
    }
    // The same key in two objects is no repeat.
    EXPECT_TRUE(ReportTemplate::parse(
        R"({"data": {"table": "school"}, "bands": {"detail": {"height": 5, "items": [{"type": "text", "text": "a"},
            {"type": "text", "text": "b"}]}}})",
        nullptr));
}

} // namespace
} // namespace qm
