/*
 * Tests the report preview window and WindowPreviewSink, which opens previews as subwindows of an
 * MDI area. Helpers build a ReportDocument of N pages, each with one line of text, wrap it in a
 * PreviewRequest for control cr1, and find the window's buttons and page label by object name.
 * PdfPrinter stands in for the print service so that printing goes to a PDF file whose pages are
 * counted from its bytes. ProgressWatch polls the PagesInProgress dialog from a zero-interval
 * timer while a print or export runs, records what the dialog says and can cancel it at a chosen
 * page. The tests cover paging, zoom, progress and cancelling, proposed export names and folders,
 * and how the sink places, sizes, focuses and reuses previews.
 */
#include "ScriptedServices.h"
#include "TempProgramFolder.h"
#include "UiTestUtil.h"
#include "core/Clock.h"
#include "reports/PagesInProgress.h"
#include "reports/PrepareReport.h"
#include "reports/PreviewWindow.h"
#include "reports/ReportPrinting.h"
#include "ui/RememberedFolders.h"
#include "ui/WorkWindow.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPrinter>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace qm {
namespace {

// Each page is 210 by 297, the ratio the zoom test checks, and holds one text reading "Page text
// N" with N counting from 1. A count of 0 gives a document with no pages, which is the empty
// report.
ReportDocument pages(int count) {
    ReportDocument document;
    document.pageSize = QSizeF(210, 297);
    for (int i = 0; i < count; ++i) {
        Primitive text;
        text.rect = QRectF(10, 10, 100, 8);
        text.text = QStringLiteral("Page text %1").arg(i + 1);
        text.font.family = QStringLiteral("Arial");
        text.font.size = 10;
        ReportPage page;
        page.items << text;
        document.pages << page;
    }
    return document;
}

// The default caption "Register" becomes the window title and the printer document name in the
// tests. reportFile awr.rpt is what the title and proposed file name fall back to when the caption
// is empty.
PreviewRequest request(int pageCount, const QString& caption = QStringLiteral("Register")) {
    PreviewRequest r;
    r.control = QStringLiteral("cr1");
    r.caption = caption;
    r.reportFile = QStringLiteral("awr.rpt");
    r.zoom = 100;
    r.document = pages(pageCount);
    return r;
}

QPushButton* button(QWidget* form, const char* caption) {
    return form->findChild<QPushButton*>(QString::fromLatin1(caption));
}

QString pageText(QWidget* form) {
    return form->findChild<QLabel*>(QStringLiteral("lblPage"))->text();
}

// Which of First, Previous, Next, Last can be pressed.
QString enabledButtons(QWidget* form) {
    QString state;
    for (const char* caption : {"First", "Previous", "Next", "Last"})
        state += button(form, caption)->isEnabled() ? u'1' : u'0';
    return state;
}

// Prints to a PDF file instead of asking for a printer.
class PdfPrinter final : public PrintService {
public:
    explicit PdfPrinter(QString path) : m_path(std::move(path)) {}
    // Shows no dialog. It records the document name and page count the window asked with, so tests
    // can check them, and returns the range 1 to pages, so every page is printed.
    std::optional<PrintRange> setUp(QPrinter& printer, int pages, QWidget*) override {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(m_path);
        asked << qMakePair(printer.docName(), pages);
        return PrintRange{1, pages};
    }
    QList<QPair<QString, int>> asked;

private:
    QString m_path;
};

// The pages a PDF file holds.
int pdfPages(const QString& path) {
    // Returns -1 for an unreadable file, so it never equals an expected count. The trailing
    // newline in the pattern keeps the page tree's "/Type /Pages" entries from being counted as
    // pages.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    return int(file.readAll().count("/Type /Page\n"));
}

// Watches the progress of the print or export under way: what its dialog
// said, and the page it stops the work at (0: never).
class ProgressWatch : public QObject {
public:
    explicit ProgressWatch(int stopAt) : m_stopAt(stopAt) {
        // Setting a show-after of 0 makes the dialog appear at once, even for short work. The
        // previous value is saved and restored by the destructor, so the delay outside the watch's
        // scope is unchanged.
        m_previous = PagesInProgress::setShowAfter(0);
        // Runs whenever the work lets events run.
        m_timer.setInterval(0);
        connect(&m_timer, &QTimer::timeout, this, &ProgressWatch::look);
        m_timer.start();
    }
    ~ProgressWatch() override { PagesInProgress::setShowAfter(m_previous); }

