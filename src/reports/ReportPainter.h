#pragma once

#include "reports/ReportLayout.h"

class QPainter;

namespace qm {

// Draws laid-out pages on any painter: a preview widget, a printer, a PDF.
class ReportPainter {
public:
    // `dotsPerMm`: the device's resolution times the zoom.
    static void paintPage(QPainter& painter, const ReportPage& page, double dotsPerMm);
    // Writes every page to a PDF file; false with `error` set when it cannot.
    static bool writePdf(const ReportDocument& document, const QString& path, QString* error);
};

} // namespace qm
