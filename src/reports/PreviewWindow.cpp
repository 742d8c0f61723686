/*
 * Shows produced reports inside the main window's MDI area. ReportPreviewWindow keeps its own copy
 * of the document with the current page and zoom, and every change goes through refresh(), which
 * hands the page to ReportPageView and updates the label and buttons. WindowPreviewSink either
 * gives a new run to a preview already showing that report or opens a new WorkWindow, sizing one
 * that is not maximised with FitPreview. Export runs under PagesInProgress and remembers the
 * chosen folder.
 */
#include "reports/PreviewWindow.h"

#include "core/FileChooser.h"
#include "core/Messages.h"
#include "reports/PagesInProgress.h"
#include "reports/PreviewFit.h"
#include "reports/ReportPainter.h"
#include "reports/ReportPrinting.h"
#include "ui/Keys.h"
#include "ui/ReadingOrder.h"
#include "ui/RememberedFolders.h"
#include "ui/StyledButton.h"
#include "ui/WorkWindow.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QSpinBox>
#include <QVBoxLayout>
#include <functional>
#include <utility>

namespace qm {

namespace {

// Zoom limits for the spin box and setZoom; kMinZoom is also the least zoom FitPreview may choose.
constexpr int kMinZoom = 10;
constexpr int kMaxZoom = 400;

// The file name proposed for a report: its title, without the characters
// a file name cannot hold.
QString pdfFileName(const QString& title) {
    QString base;
    // Letters, digits, space, hyphen and underscore are kept, dots become underscores and all else
    // is dropped; e.g. "Fees 2.1/A" gives "Fees 2_1A.pdf".
    for (const QChar c : title) {
        if (c.isLetterOrNumber() || c == u' ' || c == u'-' || c == u'_')
            base.append(c);
        else if (c == u'.')
            base.append(u'_');
    }
    // simplified trims and collapses spaces; a title with nothing usable falls back to "Report".
    base = base.simplified();
    if (base.isEmpty())
        base = QStringLiteral("Report");
    return base + QStringLiteral(".pdf");
}

void complain(const QString& text) {
    Messages::showError(text);
}

} // namespace

ReportPageView::ReportPageView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("pageView"));
}

void ReportPageView::showPage(const ReportPage* page, const QSizeF& pageSizeMm, int zoom) {
    m_page = page;
    m_pageSize = pageSizeMm;
    m_zoom = zoom;
    resize(sizeHint());
    update();
}

double ReportPageView::dotsPerMm() const {
    // Logical dpi over 25.4 gives dots per millimetre, scaled by the zoom; at 96 dpi and 100 %
    // about 3.78.
    return logicalDpiX() / 25.4 * m_zoom / 100.0;
}

QSize ReportPageView::sizeHint() const {
    if (!m_page)
        return QSize(0, 0);
    // A 210 mm wide page at 96 dpi and 100 % comes to qRound(793.7), 794 pixels.
    return QSize(qRound(m_pageSize.width() * dotsPerMm()),
                 qRound(m_pageSize.height() * dotsPerMm()));
}

void ReportPageView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    if (m_page)
        ReportPainter::paintPage(painter, *m_page, dotsPerMm());
}