    QStringList labels;
    int maximum = 0;

private:
    // Scans the top-level widgets for a visible dialog named PagesInProgress and records its
    // maximum. A label is added only when it differs from the last one recorded, so labels holds
    // the successive distinct texts. Once the value reaches m_stopAt the dialog is cancelled; for
    // example, a stop page of 5 on a 40-page export cancels at page 5.
    void look() {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* dialog = top->findChild<QProgressDialog*>(QStringLiteral("PagesInProgress"));
            if (!dialog || !dialog->isVisible())
                continue;
            maximum = dialog->maximum();
            if (labels.isEmpty() || labels.last() != dialog->labelText())
                labels << dialog->labelText();
            if (m_stopAt > 0 && dialog->value() >= m_stopAt)
                dialog->cancel();
        }
    }

    int m_stopAt;
    int m_previous;
    QTimer m_timer;
};

// Previous and Next stay on at a middle page, and the pair at each end turns off on the first and
// last pages.
TEST(ReportPreviewWindow, PagesThroughTheReport) {
    ReportPreviewWindow window(request(3));
    window.show();
    struct Step {
        const char* press; // null: the state when the window opens
        const char* label;
        const char* enabled;
    };
    const Step steps[] = {
        {nullptr, "Page 1 of 3", "0011"}, {"Next", "Page 2 of 3", "1111"},
        {"Next", "Page 3 of 3", "1100"},  {"Previous", "Page 2 of 3", "1111"},
        {"First", "Page 1 of 3", "0011"}, {"Last", "Page 3 of 3", "1100"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.label);
        if (s.press)
            QTest::mouseClick(button(&window, s.press), Qt::LeftButton);
        EXPECT_EQ(pageText(&window), QString::fromLatin1(s.label));
        EXPECT_EQ(enabledButtons(&window), QString::fromLatin1(s.enabled));
    }
}

// A single page offers no paging but can still be printed and exported. An empty report shows "No
// pages" and offers neither.
TEST(ReportPreviewWindow, SinglePageAndEmptyReportsOfferNoPaging) {
    const struct {
        int pages;
        const char* label;
        bool canOutput;
    } cases[] = {{1, "Page 1 of 1", true}, {0, "No pages", false}};
    for (const auto& c : cases) {
        ReportPreviewWindow window(request(c.pages));
        EXPECT_EQ(pageText(&window), QString::fromLatin1(c.label));
        EXPECT_EQ(enabledButtons(&window), QStringLiteral("0000"));
        EXPECT_EQ(button(&window, "Print")->isEnabled(), c.canOutput);
        EXPECT_EQ(button(&window, "Export to PDF")->isEnabled(), c.canOutput);
    }
}

TEST(ReportPreviewWindow, TitleIsTheCaptionOrElseTheReportFile) {
    const struct {
        const char* caption;
        const char* title;
    } cases[] = {{"Transport Report", "Transport Report"}, {"", "awr.rpt"}};
    for (const auto& c : cases) {
        ReportPreviewWindow window(request(1, QString::fromLatin1(c.caption)));
        EXPECT_EQ(window.windowTitle(), QString::fromLatin1(c.title));
    }
}

// The view is measured at zoom 200 and again at 100. Halving the zoom must halve both sides within
// a pixel, and the page keeps the 210:297 shape within 0.01.
TEST(ReportPreviewWindow, ZoomScalesThePage) {
    PreviewRequest r = request(1);
    r.zoom = 200;
    ReportPreviewWindow window(r);
    auto* view = window.findChild<ReportPageView*>();
    auto* zoomBox = window.findChild<QSpinBox*>(QStringLiteral("spnZoom"));
    EXPECT_EQ(zoomBox->value(), 200);
    const QSize atDouble = view->size();
    zoomBox->setValue(100);
    EXPECT_EQ(window.zoom(), 100);
    const QSize atFull = view->size();
    EXPECT_NEAR(atDouble.width(), 2 * atFull.width(), 1);
    EXPECT_NEAR(atDouble.height(), 2 * atFull.height(), 1);
    EXPECT_NEAR(atFull.width() / double(atFull.height()), 210.0 / 297.0, 0.01);
}

