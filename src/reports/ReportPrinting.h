#pragma once

#include "reports/ReportLayout.h"

#include <optional>

class QPrinter;
class QWidget;

namespace qm {

// The pages of a report to print, 1-based, both ends included.
struct PrintRange {
    int first = 1;
    int last = 1;
};

// Chooses the printer a report goes to.  The program's service asks with the
// print dialog; tests install one that prints to a file.
class PrintService {
public:
    virtual ~PrintService() = default;
    // Sets `printer` up for a report of `pages` pages; nullopt when cancelled.
    virtual std::optional<PrintRange> setUp(QPrinter& printer, int pages, QWidget* parent) = 0;
};

class ReportPrinting {
public:
    // Prints the report, its progress shown page by page when it is long.
    // False when cancelled, stopped or when nothing could be printed.
    static bool print(const ReportDocument& document, const QString& title, QWidget* parent);
    // Returns the previous service; null restores the print dialog.
    static PrintService* setService(PrintService* service);
};

} // namespace qm