// m_title prefers the caption, then the template's name, then the file name; the window title
// skips the template's name.
ReportPreviewWindow::ReportPreviewWindow(const PreviewRequest& request, QWidget* parent)
    : QWidget(parent), m_document(request.document), m_request(request),
      m_title(!request.caption.isEmpty()      ? request.caption
              : !request.reportName.isEmpty() ? request.reportName
                                              : request.reportFile) {
    // The pages live only in m_document; the stored request keeps what showsAgain compares.
    m_request.document = {};
    setObjectName(QStringLiteral("ReportPreview"));
    setWindowTitle(request.caption.isEmpty() ? request.reportFile : request.caption);

    auto* bar = new QHBoxLayout;
    auto button = [&](const QString& caption) {
        auto* b = new StyledButton(caption, this);
        bar->addWidget(b);
        return b;
    };
    m_first = button(QStringLiteral("First"));
    m_previous = button(QStringLiteral("Previous"));
    m_next = button(QStringLiteral("Next"));
    m_last = button(QStringLiteral("Last"));
    m_pageLabel = new QLabel(this);
    m_pageLabel->setObjectName(QStringLiteral("lblPage"));
    bar->addWidget(m_pageLabel);
    m_zoomBox = new QSpinBox(this);
    m_zoomBox->setObjectName(QStringLiteral("spnZoom"));
    m_zoomBox->setRange(kMinZoom, kMaxZoom);
    m_zoomBox->setSuffix(QStringLiteral("%"));
    bar->addWidget(m_zoomBox);
    bar->addStretch();
    m_print = button(QStringLiteral("Print"));
    m_export = button(QStringLiteral("Export to PDF"));
    StyledButton* close = button(QStringLiteral("Close"));

    m_view = new ReportPageView;
    m_scroll = new QScrollArea(this);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_scroll->setWidget(m_view);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(m_scroll, 1);

    connect(m_first, &QPushButton::clicked, this, [this] { showPage(0); });
    connect(m_previous, &QPushButton::clicked, this, [this] { showPage(m_page - 1); });
    connect(m_next, &QPushButton::clicked, this, [this] { showPage(m_page + 1); });
    connect(m_last, &QPushButton::clicked, this, [this] { showPage(pageCount() - 1); });
    connect(m_zoomBox, &QSpinBox::valueChanged, this, &ReportPreviewWindow::setZoom);
    connect(m_print, &QPushButton::clicked, this, &ReportPreviewWindow::print);
    connect(m_export, &QPushButton::clicked, this, &ReportPreviewWindow::exportPdf);
    connect(close, &QPushButton::clicked, this, [this] { closeWindow(this); });

    // The preview takes the keyboard itself: it opens on its pages, Esc
    // closes it, Page Up and Page Down turn its pages, Home and End go to the
    // first and the last (the zoom box keeps them while one types in it).
    m_scroll->setFocusPolicy(Qt::StrongFocus);
    OpensOn(this, m_scroll);
    EscCloses(this);
    // Each key maps to a function, so its target page is worked out from m_page and pageCount when
    // the key is pressed.
    const std::pair<Qt::Key, std::function<int()>> turns[] = {
        {Qt::Key_PageUp, [this] { return m_page - 1; }},
        {Qt::Key_PageDown, [this] { return m_page + 1; }},
        {Qt::Key_Home, [] { return 0; }},
        {Qt::Key_End, [this] { return pageCount() - 1; }},
    };
    for (const auto& [key, page] : turns) {
        auto* turn = new QShortcut(QKeySequence(key), this);
        // The keys act only while focus is in this preview, so other previews in the area do not
        // react.
        turn->setContext(Qt::WidgetWithChildrenShortcut);
        connect(turn, &QShortcut::activated, this, [this, page] { showPage(page()); });
    }

    // -1 marks a report without pages; setZoom then refreshes, which draws the first page.
    m_page = pageCount() > 0 ? 0 : -1;
    setZoom(request.zoom);
}

void ReportPreviewWindow::showPage(int index) {
    // Out-of-range indexes are ignored, so Previous on the first page or Next on the last does
    // nothing.
    if (index < 0 || index >= pageCount())
        return;
    m_page = index;
    refresh();
}

void ReportPreviewWindow::setZoom(int percent) {
    m_zoom = std::clamp(percent, kMinZoom, kMaxZoom);
    refresh();
}

QSizeF ReportPreviewWindow::pageAtFullSize() const {
    const double dotsPerMm = m_view->logicalDpiX() / 25.4;
    // The page size is in millimetres; times the screen's dots per millimetre it gives pixels at
    // 100 %.
    return m_document.pageSize * dotsPerMm;
}

QSize ReportPreviewWindow::pageRoom() const {
    // The viewport with no scroll bars, less the vertical bar's width, so a page taller than the
    // room still shows its whole width.
    const QSize room = m_scroll->maximumViewportSize();
    return {room.width() - m_scroll->verticalScrollBar()->sizeHint().width(), room.height()};
}

void ReportPreviewWindow::refresh() {
    const bool any = m_page >= 0;
    // The view holds a pointer into m_document's pages, so replacing the document must be followed
    // by a refresh.
    m_view->showPage(any ? &m_document.pages[m_page] : nullptr, m_document.pageSize, m_zoom);
    m_pageLabel->setText(any ? QStringLiteral("Page %1 of %2").arg(m_page + 1).arg(pageCount())
                             : QStringLiteral("No pages"));
    m_first->setEnabled(any && m_page > 0);
    m_previous->setEnabled(any && m_page > 0);
    m_next->setEnabled(any && m_page < pageCount() - 1);
    m_last->setEnabled(any && m_page < pageCount() - 1);
    m_print->setEnabled(any);
    m_export->setEnabled(any);
    // Blocked so writing the clamped zoom back into the box does not call setZoom again.
    const QSignalBlocker quiet(m_zoomBox);
    m_zoomBox->setValue(m_zoom);
}

