/*
 * Prints a laid-out report on a printer. print() sizes a high-resolution printer to the report's
 * page and asks the current PrintService for the pages to print. That service is the dialog-backed
 * one unless setService installed another. print() then passes the chosen range, made 0-based, to
 * ReportPainter::paintPages with a progress callback. Both functions share the installed service
 * through a file-level pointer.
 */
#include "reports/ReportPrinting.h"

#include "reports/PagesInProgress.h"
#include "reports/ReportPainter.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

namespace qm {

namespace {

class DialogPrintService final : public PrintService {
public:
    std::optional<PrintRange> setUp(QPrinter& printer, int pages, QWidget* parent) override {
        QPrintDialog dialog(&printer, parent);
        dialog.setMinMax(1, pages);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        PrintRange range{1, pages};
        if (printer.printRange() == QPrinter::PageRange) {
            // A range typed outside the report is clamped: 0 to 9 on a 5-page report becomes 1 to
            // 5.
            range.first = std::max(printer.fromPage(), 1);
            range.last = std::min(printer.toPage(), pages);
        }
        return range;
    }
};

DialogPrintService dialogService;
PrintService* currentService = nullptr;

} // namespace

bool ReportPrinting::print(const ReportDocument& document, const QString& title, QWidget* parent) {
    const int pages = int(document.pages.size());
    if (pages == 0)
        return false;
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(title);
    printer.setPageSize(QPageSize(document.pageSize, QPageSize::Millimeter));
    printer.setFullPage(true);
    printer.setFromTo(1, pages);
    const std::optional<PrintRange> range =
        (currentService ? currentService : &dialogService)->setUp(printer, pages, parent);
    QPainter painter;
    // A reversed range fails here, before the painter begins on the printer.
    if (!range || range->first > range->last || !painter.begin(&printer))
        return false;
    PagesInProgress progress(parent, QStringLiteral("Printing"), range->last - range->first + 1);
    // The range is 1-based and paintPages takes indices, so pages 2 to 4 paint indices 1 to 3.
    if (!ReportPainter::paintPages(painter, printer, document, range->first - 1, range->last - 1,
                                   progress.callback())) {
        // When progress stops the work, abort drops the part already sent to the printer.
        printer.abort();
        return false;
    }
    return painter.end();
}

PrintService* ReportPrinting::setService(PrintService* service) {
    PrintService* previous = currentService;
    currentService = service;
    return previous;
}

} // namespace qm
