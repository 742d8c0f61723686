// The dues of a whole school year worked out into their table, on generated
// schools of 5,000 and of 500 students (one session each), against a baseline
// in the same run: one direct hand-written query that computes the same rows
// (each student on roll owing anything, with every one-time and monthly due
// of the year and the total) and is read to the end.  The run and the query
// are timed in turn and their medians compared.  Prints each goal as met or
// missed and exits with 1 on a miss:
//   - the full-year run at 5,000 students costs at most 2 times the query;
//   - its cost per student at 5,000 is at most 1.5 times that at 500.
// The April run (with the hostel dues) is printed beside them.
#include "BenchSupport.h"
#include "SampleSchool.h"
#include "db/Connection.h"
#include "db/SessionMonths.h"
#include "dues/DuesTable.h"
#include "schema/Identifiers.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdio>
#include <exception>
#include <stdexcept>

using namespace qm;

namespace {

constexpr int kRepeats = 15;
const QString kKey = QStringLiteral("bench-key");

// The year's dues as one query: an amount not given is 0, as the run reads it.
QString yearQuery(const QString& session) {
    auto due = [](const QString& charged, const QString& paid) {
        return QStringLiteral("IFNULL(%1, 0) - IFNULL(%2, 0)").arg(charged, paid);
    };
    QStringList dues{due(QStringLiteral("s.admission_fee"), QStringLiteral("f.AdmPaid")),
                     due(QStringLiteral("s.annual_fee"), QStringLiteral("f.AnnualPaid"))};
    for (const SessionMonth& month : SchoolYearMonths()) {
        auto column = [](const char* name) {
            return QStringLiteral("f.") + quoteIdentifier(QLatin1String(name));
        };
        dues << due(column(month.tuition), column(month.tuitionPaid))
             << due(column(month.transport), column(month.transportPaid));
    }
    dues << due(QStringLiteral("s.registration_fee"), QStringLiteral("f.RegPaid"));
    const QString total = QStringLiteral("ROUND(%1)").arg(dues.join(QStringLiteral(" + ")));
    return QStringLiteral("SELECT f.vno, %1, %2 FROM %3 AS f LEFT JOIN school AS s ON s.vno = "
                          "f.vno WHERE f.inschool = 1 AND %2 <> 0")
        .arg(dues.join(QStringLiteral(", ")), total, sessionTable(session));
}

struct Timing {
    double year = 0;     // seconds, BuildDuesTable up to March
    double april = 0;    // seconds, up to April with the hostel dues
    double baseline = 0; // seconds
    qint64 rows = 0;
};

Timing measure(const QTemporaryDir& folder, int students) {
    const QString path = folder.filePath(QStringLiteral("school-%1.mdb").arg(students));
    SampleSchoolSize size;
    size.students = students;
    size.sessions = 1;
    size.cashBookRows = 3000;
    Connection db;
    const QString session = bench::openSampleSchool(db, path, kKey, size);
    Timing timing;
    const QString query = yearQuery(session);
    qint64 baselineRows = 0;
    const bench::Medians year = bench::medianInTurn(
        kRepeats, [&] { BuildDuesTable(db, session, 11, false); },
        [&] { baselineRows = bench::readAll(db, query); });
    timing.year = year.first;
    timing.baseline = year.second;
    timing.rows = db.scalar(QStringLiteral("SELECT COUNT(*) FROM dues")).toLongLong();
    if (timing.rows != baselineRows)
        throw std::runtime_error("the query and the dues left different numbers of rows");
    timing.april = bench::medianOf(kRepeats, [&] { BuildDuesTable(db, session, 0, true); });
    std::printf("  %d students: full year %.2f ms (%lld rows), one query %.2f ms; "
                "April with hostel %.2f ms\n",
                students, timing.year * 1000, static_cast<long long>(timing.rows),
                timing.baseline * 1000, timing.april * 1000);
    std::fflush(stdout);
    return timing;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    try {
        QTemporaryDir folder;
        std::printf("Writing sample schools of 5,000 and 500 students (medians of %d runs)...\n",
                    kRepeats);
        std::fflush(stdout);
        const Timing large = measure(folder, 5000);
        const Timing small = measure(folder, 500);
        bench::Goals goals;
        goals.ratioAtMost(QStringLiteral("full year / one query, 5,000 students"),
                          large.year / large.baseline, 2.0);
        goals.ratioAtMost(QStringLiteral("per student, 5,000 / 500 students"),
                          (large.year / 5000) / (small.year / 500), 1.5);
        return goals.missed() == 0 ? 0 : 1;
    } catch (const std::exception& error) {
        std::printf("The benchmark failed: %s\n", error.what());
        return 2;
    }
}
