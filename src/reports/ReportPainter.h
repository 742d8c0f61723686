#pragma once

#include "reports/ReportLayout.h"

class QFont;
class QPaintDevice;
class QPainter;
class QString;

namespace qm {

// Draws laid-out pages on any painter: a preview widget, a printer, a PDF.
class ReportPainter {
public:
    // `dotsPerMm`: the device's resolution times the zoom.
    static void paintPage(QPainter& painter, const ReportPage& page, double dotsPerMm);
    // Writes every page to a PDF file; false with `error` set when it cannot.
    static bool writePdf(const ReportDocument& document, const QString& path, QString* error);
    // `font` made smaller so that every line of `text` fits `width` dots of
    // `device`, down to `paperPoints` (the size it prints at on paper, by
    // default the font's own) scaled to 6 points, never larger; as given when
    // the text fits.
    static QFont fittedFont(const QFont& font, const QString& text, double width,
                            QPaintDevice* device, double paperPoints = 0);
};

} // namespace qm
