#pragma once

#include "reports/ReportLayout.h"

class QWidget;

namespace qm {

// Sends a laid-out report to a printer.  The program's service asks for the
// printer with the print dialog; tests install one that records.
class PrintService {
public:
    virtual ~PrintService() = default;
    // False when cancelled or when nothing could be printed.
    virtual bool print(const ReportDocument& document, const QString& title, QWidget* parent) = 0;
};

class ReportPrinting {
public:
    static bool print(const ReportDocument& document, const QString& title, QWidget* parent);
    // Returns the previous service; null restores the print dialog.
    static PrintService* setService(PrintService* service);
};

} // namespace qm
