// The cash-book report of all 300,000 rows of the generated school against
// the best plain way to read and sort the same rows, in one run: time and
// peak memory.
//
// Each measurement runs in a child process of its own (fork), so that its
// peak resident memory is its own: wait4() hands back the child's rusage,
// whose ru_maxrss is that peak.  All children start from the same small
// parent, so the program's own libraries count in all alike.  Each is run
// five times, in turn; the medians of each kind are compared.
//
// The plain loops step a SELECT of the same rows (the columns the template
// prints, the cash book joined to its accounts, in the report's order) and
// read every value of every row, keeping none; one lets the engine walk the
// date index for the order, the other reads the table through and sorts,
// and the faster is the baseline.  The report reads the rows as the program
// does, on a thread of its own while the rows read so far are laid out, and
// then makes every page's items once, as printing walks them, without
// drawing.  Goals: time at most 1.3 times the baseline, peak memory at most 3
// times.
//
// Usage: report_rows_bench [school database]; without a path a sample
// school is written into a temporary folder first.
#include "SampleSchool.h"
#include "core/DbError.h"
#include "core/ProgramFolder.h"
#include "db/Connection.h"
#include "reports/DefaultTemplates.h"
#include "reports/ReportData.h"
#include "reports/ReportLayout.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace qm;