TEST(ReportPreviewWindow, PrintShowsItsProgressByPages) {
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("printed.pdf"));
    PdfPrinter printer(path);
    PrintService* previous = ReportPrinting::setService(&printer);
    // Twelve pages make enough steps for the progress labels to be seen changing.
    ReportPreviewWindow window(request(12));
    window.show();
    {
        ProgressWatch watch(0);
        QTest::mouseClick(button(&window, "Print"), Qt::LeftButton);
        EXPECT_EQ(watch.maximum, 12);
        ASSERT_FALSE(watch.labels.isEmpty());
        EXPECT_TRUE(watch.labels.first().startsWith(QStringLiteral("Printing page ")));
        EXPECT_EQ(watch.labels.last(), QStringLiteral("Printing page 12 of 12..."));
    }
    ReportPrinting::setService(previous);
    ASSERT_EQ(printer.asked.size(), 1);
    // The document name given to the printer is the caption, and the page count is the whole
    // report.
    EXPECT_EQ(printer.asked[0], qMakePair(QStringLiteral("Register"), 12));
    EXPECT_EQ(pdfPages(path), 12);
    // The progress dialog is destroyed once printing is done, not merely hidden.
    EXPECT_EQ(window.findChild<QProgressDialog*>(), nullptr) << "gone when done";
}

// A long export says how far it is and keeps the program's events running;
// stopped, it leaves no file, nor half of one.
TEST(ReportPreviewWindow, ALongExportShowsItsProgressAndCanBeStopped) {
    QTemporaryDir dir;
    test::messages().clear();
    const QString path = QDir(dir.path()).filePath(QStringLiteral("dues.pdf"));
    ReportPreviewWindow window(request(40));
    window.show();
    {
        // Stops the 40-page export at page 5. The last label must then fall short of "Exporting
        // page 40 of 40...".
        ProgressWatch watch(5);
        // Queues the path that the scripted save chooser returns, so no real dialog opens.
        test::files().queueChoice(path);
        QTest::mouseClick(button(&window, "Export to PDF"), Qt::LeftButton);
        EXPECT_EQ(watch.maximum, 40);
        ASSERT_FALSE(watch.labels.isEmpty());
        EXPECT_TRUE(watch.labels.first().startsWith(QStringLiteral("Exporting page ")));
        EXPECT_NE(watch.labels.last(), QStringLiteral("Exporting page 40 of 40..."));
    }
    // Hidden files are listed too, so a hidden temporary file left behind by the stopped export
    // would also fail the check.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    EXPECT_TRUE(test::messages().texts().isEmpty()) << "the user stopped it: nothing to say";

    {
        // The second export runs to the end over the same path and leaves exactly one file with
        // all 40 pages.
        ProgressWatch watch(0);
        test::files().queueChoice(path);
        QTest::mouseClick(button(&window, "Export to PDF"), Qt::LeftButton);
        EXPECT_EQ(watch.labels.last(), QStringLiteral("Exporting page 40 of 40..."));
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"dues.pdf"});
    EXPECT_EQ(pdfPages(path), 40);
    EXPECT_EQ(test::messages().texts(),
              QStringList{QStringLiteral("The report was saved as %1.").arg(path)});
}

TEST(ReportPreviewWindow, ExportAsksForAFileNamedAfterTheReportInTheLastFolderUsed) {
    QTemporaryDir dir;
    test::messages().clear();
    test::files().clear();
    // Clearing the remembered export folder makes the first chooser start in the home folder.
    RememberFolder(FolderUse::PdfExport, QString());
    // The caption "Dues: Class 1/A" is proposed as "Dues Class 1A.pdf": the colon and slash are
    // dropped.
    ReportPreviewWindow window(request(2, QStringLiteral("Dues: Class 1/A")));
    const QString first = QDir(dir.path()).filePath(QStringLiteral("dues.pdf"));

    test::files().queueChoice(first);
    QTest::mouseClick(button(&window, "Export to PDF"), Qt::LeftButton);
    // Cancelled: nothing more is written.
    QTest::mouseClick(button(&window, "Export to PDF"), Qt::LeftButton);

    const QList<test::ChooserRequest>& asked = test::files().asked();
    ASSERT_EQ(asked.size(), 2);
    for (const test::ChooserRequest& r : asked) {
        EXPECT_EQ(r.kind, test::ChooserRequest::Kind::SaveFile);
        EXPECT_EQ(r.caption, QStringLiteral("Export to PDF"));
        EXPECT_EQ(r.filter, QStringLiteral("PDF files|*.pdf"));
        EXPECT_EQ(r.proposedName, QStringLiteral("Dues Class 1A.pdf"));
    }
    EXPECT_EQ(asked[0].startFolder, QDir::homePath()); // nothing exported before
    EXPECT_EQ(asked[1].startFolder, dir.path());       // where the last export went

    // Only the first export wrote a file, and it begins with the PDF header.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"dues.pdf"});
    QFile pdf(first);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.readAll().startsWith("%PDF"));
    EXPECT_EQ(test::messages().texts(),
              QStringList{QStringLiteral("The report was saved as %1.").arg(first)});
}

