// The dues of a whole school year worked out into their table, on generated
// schools of 5,000 and of 500 students (one session each), against a baseline
// in the same run: raw SQLCipher calls doing the work no implementation can
// skip, in one transaction: emptying the table, one SELECT over the session
// rows joined to the students' fee columns, one insert per student owing
// anything (amounts as plain doubles), and the delete of rows whose total is 0.
// Prints each goal as met or missed and exits with 1 on a miss:
//   - the full-year run at 5,000 students costs at most 2 times the baseline;
//   - its cost per student at 5,000 is at most 1.5 times that at 500.
// The April run (with the hostel dues) is printed beside them.
#include "BenchSupport.h"
#include "SampleSchool.h"
#include "db/Connection.h"
#include "db/Identifiers.h"
#include "db/Schema.h"
#include "db/SessionMonths.h"
#include "dues/DuesTable.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <exception>
#include <sqlite3.h>
#include <stdexcept>

using namespace qm;

namespace {

constexpr int kRepeats = 7;
const QString kKey = QStringLiteral("bench-key");

void rawExec(sqlite3* db, const char* sql) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
}

sqlite3_stmt* rawPrepare(sqlite3* db, const QString& sql) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
    return stmt;
}

// The baseline: the same rows, by hand, with no checks and no words.
int baselineYear(sqlite3* db, const QString& session) {
    QStringList columns{"f.vno",        "s.admission_fee",    "f.AdmPaid", "s.annual_fee",
                        "f.AnnualPaid", "s.registration_fee", "f.RegPaid"};
    for (const SessionMonth& month : SchoolYearMonths()) {
        for (const char* c :
             {month.tuition, month.tuitionPaid, month.transport, month.transportPaid})
            columns << QStringLiteral("f.\"%1\"").arg(QLatin1String(c));
    }
    QStringList names;
    QStringList marks;
    for (const ColumnDef& column : schemaTable(QStringLiteral("dues")).columns) {
        names << quoteIdentifier(QLatin1String(column.name));
        marks << QStringLiteral("?");
    }
    rawExec(db, "BEGIN IMMEDIATE");
    rawExec(db, "DELETE FROM dues");
    sqlite3_stmt* select = rawPrepare(
        db, QStringLiteral("SELECT %1 FROM %2 AS f LEFT JOIN school AS s ON s.vno = f.vno "
                           "WHERE f.inschool = 1")
                .arg(columns.join(QLatin1String(", ")), sessionTable(session)));
    sqlite3_stmt* insert =
        rawPrepare(db, QStringLiteral("INSERT INTO dues (%1) VALUES (%2)")
                           .arg(names.join(QLatin1String(", ")), marks.join(QLatin1String(", "))));
    int inserted = 0;
    while (sqlite3_step(select) == SQLITE_ROW) {
        double due[42] = {};
        due[1] = sqlite3_column_double(select, 1) - sqlite3_column_double(select, 2);
        due[2] = sqlite3_column_double(select, 3) - sqlite3_column_double(select, 4);
        due[41] = sqlite3_column_double(select, 5) - sqlite3_column_double(select, 6);
        double sum = due[1] + due[2];
        for (int k = 0; k < 12; ++k) {
            const int c = 7 + 4 * k;
            due[3 + 3 * k] =
                sqlite3_column_double(select, c) - sqlite3_column_double(select, c + 1);
            due[4 + 3 * k] =
                sqlite3_column_double(select, c + 2) - sqlite3_column_double(select, c + 3);
            sum += due[3 + 3 * k] + due[4 + 3 * k];
        }
        sum += due[41];
        const auto total = static_cast<sqlite3_int64>(std::nearbyint(sum));
        if (total == 0)
            continue;
        sqlite3_bind_int64(insert, 1, sqlite3_column_int64(select, 0));
        for (int c = 1; c < 42; ++c) {
            if (c != 39 && c != 40)
                sqlite3_bind_double(insert, c + 1, due[c]);
        }
        sqlite3_bind_int64(insert, 40, total);
        char digits[32];
        std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(total));
        sqlite3_bind_text(insert, 41, digits, -1, SQLITE_TRANSIENT);
        if (sqlite3_step(insert) != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(db));
        sqlite3_reset(insert);
        ++inserted;
    }
    sqlite3_finalize(select);
    sqlite3_finalize(insert);
    rawExec(db, "DELETE FROM dues WHERE tot = 0");
    rawExec(db, "COMMIT");
    return inserted;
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
    int baselineRows = 0;
    timing.baseline =
        bench::bestOf(kRepeats, [&] { baselineRows = baselineYear(db.handle(), session); });
    timing.april = bench::bestOf(kRepeats, [&] { BuildDuesTable(db, session, 0, true); });
    timing.year = bench::bestOf(kRepeats, [&] { BuildDuesTable(db, session, 11, false); });
    timing.rows = db.scalar(QStringLiteral("SELECT COUNT(*) FROM dues")).toLongLong();
    if (timing.rows != baselineRows)
        throw std::runtime_error("the baseline and the dues left different numbers of rows");
    std::printf("  %d students: full year %.2f ms (%lld rows), baseline %.2f ms; "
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
        std::printf("Writing sample schools of 5,000 and 500 students...\n");
        std::fflush(stdout);
        const Timing large = measure(folder, 5000);
        const Timing small = measure(folder, 500);
        bench::Goals goals;
        goals.ratioAtMost(QStringLiteral("full year / raw baseline, 5,000 students"),
                          large.year / large.baseline, 2.0);
        goals.ratioAtMost(QStringLiteral("per student, 5,000 / 500 students"),
                          (large.year / 5000) / (small.year / 500), 1.5);
        return goals.missed() == 0 ? 0 : 1;
    } catch (const std::exception& error) {
        std::printf("The benchmark failed: %s\n", error.what());
        return 2;
    }
}
