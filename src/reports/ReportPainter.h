#pragma once

#include "reports/ReportLayout.h"

#include <functional>

class QFont;
class QPagedPaintDevice;
class QPaintDevice;
class QPainter;
class QString;

namespace qm {

// Told after each page of a print or an export: the pages done and the pages
// to do in all.  Returning false stops the work.
using PageProgress = std::function<bool(int done, int total)>;

// Draws laid-out pages on any painter: a preview widget, a printer, a PDF.
class ReportPainter {
public:
    // `dotsPerMm`: the device's resolution times the zoom.
    static void paintPage(QPainter& painter, const ReportPage& page, double dotsPerMm);
    // The one way pages go to paper or a file: pages `first` to `last`
    // (0-based) on `painter`, begun on `device`, a new device page for each.
    // False when `progress` stopped it.
    static bool paintPages(QPainter& painter, QPagedPaintDevice& device,
                           const ReportDocument& document, int first, int last,
                           const PageProgress& progress = {});
    // Writes every page to a PDF file, beside it first and renamed over it
    // when whole; false when nothing was written: `error` says why, and stays
    // empty when `progress` stopped it.
    static bool writePdf(const ReportDocument& document, const QString& path, QString* error,
                         const PageProgress& progress = {});
    // `font` made smaller so that every line of `text` fits `width` dots of
    // `device`, down to `paperPoints` (the size it prints at on paper, by
    // default the font's own) scaled to 6 points, never larger; as given when
    // the text fits.
    static QFont fittedFont(const QFont& font, const QString& text, double width,
                            QPaintDevice* device, double paperPoints = 0);
};

} // namespace qm
