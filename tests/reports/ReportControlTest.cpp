/*
 * Drives ReportControl as a caller would: it sets a report file, selection, heading, caption and
 * display settings, then a run action. A successful run adds an entry to PrintLog and hands a
 * PreviewRequest to the installed preview sink. The fixture refills the school table, writes
 * t1.rpt into a temporary program folder, clears the print log and messages, installs a recording
 * sink and fixes today's date; TearDown puts the sink and the date back. The tests cover which
 * file names resolve, what each failure shows, what stays set between runs, and how side tables
 * and handed values print.
 */
#include "reports/ReportControl.h"

#include "ScriptedServices.h"
#include "TempProgramFolder.h"
#include "TestFiles.h"
#include "core/Clock.h"
#include "core/Log.h"
#include "db/Database.h"
#include "reports/PrepareReport.h"
#include "reports/PrintLog.h"

#include <QFile>
#include <gtest/gtest.h>

namespace qm {
namespace {

// Keeps every preview request in order, so a test can count previews and read each one's caption,
// zoom and window state.
class RecordingPreview final : public ReportPreviewSink {
public:
    void show(const PreviewRequest& request) override { shown << request; }
    QList<PreviewRequest> shown;
};

// Reads school sorted by name and prints the heading once, then one name per row, so a run's texts
// are the heading followed by the selected names in name order.
const char* kRoute = R"({
  "data": {"table": "school", "sort": [{"field": "school.name"}]},
  "bands": {
    "reportHeader": {"height": 10, "items": [{"type": "special", "special": "heading"}]},
    "detail": {"height": 5, "items": [{"type": "field", "field": "school.name"}]}
  }
})";

class ReportControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        Connection& db = DbConnection();
        db.exec("DELETE FROM school");
        // Two rows share the code R1 for the first selection; the third's code holds a quote,
        // written doubled in SQL, which the later selection must match.
        db.exec("INSERT INTO school (vno, name, Transport_Code) VALUES (1, 'Zed', 'R1'), "
                "(2, 'Amy', 'R1'), (3, 'Kim', 'R''2')");
        write("t1.rpt", kRoute);
        PrintLog::clear();
        test::messages().clear();
        // The sink that was installed before is kept so that TearDown can restore it; a fixed date
        // keeps date output the same on every run.
        previous = ReportControl::setPreviewSink(&preview);
        Clock::setToday(QDate(2024, 3, 5));
    }
    void TearDown() override {
        ReportControl::setPreviewSink(previous);
        Clock::setToday({});
    }
    // An ASSERT in this helper leaves only the helper, not the calling test, so a failed open
    // shows up as a failure while the test goes on.
    void write(const char* name, const QByteArray& bytes) {
        QFile file(folder.file(QString::fromUtf8(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    test::TempProgramFolder folder;
    RecordingPreview preview;
    ReportPreviewSink* previous = nullptr;
    // "trn_R" is the control name that PrintLog records for each print.
    ReportControl control{QStringLiteral("trn_R")};
};

TEST_F(ReportControlTest, RunProducesLogsAndPreviewsTheSelectedRows) {
    control.setReportFile(folder.path() + QStringLiteral("\\t1.rpt"));
    control.setDataFile(0, folder.file("main.mdb"));
    control.setLogonUser("Admin");
    control.setLogonPassword("secret\nsecret");
    control.setRecordSelection("{school.Transport_Code} = 'R1'");
    control.setReportHeading("Transport Report for R1");
    control.setWindowCaption("Route");
    control.setPreviewWindowState(2);
    control.zoomPreview(89);
    // Run action 1 prints and previews; action 0 at the end of the test adds nothing to the log.
    control.setRunAction(1);

    const PrintedReport printed = PrintLog::last();
    EXPECT_EQ(printed.control, QStringLiteral("trn_R"));
    EXPECT_EQ(printed.reportFile, QStringLiteral("t1.rpt"));
    EXPECT_EQ(printed.selection, QStringLiteral("{school.Transport_Code} = 'R1'"));
    EXPECT_EQ(printed.heading, QStringLiteral("Transport Report for R1"));
    EXPECT_EQ(printed.caption, QStringLiteral("Route"));
    // The heading comes first, then Amy and Zed in name order; Kim is left out by the selection.
    EXPECT_EQ(printed.texts, (QStringList{"Transport Report for R1", "Amy", "Zed"}));
    ASSERT_EQ(preview.shown.size(), 1);
    EXPECT_EQ(preview.shown[0].caption, QStringLiteral("Route"));
    EXPECT_EQ(preview.shown[0].zoom, 89);
    EXPECT_EQ(preview.shown[0].windowState, 2);
    EXPECT_TRUE(test::messages().texts().isEmpty());

    // The file, selection and display settings stay until set again; the
    // heading, caption and handed values were the first report's own.
    EXPECT_EQ(control.reportHeading(), QString());
    EXPECT_EQ(control.windowCaption(), QString());
    control.setRecordSelection("{school.Transport_Code} = 'R''2'");
    control.setRunAction(1);
    // The heading was forgotten after the first run, so the heading item prints an empty text; the
    // doubled quote in the formula matches Kim's code.
    EXPECT_EQ(PrintLog::last().texts, (QStringList{"", "Kim"}));
    EXPECT_EQ(PrintLog::last().heading, QString());
    ASSERT_EQ(preview.shown.size(), 2);
    EXPECT_EQ(preview.shown[1].caption, QString());
    // Zoom and window state carry over from the first run, while the caption does not.
    EXPECT_EQ(preview.shown[1].zoom, 89);
    EXPECT_EQ(preview.shown[1].windowState, 2);

    // A run that fails forgets them too.
    control.setReportHeading("Transport Report for nobody");
    control.setValue("from", QDate(2024, 1, 1));
    // A bare name that is not among the program's report files makes the run fail; the message it
    // shows is cleared below.
    control.setReportFile("missing.rpt");
    control.setRunAction(1);
    EXPECT_EQ(control.reportHeading(), QString());
    EXPECT_TRUE(control.values().isEmpty());
    test::messages().clear();

    control.setRunAction(0);
    // Only the first two runs printed: the failed run and action 0 added nothing.
    EXPECT_EQ(PrintLog::all().size(), 2);
}

// Accepted: the bare name in any letter case, or the folder's path with either separator. Refused:
// an empty name, an unlisted name, a parent-relative path, a subfolder, a path elsewhere, and a
// folder file that is not a report. Each accepted value resolves to the same file in the folder.
TEST_F(ReportControlTest, FileNamesAreTakenOnlyFromTheProgramFolderAndTheList) {
    const struct {
        QString value;
        bool accepted;
    } cases[] = {
        {"t1.rpt", true},
        {"T1.RPT", true},
        {folder.path() + "/t1.rpt", true},
        {folder.path() + "\\t1.rpt", true},
        {"", false},
        {"evil.rpt", false},
        {"../t1.rpt", false},
        {folder.path() + "/sub/t1.rpt", false},
        {"/etc/passwd", false},
        {folder.path() + "/main.mdb", false},
    };
    for (const auto& c : cases) {
        const auto path = ReportControl::resolveReportFile(c.value, nullptr);
        EXPECT_EQ(path.has_value(), c.accepted) << c.value.toStdString();
        if (path) {
            EXPECT_EQ(*path, folder.file("t1.rpt"));
        }
    }
}

// For each bad file or selection, run returns false, shows exactly one critical message containing
// the expected words, and nothing is printed or previewed.
TEST_F(ReportControlTest, FailuresShowWhyAndPrintNothing) {
    // F1.rpt has an unknown "script" key and cert.rpt is not JSON, so they fail in two different
    // ways when the template is read.
    write("F1.rpt", "{\"data\": {\"table\": \"school\"}, \"script\": \"x\"}");
    write("cert.rpt", "not json");
    const struct {
        const char* file;
        const char* selection;
        const char* message;
    } cases[] = {
        {"", "", "No report file is set"},
        {"../../etc/passwd", "", "not in the program folder"},
        {"notes.txt", "", "not one of the program's report files"},
        {"adm.rpt", "", "adm.rpt is missing from the program folder"},
        {"F1.rpt", "",
         "F1.rpt cannot be printed. The report template is wrong in the document: "
         "unknown key \"script\"."},
        {"cert.rpt", "", "cert.rpt cannot be printed. The report template is not readable"},
        {"t1.rpt", "{school.name = 'x'", "Error in the selection formula at character 1"},
        {"t1.rpt", "{teacher.name} = 'x'", "does not read the field {teacher.name}"},
        {"t1.rpt", "{school.vno} = 'x'", "a number compared with a text"},
    };
    for (const auto& c : cases) {
        test::messages().clear();
        control.setReportFile(c.file);
        control.setRecordSelection(c.selection);
        EXPECT_FALSE(control.run()) << c.file << " " << c.selection;
        ASSERT_EQ(test::messages().shown().size(), 1) << c.file;
        EXPECT_EQ(test::messages().shown()[0].icon, MessageIcon::Critical);
        EXPECT_TRUE(test::messages().texts()[0].contains(QLatin1String(c.message)))
            << test::messages().texts()[0].toStdString();
    }
    // Checked once after every case: none of the failures reached the log or the preview.
    EXPECT_TRUE(PrintLog::all().isEmpty());
    EXPECT_TRUE(preview.shown.isEmpty());
}

TEST_F(ReportControlTest, ADataFailureShowsTheReasonAndLogsTheStatement) {
    // With the table renamed, the query fails. It is renamed back before any ASSERT, because an
    // ASSERT that returns early would leave the table renamed for later tests.
    DbConnection().exec(QStringLiteral("ALTER TABLE school RENAME TO aside"));
    control.setReportFile("t1.rpt");
    EXPECT_FALSE(control.run());
    DbConnection().exec(QStringLiteral("ALTER TABLE aside RENAME TO school"));
    ASSERT_EQ(test::messages().texts().size(), 1);
    EXPECT_TRUE(test::messages().texts()[0].contains(QLatin1String("no such table: school")))
        << test::messages().texts()[0].toStdString();
    const QString log = QString::fromUtf8(test::readFile(Log::path()));
    // The last non-empty line of the log is this failure's entry, which gives the reason and the
    // SELECT statement that failed.
    const QString entry = log.split(QLatin1Char('\n'), Qt::SkipEmptyParts).last();
    EXPECT_TRUE(entry.contains(QLatin1String("The report could not read its data.")));
    EXPECT_TRUE(entry.contains(QLatin1String(" Statement: SELECT ")));
    EXPECT_TRUE(preview.shown.isEmpty());
}

// The class result's heading row comes from a side table; a ledger's period
// and opening balance are handed by the caller.
TEST_F(ReportControlTest, SideTablesAndHandedValuesPrint) {
    Connection& db = DbConnection();
    db.exec("DELETE FROM tmpresult");
    // From and To are quoted because both are SQL keywords.
    db.exec("INSERT INTO tmpresult (ExamName, ecode, \"From\", \"To\", Level) VALUES "
            "('First Term', 'FT', '2024-03-01', '2024-03-09', 'Five')");
    // tmpresult is read as a side table. The template declares two handed values, a date "from"
    // and a money "opening", and prints the side table's fields next to them.
    write("classResult.rpt", R"({
      "data": {"table": "school", "sort": [{"field": "school.vno"}], "side": ["tmpresult"]},
      "parameters": {"from": "date", "opening": "money"},
      "bands": {"reportHeader": {"height": 10, "items": [
        {"type": "field", "field": "tmpresult.ExamName"},
        {"type": "field", "field": "tmpresult.From", "format": "d MMM yyyy", "x": 40},
        {"type": "parameter", "parameter": "from", "x": 80},
        {"type": "parameter", "parameter": "opening", "format": "#,##0.00", "x": 120}]}}
    })");
    control.setReportFile("classResult.rpt");
    control.setValue("from", QDate(2024, 1, 2));
    // 12345678 minor units print as 1,234.57, so a minor unit is a ten-thousandth and the #,##0.00
    // format rounds to two places.
    control.setValue("opening", Money::fromMinorUnits(12345678));
    // A value the template does not declare is ignored and does not make the run fail.
    control.setValue("unused", QStringLiteral("left alone"));
    ASSERT_TRUE(control.run());
    // The side table's From takes its own format; the handed date has none and prints as
    // 02/01/2024.
    EXPECT_EQ(PrintLog::last().texts,
              (QStringList{"First Term", "1 Mar 2024", "02/01/2024", "1,234.57"}));

    // A text handed where the template declares a date fails the run, and the message names the
    // value and the type it needs.
    control.setValue("from", QStringLiteral("January"));
    EXPECT_FALSE(control.run());
    ASSERT_EQ(test::messages().texts().size(), 1);
    EXPECT_EQ(test::messages().texts()[0],
              QStringLiteral("classResult.rpt cannot be printed. The value \"from\" handed to the "
                             "report must be a date."));

    // PrepareReport empties the handed values, as the next line checks.
    PrepareReport(control);
    EXPECT_TRUE(control.values().isEmpty());
    db.exec("DELETE FROM tmpresult");
    control.setReportFile("classResult.rpt");
    ASSERT_TRUE(control.run());
    // With the side table empty and no values handed, all four items print empty texts instead of
    // failing.
    EXPECT_EQ(PrintLog::last().texts, (QStringList{"", "", "", ""}));
}

} // namespace
} // namespace qm
