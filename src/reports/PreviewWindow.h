#pragma once

#include "reports/ReportControl.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QMdiArea;
class QPushButton;
class QScrollArea;
class QSpinBox;

namespace qm {

// One page of a report, drawn at the window's zoom.
class ReportPageView : public QWidget {
    Q_OBJECT
public:
    explicit ReportPageView(QWidget* parent = nullptr);
    void showPage(const ReportPage* page, const QSizeF& pageSizeMm, int zoom);
    double dotsPerMm() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const ReportPage* m_page = nullptr;
    QSizeF m_pageSize;
    int m_zoom = 100;
};

// The window a report is shown in: its pages one at a time, with paging,
// zoom, printing and export to PDF.
class ReportPreviewWindow : public QWidget {
    Q_OBJECT
public:
    explicit ReportPreviewWindow(const PreviewRequest& request, QWidget* parent = nullptr);

    int pageCount() const { return int(m_document.pages.size()); }
    int currentPage() const { return m_page; } // 0-based; -1 without pages
    int zoom() const { return m_zoom; }
    const ReportDocument& document() const { return m_document; }

    void showPage(int index);
    void setZoom(int percent);
    // The page at 100 %, in this screen's pixels.
    QSizeF pageAtFullSize() const;
    // The room the window gives its page, less the scroll bar a tall page needs.
    QSize pageRoom() const;
    void print();
    void exportPdf();

    // Whether `request` is this window's report printed again: the same
    // control, file and caption, and the same pages as far as their count and
    // the first page's texts tell.
    bool showsAgain(const PreviewRequest& request) const;
    // The pages of that run in place of the ones shown, on the same page.
    void takeRun(const PreviewRequest& request);

private:
    void refresh();

    ReportDocument m_document;
    PreviewRequest m_request; // what was run, without its pages
    QString m_title;          // the caption, else the template's name: names an exported file
    int m_page = -1;
    int m_zoom = 100;
    QPushButton* m_first;
    QPushButton* m_previous;
    QPushButton* m_next;
    QPushButton* m_last;
    QPushButton* m_print;
    QPushButton* m_export;
    QLabel* m_pageLabel;
    QSpinBox* m_zoomBox;
    QScrollArea* m_scroll;
    ReportPageView* m_view;
};

// Shows each report in a preview window inside the main window, in front of
// the others; a report printed again comes forward in the window already
// showing it.  One not maximised opens at the area's top left corner, whole,
// showing its page's width (PreviewFit).  The main window installs one with
// ReportControl::setPreviewSink.
class WindowPreviewSink final : public ReportPreviewSink {
public:
    explicit WindowPreviewSink(QMdiArea* area) : m_area(area) {}
    void show(const PreviewRequest& request) override;
    void zoomLastPreview(int percent) override;
    // The window opened last, while it is open.
    ReportPreviewWindow* lastWindow() const { return m_last; }

private:
    // A preview not maximised is moved and sized to show its page's width
    // whole inside the area, at `askedZoom` or less.
    void fitInArea(ReportPreviewWindow* form, int askedZoom);

    QMdiArea* m_area;
    QPointer<ReportPreviewWindow> m_last;
};

} // namespace qm
