#include "reports/ReportPrinting.h"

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
    bool print(const ReportDocument& document, const QString& title, QWidget* parent) override {
        QPrinter printer(QPrinter::HighResolution);
        printer.setDocName(title);
        printer.setPageSize(QPageSize(document.pageSize, QPageSize::Millimeter));
        printer.setFullPage(true);
        printer.setFromTo(1, int(document.pages.size()));
        QPrintDialog dialog(&printer, parent);
        dialog.setMinMax(1, int(document.pages.size()));
        if (dialog.exec() != QDialog::Accepted)
            return false;
        int first = 1, last = int(document.pages.size());
        if (printer.printRange() == QPrinter::PageRange) {
            first = std::max(printer.fromPage(), 1);
            last = std::min(printer.toPage(), last);
        }
        QPainter painter;
        if (first > last || !painter.begin(&printer))
            return false;
        const double dotsPerMm = printer.resolution() / 25.4;
        for (int page = first; page <= last; ++page) {
            if (page > first)
                printer.newPage();
            ReportPainter::paintPage(painter, document.pages[page - 1], dotsPerMm);
        }
        return painter.end();
    }
};

DialogPrintService dialogService;
PrintService* currentService = nullptr;

} // namespace

bool ReportPrinting::print(const ReportDocument& document, const QString& title, QWidget* parent) {
    return (currentService ? currentService : &dialogService)->print(document, title, parent);
}

PrintService* ReportPrinting::setService(PrintService* service) {
    PrintService* previous = currentService;
    currentService = service;
    return previous;
}

} // namespace qm
