// The row-set layer against raw SQLCipher calls, on inserting and reading
// 100,000 rows of the marks table in one keyed database.  After the runs it
// prints each ratio and fails when the layer costs more than 1.5 times the
// raw calls.
#include "db/Connection.h"
#include "db/RowSet.h"
#include "schema/Schema.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <sqlite3.h>

using namespace qm;

namespace {

// Each insert run writes this many rows, and each read run scans them all.
constexpr int kRows = 100000;
// The workspace database is opened with this key, and the raw calls use that same opened handle,
// so both sides read and write the same ciphered file.
const QString kKey = QStringLiteral("bench-key");

// Holds the temporary directory and the connection for the whole run. The constructor creates the
// marks table from the schema definition, so both sides write the same columns. Members are
// destroyed in reverse order, so db goes before dir is removed.
struct Workspace {
    QTemporaryDir dir;
    Connection db;
    Workspace() {
        db.open(dir.filePath(QStringLiteral("bench.mdb")), kKey, true);
        db.exec(createTableSql(schemaTable(QStringLiteral("marks"))));
    }
};

// Built on first call and shared by every benchmark, so the table is created once and each
// benchmark clears it rather than reopening the file.
Workspace& workspace() {
    static Workspace instance;
    return instance;
}

// Empties the table; the insert benchmarks call it with timing paused, so deleting counts on
// neither side.
void clearMarks() {
    workspace().db.exec(QStringLiteral("DELETE FROM marks"));
}

// Cycles through four subjects by remainder, e.g. i = 5 gives 5 % 4 = 1, Maths.
QString subjectOf(int i) {
    static const QString subjects[] = {QStringLiteral("English"), QStringLiteral("Maths"),
                                       QStringLiteral("Science"), QStringLiteral("Urdu")};
    return subjects[i % 4];
}

// Inserts through one prepared statement inside one explicit transaction, so all rows commit
// together rather than one commit per row; the bound values mirror insertRowSet so both sides
// write identical rows.
void insertRaw(int rows) {
    sqlite3* db = workspace().db.handle();
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(
        db, "INSERT INTO marks (vno, ecode, Marks, Subject, Level, TM) VALUES (?,?,?,?,?,?)", -1,
        &stmt, nullptr);
    for (int i = 0; i < rows; ++i) {
        // These UTF-8 bytes live only for this iteration, hence SQLITE_TRANSIENT below so SQLite
        // takes its own copy; the literals can use SQLITE_STATIC because they outlive the
        // statement.
        const QByteArray subject = subjectOf(i).toUtf8();
        sqlite3_bind_int64(stmt, 1, i);
        sqlite3_bind_text(stmt, 2, "T1", 2, SQLITE_STATIC);
        // Marks run from 40.5 to 99.5: i = 61 gives 61 % 60 = 1, so 41.5.
        sqlite3_bind_double(stmt, 3, 40.5 + i % 60);
        sqlite3_bind_text(stmt, 4, subject.constData(), static_cast<int>(subject.size()),
                          SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt, 5, "Five", 4, SQLITE_STATIC);
        sqlite3_bind_double(stmt, 6, 100);
        sqlite3_step(stmt);
        // Resetting after each step lets the same prepared statement run again with fresh
        // bindings.
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

// Writes the same rows through the row-set layer, with one transaction around the loop. The table
// is opened with WHERE 0, so it starts with no rows to read. Field indexes 0 to 5 follow the
// column order of the raw INSERT.
void insertRowSet(int rows) {
    Connection& db = workspace().db;
    Transaction unit(db);
    RowSet marks = RowSet::openTable(db, QStringLiteral("marks"), QStringLiteral("WHERE 0"));
    for (int i = 0; i < rows; ++i) {
        marks.addNew();
        marks.setField(0, i);
        marks.setField(1, QStringLiteral("T1"));
        marks.setField(2, 40.5 + i % 60);
        marks.setField(3, subjectOf(i));
        marks.setField(4, QStringLiteral("Five"));
        marks.setField(5, 100);
        marks.update();
    }
    unit.commit();
}

void BM_InsertRaw(benchmark::State& state) {
    for (auto _ : state) {
        // Paused while clearing, so each timed iteration inserts into an empty table and only the
        // insert is measured.
        state.PauseTiming();
        clearMarks();
        state.ResumeTiming();
        insertRaw(kRows);
    }
}

void BM_InsertRowSet(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        clearMarks();
        state.ResumeTiming();
        insertRowSet(kRows);
    }
}

// Both readers turn every value into the program's types and use it.
void BM_ReadRaw(benchmark::State& state) {
    // The table is filled once, before the loop, and every iteration reads the same 100,000 rows.
    clearMarks();
    insertRaw(kRows);
    sqlite3* db = workspace().db.handle();
    for (auto _ : state) {
        sqlite3_stmt* stmt = nullptr;
        // Selecting rowid first shifts every table column one place right, so vno is column 1
        // here; ordering by rowid gives a fixed row order.
        sqlite3_prepare_v2(db, "SELECT rowid, * FROM marks ORDER BY rowid", -1, &stmt, nullptr);
        double total = 0;
        qsizetype chars = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            total += static_cast<double>(sqlite3_column_int64(stmt, 1));
            chars += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 2)))
                         .size();
            total += sqlite3_column_double(stmt, 3);
            chars += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 4)))
                         .size();
            chars += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 5)))
                         .size();
            total += sqlite3_column_double(stmt, 6);
        }
        sqlite3_finalize(stmt);
        // DoNotOptimize keeps the sums alive, so the compiler cannot drop the column reads and
        // conversions.
        benchmark::DoNotOptimize(total);
        benchmark::DoNotOptimize(chars);
    }
}

