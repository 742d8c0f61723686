// One dashboard refresh after a receipt, as the timer runs it once a cash-book
// row was added, on generated schools of 5,000 students with photographs and
// cash books of 3,000,000 and of 300,000 rows, against a baseline in the
// same run: one plain pass of SUM over the session's fee table (the columns
// the dashboard sums, students on roll), timed in turn with the refresh.
// Medians of each.  Prints each goal as met or missed and exits with 1 on a
// miss:
//   - the refresh after a receipt costs at most 2 times the plain SUM pass;
//   - it costs at most 1.2 times as much at 3,000,000 cash-book rows as at 300,000.
// The first refresh, which sums the whole cash book once, and the engine's
// exact SUM pass are printed beside them.
#include "BenchSupport.h"
#include "SampleSchool.h"
#include "dashboard/DashboardFigures.h"
#include "db/Connection.h"
#include "db/SchemaSetup.h"
#include "schema/Identifiers.h"
#include "schema/Indexes.h"

#include <QCoreApplication>
#include <QDate>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <vector>

using namespace qm;

namespace {

constexpr int kRepeats = 21;
constexpr int kStudents = 5000;
const QString kKey = QStringLiteral("bench-key");

struct Timing {
    double afterReceipt = 0; // seconds, median
    double plainPass = 0;    // seconds, median
    double exactPass = 0;    // seconds, median of the engine's exact sums
    double first = 0;        // seconds, the first refresh
};

// The session columns the dashboard sums, each summed by `sum`.
QString sessionPass(const QString& session, const QString& sum) {
    QStringList sums;
    const QStringList columns = DashboardSessionColumns();
    for (const QString& column : columns)
        sums << sum.arg(quoteIdentifier(column));
    return QStringLiteral("SELECT %1 FROM %2 WHERE inschool = 1")
        .arg(sums.join(QLatin1String(", ")), sessionTable(session));
}

Timing measure(const QTemporaryDir& folder, int cashBookRows) {
    const QString path = folder.filePath(QStringLiteral("school-%1.mdb").arg(cashBookRows));
    SampleSchoolSize size;
    size.students = kStudents;
    size.cashBookRows = cashBookRows;
    Connection db;
    const QString session = bench::openSampleSchool(db, path, kKey, size);
    CreateMissingIndexes(db); // as start-up does
    const QDate today = QDate::fromString(
        db.scalar(QStringLiteral("SELECT MAX(TransactionDate) FROM transactions")).toString(),
        Qt::ISODate);
    const QString plainSql = sessionPass(session, QStringLiteral("SUM(%1)"));
    const QString exactSql =
        sessionPass(session, QStringLiteral("SUM(CAST(ROUND(%1 * 10000) AS INTEGER))"));
    auto pass = [&db](const QString& sql) {
        Statement row = db.prepare(sql);
        if (!row.step())
            throw std::runtime_error("the session pass gave no row");
    };

    Timing timing;
    CashBookMemo memo;
    FigureTexts texts;
    timing.first = bench::secondsOf(
        [&] { texts = ComputeFigures(ReadDashboard(db, path, session, today, &memo)); });
    // A receipt as a posting writes it, then the refresh; the plain pass in turn.
    Statement receipt = db.prepare(QStringLiteral(
        "INSERT INTO transactions (TransactionNumber, TransactionDate, Description, AccountID, "
        "WithdrawalAmount, DepositAmount) VALUES (?, ?, 'Fee received', 1001, 0, 1500.25)"));
    std::vector<double> refreshes;
    std::vector<double> passes;
    for (int i = 0; i < kRepeats; ++i) {
        receipt.reset();
        receipt.bindAll({cashBookRows + i, today.toString(Qt::ISODate)});
        receipt.run();
        refreshes.push_back(bench::secondsOf(
            [&] { texts = ComputeFigures(ReadDashboard(db, path, session, today, &memo)); }));
        passes.push_back(bench::secondsOf([&] { pass(plainSql); }));
    }
    timing.afterReceipt = bench::medianOf(refreshes);
    timing.plainPass = bench::medianOf(passes);
    timing.exactPass = bench::medianOf(kRepeats, [&] { pass(exactSql); });
    // The kept figures are the ones the whole book gives.
    CashBookMemo fresh;
    const FigureTexts summed = ComputeFigures(ReadDashboard(db, path, session, today, &fresh));
    if (texts.value(Figure::CashInHand) != summed.value(Figure::CashInHand) ||
        texts.value(Figure::TodayIncome) != summed.value(Figure::TodayIncome) ||
        !texts.contains(QStringLiteral("year Totals Due")) || !texts.contains(Figure::Teachers))
        throw std::runtime_error("the refresh after a receipt gave other figures");
    std::printf("  %d cash-book rows: refresh after a receipt %.2f ms (the first refresh %.2f ms), "
                "plain SUM pass %.2f ms (the engine's exact sums %.2f ms)\n",
                cashBookRows, timing.afterReceipt * 1000, timing.first * 1000,
                timing.plainPass * 1000, timing.exactPass * 1000);
    std::fflush(stdout);
    return timing;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    try {
        QTemporaryDir folder;
        std::printf("Writing two sample schools of %d students (medians of %d runs)...\n",
                    kStudents, kRepeats);
        std::fflush(stdout);
        const Timing large = measure(folder, 3000000);
        const Timing small = measure(folder, 300000);
        bench::Goals goals;
        goals.ratioAtMost(QStringLiteral("refresh after a receipt / plain SUM pass, 3,000,000"),
                          large.afterReceipt / large.plainPass, 2.0);
        goals.ratioAtMost(QStringLiteral("refresh after a receipt / plain SUM pass, 300,000"),
                          small.afterReceipt / small.plainPass, 2.0);
        goals.ratioAtMost(QStringLiteral("refresh after a receipt, 3,000,000 / 300,000 rows"),
                          large.afterReceipt / small.afterReceipt, 1.2);
        return goals.missed() == 0 ? 0 : 1;
    } catch (const std::exception& error) {
        std::printf("The benchmark failed: %s\n", error.what());
        return 2;
    }
}
