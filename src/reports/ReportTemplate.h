#pragma once

#include "core/Money.h"

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QList>
#include <QMarginsF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <optional>
#include <variant>

namespace qm {

// A report template: one JSON document, inert data (nothing in it runs).
// Lengths are millimetres; x and y of an item are measured from the top left
// of its band (of its cell, for detail records laid out across).  Field names
// are "table.column" in any letter case and must exist in the schema.
//
// {
//   "name":   text, shown nowhere but in errors                    (optional)
//   "page": {                                                       (optional)
//     "size":        "A4" (default) | "A5" | "Letter" | "Legal" | {"width": mm, "height": mm},
//     "orientation": "portrait" (default) | "landscape",
//     "margins":     {"left": mm, "top": mm, "right": mm, "bottom": mm}   (each default 10)
//   },
//   "data": {                                                       (required)
//     "table": the table the rows come from,
//     "joins": [ {"table": name, "type": "left" (default) | "inner",
//                 "on": [ ["table.column", "table.column"], ... ]} ],  every pair must be equal
//     "sort":  [ {"field": "table.column", "descending": false} ],
//     "side":  [ table, ... ]  one-row tables read like `basic` (a scratch table's
//              heading row: "tmpresult"): their first row's fields print in any band,
//              empty when the table has no row; they cannot be joined, sorted or grouped by
//   },
//   "parameters": {name: "money" | "date" | "text", ...}
//              values the program hands to the report by name (an opening balance, the
//              ends of a date range); one not handed prints empty and starts from 0;
//              one handed with another kind stops the report with a message
//   "across": {"columns": n (1), "rows": n (0: as many as fit), "width": mm, "gap": mm}
//              detail records side by side, left to right, then down: ID cards, slips;
//              "width" is one cell's width (default: the page's width over columns)
//   "bands": {
//     "reportHeader", "pageHeader", "detail", "pageFooter", "reportFooter": band,
//     "groups": [ {"key": "table.column", "header": band, "footer": band} ]  outermost first;
//               rows are sorted by the group keys before the sort keys
//   }
// }
// band: {"height": mm, "items": [item, ...]}
// item: {"type": kind, "x", "y", "width", "height": mm, ...} where kind is
//   "text"      "text": the words;
//   "field"     "field": "table.column", "format": see below;
//   "special"   "special": "pageNumber" | "pageCount" | "printDate" | "heading" |
//                          "schoolName" | "schoolAddress", "format" (a date format for printDate);
//   "parameter" "parameter": a name of "parameters", "format" (a number format for money,
//               a date format for a date; none for a text);
//   "picture"   "field": a bytes column ("school.picture", "basic.Logo"), scaled into the box;
//   "line"      from (x, y) to (x + width, y + height), "thickness": mm (0.3);
//   "box"       the rectangle's outline, "thickness": mm (0.3);
//   "sum"       "field": a number column, "minus": a number column (optional: the sum of
//               "field" less the sum of "minus"), "over": "group" (in a group footer: that
//               group) | "report" (default), "format";
//   "count"     the number of records, "over" as for "sum", "format";
//   "running"   a running total in row order: "field": a number column of the rows,
//               "minus": a number column taken away from each row (optional), "start": a
//               money name of "parameters" it starts from (optional, else 0), "reset":
//               "group" (starts again with each group, of any level) | "report" (default),
//               "format".  Exact to four decimals.  It shows the total where its band
//               stands: in the detail band with that row taken in, in a group header
//               before the group's first row (after a reset: the start), in a footer
//               after the last row.  Running items with the same field, minus, start and
//               reset are one total.
// Texts ("text", "field", "special", "parameter", "sum", "count", "running") also take
//   "font": {"family": "Arial", "size": points (10), "bold", "italic", "underline": false},
//   "align": "left" (default) | "center" | "right", "wrap": false.
// A line break in a text, written as a line feed, a carriage return and line feed or
// a lone carriage return (as the entry boxes store it), always breaks the line; "wrap"
// also breaks lines at the item's right edge.
// Formats: a number as "0", "0.00", "#,##0" or "#,##0.00" (any count of decimals);
// a date as day/month/year letters, e.g. "dd/MM/yyyy" (the default).
// Fields of `basic` (the school's own row) may be used without joining it.
// Unknown keys are errors, so that a misspelt key never passes unnoticed, and so is a
// key written twice in one object.
// Limits, far beyond any real template, so that a wrong one cannot take all memory: at
// most 256 KB, objects and lists nested 16 deep, 1,000 items in all bands together, 8
// groups (21 bands), 50 totals ("sum", "count" and "running" items, each kept for every
// band it stands in), and 500 detail records on one page (columns times the rows that fit,
// or "rows"; a detail band with items and no height would put every record on one page).

struct FontSpec {
    QString family = QStringLiteral("Arial");
    double size = 10;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    friend bool operator==(const FontSpec&, const FontSpec&) = default;
};

enum class TextAlign { Left, Center, Right };
enum class ItemKind { Text, Field, Special, Picture, Line, Box, Sum, Count, Running, Parameter };
enum class ParameterKind { Money, Date, Text };

// A value a caller hands to a report, by a name its template declares.
using ReportValue = std::variant<Money, QDate, QString>;
using ReportValues = QHash<QString, ReportValue>;
enum class SpecialField { PageNumber, PageCount, PrintDate, Heading, SchoolName, SchoolAddress };

struct NumberFormat {
    int decimals = -1; // -1: as stored, shortest
    bool thousands = false;
    int optional = 0; // places after `decimals` shown only when not 0 ("#")
};

struct TemplateItem {
    ItemKind kind = ItemKind::Text;
    QRectF rect;
    QString text;
    QString field;              // lower-case "table.column"
    QString minus;              // sums and running items: the field taken away, or empty
    QString parameter;          // parameters: the value's name; running items: the start
    bool resetPerGroup = false; // running items
    SpecialField special = SpecialField::PageNumber;
    QString dateFormat = QStringLiteral("dd/MM/yyyy");
    NumberFormat numberFormat;
    bool overGroup = false; // sums and counts: the enclosing group, else the report
    FontSpec font;
    TextAlign align = TextAlign::Left;
    bool wrap = false;
    double thickness = 0.3;
};

struct Band {
    double height = 0;
    QList<TemplateItem> items;
};

struct GroupBands {
    QString key; // lower-case "table.column"
    Band header;
    Band footer;
};

struct JoinSpec {
    QString table; // as the schema spells it
    bool inner = false;
    QList<QPair<QString, QString>> on; // lower-case "table.column" pairs
};

struct SortKey {
    QString field;
    bool descending = false;
};

struct ReportTemplate {
    QString name;
    QSizeF pageSize{210, 297};
    QMarginsF margins{10, 10, 10, 10};
    QString table; // as the schema spells it
    QList<JoinSpec> joins;
    QList<SortKey> sort;
    int acrossColumns = 1;
    int acrossRows = 0;
    double cellWidth = 0; // 0: the content width over the columns
    double cellGap = 0;
    Band reportHeader, pageHeader, detail, pageFooter, reportFooter;
    QList<GroupBands> groups;
    QStringList sideTables; // one-row tables read like `basic`, as the schema spells them
    QHash<QString, ParameterKind> parameters;

    // The limits above.
    static constexpr qsizetype kMaxBytes = 256 * 1024;
    static constexpr int kMaxDepth = 16;
    static constexpr int kMaxItems = 1000;
    static constexpr int kMaxGroups = 8;
    static constexpr int kMaxTotals = 50;
    static constexpr int kMaxRecordsPerPage = 500;

    // Parses and validates against the schema; nullopt with `error` set for a
    // template that cannot be used.
    static std::optional<ReportTemplate> parse(const QByteArray& json, QString* error);

    // The tables the rows come from: the main table, then the joined ones.
    QStringList tables() const;
    // Every band: the report's five, then each group's header and footer.
    QList<const Band*> bands() const;
    QRectF contentRect() const;
    // False with `error` set when a value the template declares is handed
    // with another kind; values it does not declare are left unused.
    bool checkValues(const ReportValues& values, QString* error) const;
};

} // namespace qm