void BM_ReadRowSet(benchmark::State& state) {
    clearMarks();
    insertRaw(kRows);
    for (auto _ : state) {
        // Reopened on every iteration, so opening the table is timed just as the raw prepare is;
        // field 0 here is raw column 1.
        RowSet marks = RowSet::openTable(workspace().db, QStringLiteral("marks"));
        double total = 0;
        qsizetype chars = 0;
        for (; !marks.eof(); marks.moveNext()) {
            total += static_cast<double>(marks.whole(0));
            chars += marks.text(1).size();
            total += marks.number(2);
            chars += marks.text(3).size();
            chars += marks.text(4).size();
            total += marks.number(5);
        }
        benchmark::DoNotOptimize(total);
        benchmark::DoNotOptimize(chars);
    }
}

// Repetitions interleave nothing, so each side keeps its fastest repetition:
// the least disturbed by whatever else the machine is doing.
BENCHMARK(BM_InsertRaw)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3);
BENCHMARK(BM_InsertRowSet)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3);
BENCHMARK(BM_ReadRaw)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3);
BENCHMARK(BM_ReadRowSet)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3);

// Records the fastest repetition of each benchmark function, while still printing the usual
// console output.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // Skips the mean, median and spread rows that repetitions add, so only real
            // repetitions compete.
            if (run.run_type != Run::RT_Iteration)
                continue;
            // function_name is the bare benchmark name without its iterations and repetitions
            // suffix, so it matches the keys main looks up.
            const std::string family = run.run_name.function_name;
            // Time per iteration in the unit set on the benchmark, milliseconds here.
            const double ms = run.GetAdjustedRealTime();
            auto it = fastest.find(family);
            if (it == fastest.end() || ms < it->second)
                fastest[family] = ms;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // Keyed by benchmark function name; holds the fewest milliseconds per iteration seen.
    std::map<std::string, double> fastest;
};

} // namespace

int main(int argc, char** argv) {
    // The Qt application object exists before any benchmark runs, and benchmark::Initialize
    // removes its own flags from argv.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    bool ok = true;
    for (const char* what : {"Insert", "Read"}) {
        // operator[] yields 0 for a benchmark that did not run, e.g. one excluded by a filter, and
        // the check below then skips that pair.
        const double raw = reporter.fastest[std::string("BM_") + what + "Raw"];
        const double layer = reporter.fastest[std::string("BM_") + what + "RowSet"];
        if (raw <= 0 || layer <= 0)
            continue;
        // e.g. 120 ms for the layer over 100 ms raw gives 1.20, within the limit; 160 over 100
        // gives 1.60 and fails the run.
        const double ratio = layer / raw;
        std::printf("%s: row-set layer %.1f ms, raw calls %.1f ms, ratio %.2f (limit 1.50)\n", what,
                    layer, raw, ratio);
        ok = ok && ratio <= 1.5;
    }
    // Exits 1 when any compared pair exceeds 1.5; pairs skipped for lack of data leave the result
    // at 0.
    return ok ? 0 : 1;
}
