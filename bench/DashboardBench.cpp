// One refresh of the dashboard's figures on generated schools of 5,000
// students with photographs, with cash books of 300,000 and of 30,000 rows,
// and in the same run one hand-written pass that computes the same session
// sums (exact, in whole ten-thousandths, as the figures must be; a pass of
// plain floating-point sums is printed beside it).  Prints each goal as met
// or missed and exits with 1 on a miss:
//   - a refresh costs at most 2 times the hand-written exact session pass;
//   - a refresh over 300,000 cash-book rows costs at most 1.2 times one over 30,000.
// The goals hold for the refresh the timer runs while nothing was written
// since the one before; the first refresh after a write, which sums the whole
// cash book again, is printed beside it.
#include "BenchSupport.h"
#include "SampleSchool.h"
#include "dashboard/DashboardFigures.h"
#include "db/Connection.h"
#include "db/Identifiers.h"
#include "db/Indexes.h"

#include <QCoreApplication>
#include <QDate>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdio>
#include <exception>

using namespace qm;

namespace {

constexpr int kRepeats = 9;
constexpr int kStudents = 5000;
const QString kKey = QStringLiteral("bench-key");

// The session columns the dashboard sums, as anyone would write the pass by hand.
const char* const kSessionColumns[] = {
    "AdmPaid",        "AnnualPaid", "Hostel", "April",     "AprPaid",       "Apriltr",
    "ApriltrPaid",    "HApr",       "HAprP",  "May",       "Maypaid",       "Maytr",
    "Maytrpaid",      "HMay",       "HMayP",  "June",      "JunePaid",      "Junetr",
    "JunetrPaid",     "HJun",       "HJunP",  "July",      "JulyPaid",      "Julytr",
    "JulytrPaid",     "HJul",       "HJulP",  "August",    "AugustPaid",    "Augusttr",
    "AugusttrPaid",   "HAug",       "HAugP",  "September", "SeptemberPaid", "Septr",
    "SeptrPaid",      "HSep",       "HSepP",  "October",   "OctoberPaid",   "Octobertr",
    "OctobertrPaid",  "HOct",       "HOctP",  "November",  "NovemberPaid",  "Novembertr",
    "NovembertrPaid", "HNov",       "HNovP",  "December",  "DecemberPaid",  "Decembertr",
    "DecembertrPaid", "HDec",       "HDecP",  "Jan",       "JanPaid",       "Jantr",
    "JantrPaid",      "HJan",       "HJanP",  "Feb",       "FebPaid",       "Febtr",
    "FebtrPaid",      "HFeb",       "HFebP",  "March",     "MarchPaid",     "Marchtr",
    "MarchtrPaid",    "HMar",       "HMarP"};

struct Timing {
    double refresh = 0;    // seconds
    double pass = 0;       // seconds, exact sums
    double plainPass = 0;  // seconds, floating-point sums
    double afterWrite = 0; // seconds, the first refresh after a write
};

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

    QStringList sums;
    QStringList plainSums;
    for (const char* column : kSessionColumns) {
        const QString name = quoteIdentifier(QLatin1String(column));
        sums << QStringLiteral("SUM(CAST(ROUND(%1 * 10000) AS INTEGER))").arg(name);
        plainSums << QStringLiteral("SUM(%1)").arg(name);
    }
    const QString passSql = QStringLiteral("SELECT %1 FROM %2 WHERE inschool = 1")
                                .arg(sums.join(QLatin1String(", ")), sessionTable(session));
    const QString plainSql = QStringLiteral("SELECT %1 FROM %2 WHERE inschool = 1")
                                 .arg(plainSums.join(QLatin1String(", ")), sessionTable(session));
    Timing timing;
    FigureTexts texts;
    // The refresh as the timer runs it, with nothing written since the last one;
    // and the first after a write, which reads the whole cash book again.
    CashBookMemo memo;
    texts = ComputeFigures(ReadDashboard(db, path, session, today, &memo));
    timing.refresh = bench::bestOf(
        kRepeats, [&] { texts = ComputeFigures(ReadDashboard(db, path, session, today, &memo)); });
    timing.afterWrite = bench::bestOf(kRepeats, [&] {
        memo.forget();
        texts = ComputeFigures(ReadDashboard(db, path, session, today, &memo));
    });
    if (!texts.contains(QStringLiteral("year Totals Due")) || !texts.contains(Figure::CashInHand) ||
        !texts.contains(Figure::Teachers))
        throw std::runtime_error("the refresh left figures unwritten");
    auto pass = [&db](const QString& sql) {
        return bench::bestOf(kRepeats, [&] {
            Statement row = db.prepare(sql);
            if (!row.step())
                throw std::runtime_error("the session pass gave no row");
        });
    };
    timing.pass = pass(passSql);
    timing.plainPass = pass(plainSql);
    std::printf("  %d cash-book rows: refresh %.2f ms (%.2f ms the first after a write), "
                "exact session pass %.2f ms (floating-point sums %.2f ms)\n",
                cashBookRows, timing.refresh * 1000, timing.afterWrite * 1000, timing.pass * 1000,
                timing.plainPass * 1000);
    std::fflush(stdout);
    return timing;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    try {
        QTemporaryDir folder;
        std::printf("Writing two sample schools of %d students...\n", kStudents);
        std::fflush(stdout);
        const Timing large = measure(folder, 300000);
        const Timing small = measure(folder, 30000);
        bench::Goals goals;
        goals.ratioAtMost(QStringLiteral("refresh / hand-written exact session pass"),
                          large.refresh / large.pass, 2.0);
        goals.ratioAtMost(QStringLiteral("refresh, 300,000 / 30,000 cash-book rows"),
                          large.refresh / small.refresh, 1.2);
        return goals.missed() == 0 ? 0 : 1;
    } catch (const std::exception& error) {
        std::printf("The benchmark failed: %s\n", error.what());
        return 2;
    }
}