TEST(ReportPreviewWindow, ProposedFileIsNamedByTheCaptionElseTheTemplate) {
    const struct {
        const char* caption;
        const char* reportName;
        const char* proposed;
    } cases[] = {
        {"Dues: Class 1/A", "Dues Slips", "Dues Class 1A.pdf"},
        {"", "Teachers' Salaries", "Teachers Salaries.pdf"},
        {"", "", "awr_rpt.pdf"},
        {"???", "", "Report.pdf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.proposed);
        test::files().clear();
        PreviewRequest r = request(1, QString::fromLatin1(c.caption));
        r.reportName = QString::fromLatin1(c.reportName);
        ReportPreviewWindow window(r);
        QTest::mouseClick(button(&window, "Export to PDF"), Qt::LeftButton);
        ASSERT_EQ(test::files().asked().size(), 1);
        EXPECT_EQ(test::files().asked()[0].proposedName, QString::fromLatin1(c.proposed));
    }
}

// Exporting into a folder that does not exist shows one Critical message, and that folder is not
// remembered for the next export.
TEST(ReportPreviewWindow, ExportIntoAMissingFolderIsRefused) {
    test::messages().clear();
    RememberFolder(FolderUse::PdfExport, QString());
    ReportPreviewWindow window(request(1));
    test::files().queueChoice(QStringLiteral("/nonexistent/folder/Register.pdf"));
    QTest::mouseClick(button(&window, "Export to PDF"), Qt::LeftButton);
    ASSERT_EQ(test::messages().shown().size(), 1);
    EXPECT_EQ(test::messages().shown()[0].icon, MessageIcon::Critical);
    EXPECT_TRUE(RememberedFolder(FolderUse::PdfExport).isEmpty());
}

TEST(WindowPreviewSink, OpensAWindowInTheAreaMaximisedOnlyWhenAsked) {
    QMdiArea area;
    area.resize(800, 600);
    area.show();
    WindowPreviewSink sink(&area);
    // State 2 must open maximised and state 0 must not. Each frame is closed so the loop ends with
    // an empty area.
    for (int state : {2, 0}) {
        PreviewRequest r = request(1);
        r.windowState = state;
        sink.show(r);
        ReportPreviewWindow* window = sink.lastWindow();
        ASSERT_NE(window, nullptr);
        auto* frame = qobject_cast<QMdiSubWindow*>(window->parentWidget());
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->mdiArea(), &area);
        EXPECT_EQ(frame->windowTitle(), QStringLiteral("Register"));
        EXPECT_EQ(frame->isMaximized(), state == 2);
        frame->close();
    }
    QCoreApplication::processEvents();
    EXPECT_TRUE(area.subWindowList().isEmpty());
}

// A preview not maximised opens whole inside the area with its page's width in
// view: at the zoom the report asks for where that fits, else narrowed to fit,
// as when the report asks for its zoom right after the run.
TEST(WindowPreviewSink, APreviewNotMaximisedOpensWholeShowingThePageWidth) {
    // A 1400x900 area has room for the page's width at zoom 89; a 600x500 area does not, so the
    // zoom must be narrowed.
    struct Case {
        QSize area;
        bool narrowed; // below the zoom asked for
    };
    const Case cases[] = {{QSize(1400, 900), false}, {QSize(600, 500), true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.area.width());
        QMdiArea area;
        area.resize(c.area);
        test::showActive(&area);
        WindowPreviewSink sink(&area);
        sink.show(request(2));
        sink.zoomLastPreview(89);
        test::settle();
        ReportPreviewWindow* window = sink.lastWindow();
        ASSERT_NE(window, nullptr);
        auto* frame = qobject_cast<QMdiSubWindow*>(window->parentWidget());
        ASSERT_NE(frame, nullptr);
        EXPECT_FALSE(frame->isMaximized());
        const QRect workArea = area.viewport()->rect();
        EXPECT_TRUE(workArea.contains(frame->geometry()))
            << frame->geometry().width() << 'x' << frame->geometry().height() << " in "
            << workArea.width() << 'x' << workArea.height();
        // The frame opens at the top-left corner of the area.
        EXPECT_EQ(frame->pos(), QPoint(0, 0));
        // The page's whole width is in view.
        auto* view = window->findChild<ReportPageView*>();
        auto* scroll = window->findChild<QScrollArea*>();
        EXPECT_LE(view->width(), scroll->viewport()->width());
        EXPECT_GT(view->width(), 0);
        if (c.narrowed) {
            EXPECT_LT(window->zoom(), 89);
            EXPECT_GT(window->zoom(), 10);
            // Fitted: a step wider would not have fitted.
            EXPECT_GT(view->width() * (window->zoom() + 2) / window->zoom(),
                      scroll->viewport()->width());
        } else {
            EXPECT_EQ(window->zoom(), 89);
            EXPECT_LT(frame->width(), workArea.width());   // no wider than the page needs
            EXPECT_EQ(frame->height(), workArea.height()); // a tall page takes the height
        }
    }
}

