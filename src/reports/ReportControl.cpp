/*
 * Runs a report on a named control: the file is checked against the program's known report files,
 * the template is parsed and checked against the handed values, the selection formula is parsed,
 * and the data is read and laid out through the program's database connection. Each failure shows
 * an error and ends the run. A successful run is logged in PrintLog and handed to the process-wide
 * preview sink, if one is set; run() then clears heading, caption and values.
 */
#include "reports/ReportControl.h"

#include "core/Clock.h"
#include "core/DbError.h"
#include "core/Failures.h"
#include "core/FileKind.h"
#include "core/Messages.h"
#include "core/ProgramFolder.h"
#include "db/Database.h"
#include "reports/DefaultTemplates.h"
#include "reports/PrintLog.h"
#include "reports/ReportData.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace qm {

namespace {

ReportPreviewSink*& previewSink() {
    // One sink for all controls; while it is null, runs are logged but shown nowhere.
    static ReportPreviewSink* sink = nullptr;
    return sink;
}

void complain(const QString& text) {
    Messages::showError(text);
}

bool sameFolder(const QString& a, const QString& b) {
    const QFileInfo x(a), y(b);
    const QString cx = x.canonicalFilePath(), cy = y.canonicalFilePath();
    // Canonical paths resolve links but are empty for paths that do not exist; then cleaned
    // absolute paths are compared.
    if (!cx.isEmpty() && !cy.isEmpty())
        return cx == cy;
    return QDir::cleanPath(x.absoluteFilePath()) == QDir::cleanPath(y.absoluteFilePath());
}

} // namespace

ReportControl::ReportControl(QString name) : m_name(std::move(name)) {}

const QStringList& ReportControl::reportFiles() {
    // Built once, on first use, from the default templates' file names.
    static const QStringList files = DefaultReportFileNames();
    return files;
}

QString ReportControl::knownReportFile(const QString& fileName) {
    for (const QString& known : reportFiles()) {
        // Matches without regard to case and returns the list's own spelling.
        if (known.compare(fileName, Qt::CaseInsensitive) == 0)
            return known;
    }
    return {};
}

std::optional<QString> ReportControl::resolveReportFile(const QString& value, QString* error) {
    auto refuse = [&](const QString& text) -> std::optional<QString> {
        if (error)
            *error = text;
        return std::nullopt;
    };
    if (value.trimmed().isEmpty())
        return refuse(QStringLiteral("No report file is set for this report."));
    QString path = value.trimmed();
    // Backslashes become slashes so Windows-style paths split at their last separator too.
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const int slash = int(path.lastIndexOf(QLatin1Char('/')));
    const QString fileName = path.mid(slash + 1);
    // A bare file name has no folder to check; one with a folder must name the program folder.
    if (slash >= 0 && !sameFolder(path.left(slash), ProgramFolder::path()))
        return refuse(
            QStringLiteral("The report file \"%1\" is not in the program folder.").arg(value));
    const QString known = knownReportFile(fileName);
    // The path is built from the listed spelling inside the program folder, not from the given
    // value.
    if (!known.isEmpty())
        return ProgramFolder::file(known);
    return refuse(QStringLiteral("\"%1\" is not one of the program's report files.").arg(fileName));
}

ReportPreviewSink* ReportControl::setPreviewSink(ReportPreviewSink* sink) {
    ReportPreviewSink* previous = previewSink();
    previewSink() = sink;
    return previous;
}

void ReportControl::setRunAction(int action) {
    // Only action 1 runs; any other value is ignored.
    if (action == 1)
        run();
}

bool ReportControl::run() {
    const bool produced = produce();
    m_heading.clear();
    m_caption.clear();
    m_values.clear();
    return produced;
}

bool ReportControl::produce() {
    QString error;
    const auto path = resolveReportFile(m_reportFile, &error);
    if (!path) {
        complain(error);
        return false;
    }
    const QString fileName = QFileInfo(*path).fileName();
    // A missing file (None) goes on to the open, which reports it as missing.
    if (const FileKind kind = FileKindAt(*path); kind != FileKind::None && kind != FileKind::File) {
        // Never opened: a named pipe's open waits for good.
        complain(QStringLiteral("%1 cannot be printed. %2")
                     .arg(fileName, NotAFileMessage(QDir::toNativeSeparators(*path), kind)));
        return false;
    }
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly)) {
        complain(
            QStringLiteral("The report file %1 is missing from the program folder.").arg(fileName));
        return false;
    }
    const auto report = ReportTemplate::parse(file.readAll(), &error);
    if (!report) {
        complain(QStringLiteral("%1 cannot be printed. %2").arg(fileName, error));
        return false;
    }
    if (!report->checkValues(m_values, &error)) {
        complain(QStringLiteral("%1 cannot be printed. %2").arg(fileName, error));
        return false;
    }
    FormulaError formulaError;
    const auto formula = SelectionFormula::parse(m_selection, &formulaError);
    if (!formula) {
        complain(formulaError.message);
        return false;
    }

    LayoutContext context;
    context.heading = m_heading;
    context.printDate = Clock::today();
    context.values = m_values;
    std::optional<ReportDocument> document;
    try {
        Connection& db = DbConnection();
        context.basic = ReadBasicRow(db);
        // Each side table the template names adds one row to the layout context.
        for (const QString& table : report->sideTables)
            context.side.insert(ReadOneRow(db, table));
        document = ReadAndLayOutReport(db, *report, *formula, context, &error);
    } catch (const DbError& e) {
        LogFailure(QStringLiteral("The report could not read its data."), e);
        complain(QStringLiteral("The report could not read its data: %1").arg(e.message()));
        return false;
    }
    if (!document) {
        complain(error);
        return false;
    }

    PreviewRequest request;
    request.control = m_name;
    request.caption = m_caption;
    request.reportFile = fileName;
    request.reportName = report->name;
    request.zoom = m_zoom;
    request.windowState = m_windowState;
    request.document = std::move(*document);

    PrintedReport printed;
    printed.control = m_name;
    printed.reportFile = fileName;
    printed.selection = m_selection;
    printed.heading = m_heading;
    printed.caption = m_caption;
    printed.zoom = m_zoom;
    printed.windowState = m_windowState;
    // Only the first kPagesKept pages' texts are copied into the log.
    printed.texts = request.document.textsOfFirstPages(PrintedReport::kPagesKept);
    PrintLog::record(printed);

    // The log is written before the sink shows, so a run is recorded even with no sink installed.
    if (ReportPreviewSink* sink = previewSink())
        sink->show(request);
    // From now on zoomPreview also reaches the sink's last preview.
    m_justRan = true;
    return true;
}

void ReportControl::zoomPreview(int percent) {
    m_zoom = percent;
    // Before any successful run, the zoom is only stored for the next run's request.
    if (m_justRan) {
        if (ReportPreviewSink* sink = previewSink())
            sink->zoomLastPreview(percent);
    }
}

} // namespace qm
