#pragma once

#include "reports/PictureCache.h"
#include "reports/ReportData.h"
#include "reports/ReportTemplate.h"
#include "reports/SelectionFormula.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace qm {

// One thing drawn on a page, in millimetres from the page's top left.
struct Primitive {
    enum class Kind : quint8 { Text, Line, Box, Image };
    Kind kind = Kind::Text;
    QRectF rect; // a line runs from rect.topLeft() to rect.bottomRight()
    QString text;
    FontSpec font;
    TextAlign align = TextAlign::Left;
    bool wrap = false;
    double thickness = 0.3;
    QByteArray image; // the picture file's bytes
};

class LaidOutReport; // a report's rows and where each band stands on its pages

// The things drawn on one page.  A laid-out report makes a page's items only
// when they are asked for, from the rows it holds, so a long report keeps no
// copy of its pages; a page put together by hand holds its own.
class PageItems {
public:
    PageItems() = default;
    PageItems(std::shared_ptr<const LaidOutReport> source, int page);

    PageItems& operator<<(const Primitive& item);
    void append(const Primitive& item) { *this << item; }

    // Calls `visit` with each item in drawing order and keeps none of them.
    void forEach(const std::function<void(const Primitive&)>& visit) const;

    // The items as a list, made at the first call and kept: for looking at a
    // page, not for walking through every page of a long report.
    const QList<Primitive>& list() const;
    qsizetype size() const { return list().size(); }
    bool isEmpty() const { return list().isEmpty(); }
    const Primitive& operator[](qsizetype i) const { return list()[i]; }
    const Primitive& at(qsizetype i) const { return list().at(i); }
    const Primitive& first() const { return list().first(); }
    const Primitive& last() const { return list().last(); }
    QList<Primitive>::const_iterator begin() const { return list().cbegin(); }
    QList<Primitive>::const_iterator end() const { return list().cend(); }

    // The pictures decoded for drawing: the report's, shared by its pages;
    // a page put together by hand has its own.
    PictureCache& pictures() const;

private:
    std::shared_ptr<const LaidOutReport> m_source;
    mutable std::shared_ptr<PictureCache> m_pictures;
    int m_page = -1;
    mutable QList<Primitive> m_items;
    mutable bool m_made = true;
};

struct ReportPage {
    PageItems items;
    // The page's texts, top to bottom and left to right.
    QStringList texts() const;
};

struct ReportDocument {
    QSizeF pageSize;
    QList<ReportPage> pages;
    qsizetype rowCount = 0;    // the rows laid out
    qsizetype rowBytes = 0;    // what the document holds of them
    QStringList texts() const; // every page's texts, page by page
    // The texts of the first `count` pages only.
    QStringList textsOfFirstPages(int count) const;
};

// What the layout prints besides the rows.
struct LayoutContext {
    QString heading;
    QDate printDate;
    FormulaRow basic;    // the school's own row, "basic.column" keys
    FormulaRow side;     // the side tables' rows, "table.column" keys
    ReportValues values; // what the caller handed, by the names the template declares
};

// Lays the rows out into pages: where each band stands is worked out now,
// the items of a page when it is drawn.  The document holds the rows.
ReportDocument LayoutReport(const ReportTemplate& report, ReportRows rows,
                            const LayoutContext& context);
// Reads the rows as SelectReportRows does, with the context's print date as
// today, and lays them out as LayoutReport does while the next are read.
// nullopt with `error` set when the formula does not fit the report; throws
// DbError when the reading fails.
std::optional<ReportDocument> ReadAndLayOutReport(Connection& connection,
                                                  const ReportTemplate& report,
                                                  const SelectionFormula& formula,
                                                  const LayoutContext& context, QString* error);
// The same from rows as name-to-value maps: made-up rows, tests.
ReportDocument LayoutReport(const ReportTemplate& report, const QList<FormulaRow>& rows,
                            const LayoutContext& context);

// A number as a template's format writes it; exact to four decimals.
QString FormatNumber(const QVariant& value, const NumberFormat& format);

} // namespace qm