// The preview takes the keyboard as it opens: Page Down and Page Up turn its
// pages, whatever of it has the focus, and Esc closes it.
TEST(WindowPreviewSink, APreviewTakesTheKeyboard) {
    QMdiArea area;
    area.resize(800, 600);
    area.show();
    area.activateWindow();
    // Waiting until the area is active ensures that the preview's focus lands in a focus widget
    // the test can read.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&area));
    WindowPreviewSink sink(&area);
    sink.show(request(3));
    QPointer<ReportPreviewWindow> window = sink.lastWindow();
    ASSERT_NE(window, nullptr);
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    // The window gives focus to its scroll area on opening, so page keys work before anything is
    // clicked.
    EXPECT_TRUE(qobject_cast<QScrollArea*>(focus)) << focus->metaObject()->className();
    EXPECT_TRUE(window->isAncestorOf(focus));
    // Page Up and Page Down turn the pages, Home and End go to the first and
    // the last, from the pages and from the buttons alike.
    const struct {
        const char* focus; // a button given the focus first, if any
        Qt::Key key;
        const char* label;
    } steps[] = {
        {nullptr, Qt::Key_PageDown, "Page 2 of 3"}, {nullptr, Qt::Key_PageDown, "Page 3 of 3"},
        {nullptr, Qt::Key_PageDown, "Page 3 of 3"}, {nullptr, Qt::Key_PageUp, "Page 2 of 3"},
        {nullptr, Qt::Key_Home, "Page 1 of 3"},     {nullptr, Qt::Key_End, "Page 3 of 3"},
        {nullptr, Qt::Key_End, "Page 3 of 3"},      {nullptr, Qt::Key_Home, "Page 1 of 3"},
        {"Print", Qt::Key_End, "Page 3 of 3"},      {"Print", Qt::Key_Home, "Page 1 of 3"},
        {nullptr, Qt::Key_PageDown, "Page 2 of 3"}};
    // A PageDown past the last page and an End on the last page both stay on page 3. With the
    // Print button focused, Home and End still turn pages rather than being used by the button.
    for (const auto& step : steps) {
        SCOPED_TRACE(QKeySequence(step.key).toString().toStdString() + " to " + step.label);
        if (step.focus)
            button(window, step.focus)->setFocus(Qt::TabFocusReason);
        QTest::keyClick(QApplication::focusWidget(), step.key);
        EXPECT_EQ(pageText(window), QString::fromLatin1(step.label));
    }
    // From the zoom box too; there Home and End are the box's own.
    auto* zoom = window->findChild<QSpinBox*>(QStringLiteral("spnZoom"));
    zoom->setFocus();
    // In the zoom box, Home and End act on the box, so the page stays at 2.
    for (const Qt::Key key : {Qt::Key_Home, Qt::Key_End}) {
        QTest::keyClick(QApplication::focusWidget(), key);
        EXPECT_EQ(pageText(window), QStringLiteral("Page 2 of 3"));
    }
    // The box and the window agree on the zoom after the box's own keys.
    EXPECT_EQ(zoom->value(), window->zoom());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageUp);
    EXPECT_EQ(pageText(window), QStringLiteral("Page 1 of 3"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    // Runs the pending deferred deletions so that the QPointer shows the window destroyed by Esc.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
    EXPECT_TRUE(area.subWindowList().isEmpty());
}

// Print pressed again and again in a work window that stays maximised: the
// report's one preview comes to the front each time, never behind the window.
TEST(WindowPreviewSink, AReportPrintedAgainComesForwardInItsOwnWindow) {
    QMdiArea area;
    area.resize(800, 600);
    test::showActive(&area);
    // A maximised work window is made active before each print, as a clerk would leave it.
    auto* work = new WorkWindow(new QWidget, true);
    area.addSubWindow(work);
    work->showMaximized();
    test::settle();
    WindowPreviewSink sink(&area);
    // Counts only the frames that hold a preview, so the work window is never counted.
    auto previews = [&] {
        QList<QMdiSubWindow*> out;
        for (QMdiSubWindow* frame : area.subWindowList())
            if (qobject_cast<ReportPreviewWindow*>(frame->widget()))
                out << frame;
        return out;
    };
    PreviewRequest r = request(3);
    r.windowState = 2;
    for (int press = 1; press <= 3; ++press) {
        SCOPED_TRACE(press);
        area.setActiveSubWindow(work); // the clerk back at the work window
        test::settle();
        sink.show(r);
        test::settle();
        ASSERT_EQ(previews().size(), 1);
        EXPECT_EQ(area.activeSubWindow(), previews().first());
        // The last frame in stacking order is the topmost one, so the preview must be in front of
        // the maximised work window, not behind it.
        EXPECT_EQ(area.subWindowList(QMdiArea::StackingOrder).last(), previews().first());
        EXPECT_TRUE(previews().first()->isMaximized());
    }
    // The window keeps the page the clerk turned to.
    sink.lastWindow()->showPage(2);
    sink.show(r);
    EXPECT_EQ(sink.lastWindow()->currentPage(), 2);

    // Other pages are another report: a window of their own, in front.
    PreviewRequest other = request(2);
    other.windowState = 2;
    sink.show(other);
    test::settle();
    ASSERT_EQ(previews().size(), 2);
    EXPECT_EQ(area.activeSubWindow()->widget(), sink.lastWindow());
    EXPECT_EQ(sink.lastWindow()->pageCount(), 2);
    EXPECT_EQ(area.subWindowList(QMdiArea::StackingOrder).last(), area.activeSubWindow());
}

// A print on the prepared main control opens its preview as PrepareReport left it.
TEST(WindowPreviewSink, ShowsAPreparedPrint) {
    test::TempProgramFolder folder;
    // Writes a minimal awr.rpt naming the school table and one detail field, so the run has a real
    // report to load.
    QFile file(folder.file("awr.rpt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"data": {"table": "school"},
      "bands": {"detail": {"height": 5, "items": [{"type": "field", "field": "school.name"}]}}})");
    file.close();

    QMdiArea area;
    area.show();
    WindowPreviewSink sink(&area);
    // Makes this sink the target of every ReportControl preview, keeping the previous sink so it
    // can be put back.
    ReportPreviewSink* previous = ReportControl::setPreviewSink(&sink);
    ReportControl cr1(QStringLiteral("cr1"));
    // PrepareReport clears this caption, so the window's title falls back to the report file name,
    // awr.rpt.
    cr1.setWindowCaption(QStringLiteral("Left over"));
    PrepareReport(cr1);
    // The path is joined with a backslash; the test expects the report to be found all the same.
    cr1.setReportFile(folder.path() + QStringLiteral("\\awr.rpt"));
    // The run opens the preview immediately, so the window can be checked straight after this
    // call.
    cr1.setRunAction(1);

    ReportPreviewWindow* window = sink.lastWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("awr.rpt"));
    // The zoom of 89 and the maximised state are the values PrepareReport leaves on the control.
    EXPECT_EQ(window->zoom(), 89);
    EXPECT_TRUE(window->parentWidget()->isMaximized());

    // A zoom set right after the run (ID cards, certificates) acts on the window it opened.
    cr1.zoomPreview(200);
    EXPECT_EQ(window->zoom(), 200);
    // Set before the next print, it waits for that print.
    cr1.setReportFile(folder.path() + QStringLiteral("/awr.rpt"));
    // Once a new report file is set, the zoom is held for the next run, and the open window keeps
    // 200.
    cr1.zoomPreview(50);
    EXPECT_EQ(window->zoom(), 200);
    ReportControl::setPreviewSink(previous);
}

} // namespace
} // namespace qm