namespace {

constexpr double kTimeLimit = 1.3;
constexpr double kMemoryLimit = 3.0;
constexpr int kRepeats = 5;

struct Result {
    double seconds = 0;
    long peakKb = 0;
    long long rows = 0;
    long long pages = 0;
    long long rowBytes = 0;
};

ReportTemplate cashBookTemplate() {
    for (const ReportTemplateRow& row : DefaultReportTemplates()) {
        if (row.isDefault && row.fileName == QLatin1String("trans.rpt")) {
            QString error;
            if (auto parsed = ReportTemplate::parse(row.file, &error))
                return *parsed;
            throw std::runtime_error(error.toStdString());
        }
    }
    throw std::runtime_error("no default trans.rpt");
}

// What a child reports through its pipe.
struct Reply {
    double seconds;
    long long rows;
    long long pages;
    long long rowBytes; // what the report's rows take
};

Reply plainLoop(const QString& path, const QString& order) {
    Connection db;
    db.open(path, DatabaseKey());
    QElapsedTimer timer;
    timer.start();
    Statement st = db.prepare(
        QStringLiteral(
            "SELECT transactions.TransactionDate, transactions.TransactionNumber, "
            "Accounts.AccountName, transactions.Description, transactions.DepositAmount, "
            "transactions.WithdrawalAmount FROM transactions LEFT JOIN Accounts ON "
            "transactions.AccountID = Accounts.AccountNumber ORDER BY ") +
        order);
    long long rows = 0;
    qsizetype seen = 0;
    while (st.step()) {
        for (int i = 0; i < st.columnCount(); ++i)
            seen += st.value(i).toString().size();
        ++rows;
    }
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    return {seconds, rows, seen > 0 ? 0 : -1, 0};
}

// In the order of the date index, which the engine walks.
Reply indexOrderLoop(const QString& path) {
    return plainLoop(path, QStringLiteral("transactions.TransactionDate, "
                                          "transactions.TransactionNumber, transactions.rowid"));
}

// The table read through once and sorted.
Reply sortedLoop(const QString& path) {
    return plainLoop(path, QStringLiteral("+transactions.TransactionDate, "
                                          "+transactions.TransactionNumber, +transactions.rowid"));
}

Reply report(const QString& path) {
    Connection db;
    db.open(path, DatabaseKey());
    const ReportTemplate t = cashBookTemplate();
    QElapsedTimer timer;
    timer.start();
    LayoutContext context;
    context.printDate = QDate(2025, 1, 1);
    context.basic = ReadBasicRow(db);
    QString error;
    auto read =
        ReadAndLayOutReport(db, t, *SelectionFormula::parse(QString(), nullptr), context, &error);
    if (!read)
        throw std::runtime_error(error.toStdString());
    const ReportDocument doc = std::move(*read);
    const QStringList logged = doc.textsOfFirstPages(20);
    qsizetype seen = logged.size();
    for (const ReportPage& page : doc.pages)
        page.items.forEach([&](const Primitive& p) { seen += p.text.size(); });
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    return {seconds, doc.rowCount, seen > 0 ? doc.pages.size() : -1, doc.rowBytes};
}

Result measure(Reply (*work)(const QString&), const QString& path) {
    int fds[2];
    if (pipe(fds) != 0)
        throw std::runtime_error("no pipe");
    const pid_t child = fork();
    if (child < 0)
        throw std::runtime_error("no fork");
    if (child == 0) {
        close(fds[0]);
        Reply reply{};
        int status = 0;
        try {
            reply = work(path);
        } catch (const DbError& e) {
            std::fprintf(stderr, "failed: %s\n", qPrintable(e.message()));
            status = 1;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "failed: %s\n", e.what());
            status = 1;
        }
        if (write(fds[1], &reply, sizeof reply) != ssize_t(sizeof reply))
            status = 1;
        _exit(status);
    }
    close(fds[1]);
    Reply reply{};
    const bool read_ = read(fds[0], &reply, sizeof reply) == ssize_t(sizeof reply);
    close(fds[0]);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    if (!read_ || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("a measurement failed");
    return {reply.seconds, usage.ru_maxrss, reply.rows, reply.pages, reply.rowBytes};
}

bool goal(const char* what, double report, double loop, const char* unit, double limit) {
    const double ratio = loop > 0 ? report / loop : 0;
    const bool met = loop > 0 && ratio <= limit;
    std::printf("%-12s report %10.2f %s, plain loop %10.2f %s, ratio %.2f (limit %.2f): %s\n", what,
                report, unit, loop, unit, ratio, limit, met ? "met" : "MISSED");
    return met;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    QString path;
    try {
        if (argc > 1) {
            path = QString::fromLocal8Bit(argv[1]);
        } else {
            path = dir.filePath(QStringLiteral("school.mdb"));
            std::printf("Writing a sample school...\n");
            std::fflush(stdout);
            WriteSampleSchool(path, DatabaseKey());
        }
        std::fflush(stdout);
        Result rep;
        std::vector<double> indexTimes, sortTimes, reportTimes;
        std::vector<double> indexPeaks, sortPeaks, reportPeaks;
        long long loopRows = 0;
        for (int i = 0; i < kRepeats; ++i) {
            const Result byIndex = measure(indexOrderLoop, path);
            const Result sorted = measure(sortedLoop, path);
            const Result r = measure(report, path);
            indexTimes.push_back(byIndex.seconds);
            sortTimes.push_back(sorted.seconds);
            reportTimes.push_back(r.seconds);
            indexPeaks.push_back(double(byIndex.peakKb));
            sortPeaks.push_back(double(sorted.peakKb));
            reportPeaks.push_back(double(r.peakKb));
            if (byIndex.rows != sorted.rows)
                throw std::runtime_error("the two plain loops read different rows");
            loopRows = sorted.rows;
            rep.rows = r.rows;
            rep.pages = r.pages;
            rep.rowBytes = r.rowBytes;
        }
        // The faster plain way is the baseline, its own peak with it.
        const bool sortFaster = median(sortTimes) <= median(indexTimes);
        Result loop;
        loop.seconds = sortFaster ? median(sortTimes) : median(indexTimes);
        loop.peakKb = long(sortFaster ? median(sortPeaks) : median(indexPeaks));
        loop.rows = loopRows;
        rep.seconds = median(reportTimes);
        rep.peakKb = long(median(reportPeaks));
        std::printf("Plain loops (medians of %d): in index order %.2f s, read through and sorted "
                    "%.2f s; the baseline is the %s\n",
                    kRepeats, median(indexTimes), median(sortTimes),
                    sortFaster ? "sorted one" : "one in index order");
        std::printf("Cash-book report: %lld rows on %lld pages (plain loop: %lld rows); the "
                    "report's rows hold %.1f MB\n",
                    rep.rows, rep.pages, loop.rows, double(rep.rowBytes) / (1024 * 1024));
        bool met = rep.rows == loop.rows;
        if (!met)
            std::printf("The report and the loop read different rows: MISSED\n");
        met = goal("time", rep.seconds, loop.seconds, "s ", kTimeLimit) && met;
        met = goal("peak memory", double(rep.peakKb) / 1024, double(loop.peakKb) / 1024, "MB",
                   kMemoryLimit) &&
              met;
        return met ? 0 : 1;
    } catch (const DbError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
    }
    return 1;
}