bool ReportPreviewWindow::showsAgain(const PreviewRequest& request) const {
    const ReportDocument& pages = request.document;
    // Only counts and the first page's texts are compared: two runs that differ past the first
    // page count as the same report.
    return request.control == m_request.control && request.reportFile == m_request.reportFile &&
           request.caption == m_request.caption && pages.pages.size() == m_document.pages.size() &&
           pages.rowCount == m_document.rowCount &&
           pages.textsOfFirstPages(1) == m_document.textsOfFirstPages(1);
}

void ReportPreviewWindow::takeRun(const PreviewRequest& request) {
    m_document = request.document;
    // Bounds the page by the new run's last page; with no pages it becomes -1.
    m_page = std::min(m_page, pageCount() - 1);
    refresh();
}

void ReportPreviewWindow::print() {
    if (pageCount() > 0)
        ReportPrinting::print(m_document, windowTitle(), this);
}

void ReportPreviewWindow::exportPdf() {
    if (pageCount() == 0)
        return;
    const QString path =
        FileChooser::saveFile(QStringLiteral("Export to PDF"), QStringLiteral("PDF files|*.pdf"),
                              RememberedFolderOrHome(FolderUse::PdfExport), pdfFileName(m_title));
    if (path.isEmpty())
        return;
    QString error;
    bool written = false;
    {
        // The progress dialog lives in its own block so it is gone before any message appears.
        PagesInProgress progress(this, QStringLiteral("Exporting"), pageCount());
        written = ReportPainter::writePdf(m_document, path, &error, progress.callback());
    }
    if (!written) {
        if (!error.isEmpty()) // else stopped by the user: nothing to say
            complain(error);
        return;
    }
    // Only a written export remembers its folder for the next one.
    RememberFolder(FolderUse::PdfExport, QFileInfo(path).absolutePath());
    Messages::show(QStringLiteral("The report was saved as %1.").arg(path));
}

void WindowPreviewSink::show(const PreviewRequest& request) {
    // A preview already showing the same report takes the new pages and comes forward, restored if
    // minimised, instead of opening another.
    for (QMdiSubWindow* frame : m_area->subWindowList()) {
        auto* shown = qobject_cast<ReportPreviewWindow*>(frame->widget());
        if (!shown || !shown->showsAgain(request))
            continue;
        shown->takeRun(request);
        if (frame->isMinimized())
            frame->showNormal();
        m_area->setActiveSubWindow(frame);
        frame->raise();
        m_last = shown;
        return;
    }
    auto* form = new ReportPreviewWindow(request);
    auto* window = new WorkWindow(form, false);
    m_area->addSubWindow(window);
    // Window state 2 means maximised; any other state shows a normal window fitted to the area.
    if (request.windowState == 2) {
        window->showMaximized();
    } else {
        window->show();
        fitInArea(form, request.zoom);
    }
    m_area->setActiveSubWindow(window);
    // m_last is a QPointer, so it turns null when that window closes.
    m_last = form;
}

void WindowPreviewSink::zoomLastPreview(int percent) {
    if (m_last)
        fitInArea(m_last, percent);
}

void WindowPreviewSink::fitInArea(ReportPreviewWindow* form, int askedZoom) {
    auto* frame = qobject_cast<QMdiSubWindow*>(form->parentWidget());
    // A form with no sub-window frame, or one maximised or minimised, only takes the zoom; nothing
    // is moved or resized.
    if (!frame || frame->isMaximized() || frame->isMinimized()) {
        form->setZoom(askedZoom);
        return;
    }
    // Chrome is what the frame adds beyond the page room: frame, title, button bar and the
    // vertical scroll bar's width.
    const QSize chrome = frame->size() - form->pageRoom();
    const PreviewFit fit =
        FitPreview(m_area->viewport()->size(), form->pageAtFullSize(), chrome, askedZoom, kMinZoom);
    form->setZoom(fit.zoom);
    // The fitted window goes to the area's top left corner.
    frame->setGeometry(QRect(QPoint(0, 0), fit.window));
}

} // namespace qm
