#include "ScriptedServices.h"
#include "TempProgramFolder.h"
#include "core/Clock.h"
#include "reports/PrepareReport.h"
#include "reports/PreviewWindow.h"
#include "reports/ReportPrinting.h"
#include "ui/RememberedFolders.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace qm {
namespace {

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

class RecordingPrinter final : public PrintService {
public:
    bool print(const ReportDocument& document, const QString& title, QWidget*) override {
        printed << qMakePair(title, int(document.pages.size()));
        return true;
    }
    QList<QPair<QString, int>> printed;
};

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

TEST(ReportPreviewWindow, PrintGoesToTheService) {
    RecordingPrinter printer;
    PrintService* previous = ReportPrinting::setService(&printer);
    ReportPreviewWindow window(request(2));
    QTest::mouseClick(button(&window, "Print"), Qt::LeftButton);
    ReportPrinting::setService(previous);
    ASSERT_EQ(printer.printed.size(), 1);
    EXPECT_EQ(printer.printed[0], qMakePair(QStringLiteral("Register"), 2));
}

TEST(ReportPreviewWindow, ExportAsksForAFileNamedAfterTheReportInTheLastFolderUsed) {
    QTemporaryDir dir;
    test::messages().clear();
    test::files().clear();
    RememberFolder(FolderUse::PdfExport, QString());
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

// A print on the prepared main control opens its preview as PrepareReport left it.
TEST(WindowPreviewSink, ShowsAPreparedPrint) {
    test::TempProgramFolder folder;
    QFile file(folder.file("awr.rpt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"data": {"table": "school"},
      "bands": {"detail": {"height": 5, "items": [{"type": "field", "field": "school.name"}]}}})");
    file.close();

    QMdiArea area;
    area.show();
    WindowPreviewSink sink(&area);
    ReportPreviewSink* previous = ReportControl::setPreviewSink(&sink);
    ReportControl cr1(QStringLiteral("cr1"));
    cr1.setWindowCaption(QStringLiteral("Left over"));
    PrepareReport(cr1);
    cr1.setReportFile(folder.path() + QStringLiteral("\\awr.rpt"));
    cr1.setRunAction(1);

    ReportPreviewWindow* window = sink.lastWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("awr.rpt"));
    EXPECT_EQ(window->zoom(), 89);
    EXPECT_TRUE(window->parentWidget()->isMaximized());

    // A zoom set right after the run (ID cards, certificates) acts on the window it opened.
    cr1.zoomPreview(200);
    EXPECT_EQ(window->zoom(), 200);
    // Set before the next print, it waits for that print.
    cr1.setReportFile(folder.path() + QStringLiteral("/awr.rpt"));
    cr1.zoomPreview(50);
    EXPECT_EQ(window->zoom(), 200);
    ReportControl::setPreviewSink(previous);
}

} // namespace
} // namespace qm
