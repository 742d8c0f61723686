// Laying out the default dues list, dues slip and student ID card templates
// from rows made in memory and held as a report holds the rows it reads, so
// only the layout is measured.  After the runs it prints
// each report's rows per second and fails when a dues list of 5,000 rows
// costs more per row than 1.5 times one of 500 rows.
#include "reports/DefaultTemplates.h"
#include "reports/ReportData.h"
#include "reports/ReportLayout.h"
#include "reports/ReportTemplate.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <malloc.h>
#include <map>
#include <stdexcept>

using namespace qm;

namespace {

constexpr int kSmallList = 500;
constexpr int kLargeList = 5000;
constexpr int kCards = 2000;
constexpr int kClassSize = 40;

ReportTemplate defaultTemplate(const char* fileName) {
    for (const ReportTemplateRow& row : DefaultReportTemplates()) {
        if (row.isDefault && row.fileName == QLatin1String(fileName)) {
            QString error;
            if (auto parsed = ReportTemplate::parse(row.file, &error))
                return *parsed;
            throw std::runtime_error(error.toStdString());
        }
    }
    throw std::runtime_error(std::string("no default template for ") + fileName);
}

QByteArray smallPng(Qt::GlobalColor color) {
    QImage image(24, 30, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

LayoutContext context() {
    LayoutContext c;
    c.heading = QStringLiteral("Student ID Cards");
    c.printDate = QDate(2024, 3, 5);
    c.basic = {{QStringLiteral("basic.schoolname"), QStringLiteral("Green Valley School")},
               {QStringLiteral("basic.schooladdress"), QStringLiteral("12 Canal Road, Lahore")},
               {QStringLiteral("basic.logo"), smallPng(Qt::darkGreen)}};
    return c;
}

// Classes of forty, in the order the query sorts them (class, then number).
QString className(int i) {
    return QStringLiteral("Class %1").arg(i / kClassSize, 4, 10, QLatin1Char('0'));
}

QList<FormulaRow> duesRows(int count) {
    QList<FormulaRow> rows;
    rows.reserve(count);
    for (int i = 0; i < count; ++i) {
        const double admission = (i % 3) * 500.0;
        const double annual = 1200.0 + (i % 5) * 100;
        const double registration = (i % 2) * 250.0;
        rows << FormulaRow{
            {QStringLiteral("dues.vno"), qint64(1000 + i)},
            {QStringLiteral("school.vno"), qint64(1000 + i)},
            {QStringLiteral("school.class"), className(i)},
            {QStringLiteral("school.name"), QStringLiteral("Student %1").arg(i)},
            {QStringLiteral("school.fname"), QStringLiteral("Father %1").arg(i)},
            {QStringLiteral("school.mobile"), QStringLiteral("0300-%1").arg(i, 7, 10, QChar('0'))},
            {QStringLiteral("dues.admdue"), admission},
            {QStringLiteral("dues.annualdue"), annual},
            {QStringLiteral("dues.regdue"), registration},
            {QStringLiteral("dues.tot"), qint64(admission + annual + registration)},
        };
    }
    return rows;
}

// The dues slips' rows: a school year of tuition, transport and hostel dues,
// the total and its words.
QList<FormulaRow> slipRows(int count) {
    static const char* const months[] = {"apr", "may", "jun", "jul", "aug", "sep",
                                         "oct", "nov", "dec", "jan", "feb", "mar"};
    QList<FormulaRow> rows = duesRows(count);
    for (int i = 0; i < count; ++i) {
        FormulaRow& row = rows[i];
        for (int k = 0; k < 12; ++k) {
            const QString month = QLatin1String(months[k]);
            row.insert(QStringLiteral("dues.%1due").arg(month), 1500.0 + 100 * (i % 4));
            row.insert(QStringLiteral("dues.%1trdue").arg(month), (i % 3) * 250.0);
            row.insert(QStringLiteral("dues.%1hdue").arg(month), k == 0 ? 2000.0 : 0.0);
        }
        row.insert(QStringLiteral("dues.totwords"),
                   QStringLiteral("Twenty-Four Thousand Seven Hundred Fifty"));
        row.insert(QStringLiteral("school.location"),
                   QStringLiteral("House %1 Street %2 Model Town").arg(i % 500).arg(i % 40));
    }
    return rows;
}

QList<FormulaRow> cardRows(int count) {
    const QByteArray photo = smallPng(Qt::gray);
    QList<FormulaRow> rows;
    rows.reserve(count);
    for (int i = 0; i < count; ++i) {
        rows << FormulaRow{
            {QStringLiteral("school.vno"), qint64(1000 + i)},
            {QStringLiteral("school.class"), className(i)},
            {QStringLiteral("school.name"), QStringLiteral("Student %1").arg(i, 5, 10, QChar('0'))},
            {QStringLiteral("school.fname"), QStringLiteral("Father %1").arg(i)},
            {QStringLiteral("school.birth_date"), QDate(2012, 1, 1).addDays(i % 1500)},
            {QStringLiteral("school.blood_type"), QStringLiteral("B+")},
            {QStringLiteral("school.mobile"), QStringLiteral("0300-%1").arg(i, 7, 10, QChar('0'))},
            {QStringLiteral("school.picture"), photo},
        };
    }
    return rows;
}

// The rows are held as the program reads them for a report (ReportRows),
// made once: the layout is timed, not the made-up rows' conversion.
ReportRows heldRows(const ReportTemplate& report, const QList<FormulaRow>& rows) {
    ReportRows held(UsedColumns(report));
    held.reserve(rows.size());
    QVariantList values;
    for (const FormulaRow& row : rows) {
        values.clear();
        for (const ReportRows::Column& c : held.columns())
            values << row.value(c.field);
        held.append(values);
    }
    return held;
}

void layOut(benchmark::State& state, const char* fileName,
            QList<FormulaRow> (*makeRows)(int count)) {
    const ReportTemplate report = defaultTemplate(fileName);
    const QList<FormulaRow> made = makeRows(int(state.range(0)));
    const ReportRows rows = heldRows(report, made);
    const LayoutContext ctx = context();
    qsizetype pages = 0;
    for (auto _ : state) {
        // The report is handed rows of its own, as a read gives them.
        state.PauseTiming();
        ReportRows own(rows);
        state.ResumeTiming();
        const ReportDocument doc = LayoutReport(report, std::move(own), ctx);
        pages = doc.pages.size();
        benchmark::DoNotOptimize(pages);
    }
    state.counters["rows_per_s"] =
        benchmark::Counter(double(rows.size()), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["rows"] = double(rows.size());
    state.counters["pages"] = double(pages);
}

void BM_DuesList(benchmark::State& state) {
    layOut(state, "dueslist.rpt", duesRows);
}

// Three slips a page.
void BM_DuesSlips(benchmark::State& state) {
    layOut(state, "dues.rpt", slipRows);
}

void BM_IdCards(benchmark::State& state) {
    layOut(state, "stud_ID.rpt", cardRows);
}

// Each size keeps its fastest repetition: the least disturbed by whatever
// else the machine is doing.
BENCHMARK(BM_DuesList)
    ->Arg(kSmallList)
    ->Arg(kLargeList)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.3)
    ->Repetitions(3);
BENCHMARK(BM_DuesSlips)
    ->Arg(kSmallList)
    ->Arg(kLargeList)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.3)
    ->Repetitions(3);
BENCHMARK(BM_IdCards)->Arg(kCards)->Unit(benchmark::kMillisecond)->MinTime(0.3)->Repetitions(3);

struct Fastest {
    double msPerRun = 0;
    double rows = 0;
};

class LinearityReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;
            const std::string key = run.run_name.function_name + "/" + run.run_name.args;
            const double ms = run.GetAdjustedRealTime();
            auto it = fastest.find(key);
            if (it == fastest.end() || ms < it->second.msPerRun) {
                const auto rows = run.counters.find("rows");
                fastest[key] = {ms, rows == run.counters.end() ? 0.0 : double(rows->second)};
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, Fastest> fastest;
};

} // namespace

int main(int argc, char** argv) {
    // Memory a run frees stays with the process for the next run, at every
    // size alike.  Otherwise the allocator hands the large lists' pages back
    // after each run and faults them in again at the next, while the small
    // lists reuse theirs, and the comparison per row measures the allocator.
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    LinearityReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    for (const auto& [key, best] : reporter.fastest)
        std::printf("%s: fastest %.2f ms, %.0f rows/s\n", key.c_str(), best.msPerRun,
                    best.msPerRun > 0 ? best.rows * 1000 / best.msPerRun : 0.0);

    const std::string small = "BM_DuesList/" + std::to_string(kSmallList);
    const std::string large = "BM_DuesList/" + std::to_string(kLargeList);
    if (!reporter.fastest.count(small) || !reporter.fastest.count(large))
        return 0; // filtered out: nothing to compare
    const double smallPerRow = reporter.fastest[small].msPerRun / kSmallList;
    const double largePerRow = reporter.fastest[large].msPerRun / kLargeList;
    if (smallPerRow <= 0 || largePerRow <= 0) {
        std::printf("Dues list: no timing to compare\n");
        return 1;
    }
    const double ratio = largePerRow / smallPerRow;
    std::printf("Dues list per row: %d rows %.2f us, %d rows %.2f us, ratio %.2f (limit 1.50)\n",
                kLargeList, largePerRow * 1000, kSmallList, smallPerRow * 1000, ratio);
    return ratio <= 1.5 ? 0 : 1;
}
