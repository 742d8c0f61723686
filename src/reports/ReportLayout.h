#pragma once

#include "reports/ReportTemplate.h"
#include "reports/SelectionFormula.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

namespace qm {

// One thing drawn on a page, in millimetres from the page's top left.
struct Primitive {
    enum class Kind { Text, Line, Box, Image };
    Kind kind = Kind::Text;
    QRectF rect; // a line runs from rect.topLeft() to rect.bottomRight()
    QString text;
    FontSpec font;
    TextAlign align = TextAlign::Left;
    bool wrap = false;
    double thickness = 0.3;
    QByteArray image; // the picture file's bytes
};

struct ReportPage {
    QList<Primitive> items;
    // The page's texts, top to bottom and left to right.
    QStringList texts() const;
};

struct ReportDocument {
    QSizeF pageSize;
    QList<ReportPage> pages;
    QStringList texts() const; // every page's texts, page by page
};

// What the layout prints besides the rows.
struct LayoutContext {
    QString heading;
    QDate printDate;
    FormulaRow basic; // the school's own row, "basic.column" keys
};

// Lays the rows out into pages; nothing is drawn yet.
ReportDocument LayoutReport(const ReportTemplate& report, const QList<FormulaRow>& rows,
                            const LayoutContext& context);

// A number as a template's format writes it; exact to four decimals.
QString FormatNumber(const QVariant& value, const NumberFormat& format);

} // namespace qm
