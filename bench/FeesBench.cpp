// The fee windows' database work on generated schools of 5,000 students, in
// one run.  It prints each goal as met or missed and exits with 1 when one is
// missed:
//   - a monthly receipt's unit of work (paid columns, ledger row, three
//     cash-book rows, receipt row, under a number read from the ledger's last
//     row) and a one-time receipt's each cost at most 1.5 times the same
//     statements through raw SQLCipher calls on the same connection;
//   - each costs at a cash book of 300,000 rows (a ledger of 100,000) at most
//     1.2 times what it costs at a ledger of 10,000 (judged with the disk
//     flush left to the system; the flushed figures are printed too);
//   - the student load (the `school` row and the session row) costs at most 2
//     times one raw read of the two whole rows.
#include "BenchSupport.h"
#include "SampleSchool.h"
#include "db/Connection.h"
#include "fees/FeeStudent.h"
#include "fees/MonthlyReceipt.h"
#include "fees/OneTimeReceipt.h"
#include "schema/Identifiers.h"

#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <sqlite3.h>
#include <stdexcept>

using namespace qm;

namespace {

// Each receipt batch writes this many receipts, for students 1 to 50. The batch time is divided by
// it to give a cost per receipt.
constexpr int kReceipts = 50;
// Each student-load batch reads this many students, and the batch time is divided by it.
constexpr int kLoads = 2000;
// Rounds per mode. Only the fastest round of each measurement is kept.
constexpr int kRepeats = 12;
// Student ids are taken modulo this number, so they stay within 1 to 5000.
constexpr int kStudents = 5000;
// The key handed to `openSampleSchool` for both generated schools.
const QString kKey = QStringLiteral("bench-key");

// Holds the connection to one generated school, the session name that `openSampleSchool` returned
// and the Ledger row count. The count is used only to label printed figures and goals.
struct School {
    Connection db;
    QString session;
    qint64 ledgerRows = 0;
};

// The file name carries the cash-book size, so the two schools share one temporary folder without
// clashing (fees-30000.mdb and fees-300000.mdb). `ledgerRows` is counted once, right after
// generation. The rows that later batches append are therefore not reflected in the labels.
void openSchool(School& school, const QTemporaryDir& folder, int cashBookRows) {
    const QString path = folder.filePath(QStringLiteral("fees-%1.mdb").arg(cashBookRows));
    SampleSchoolSize size;
    size.students = kStudents;
    size.sessions = 1;
    size.cashBookRows = cashBookRows;
    school.session = bench::openSampleSchool(school.db, path, kKey, size);
    school.ledgerRows =
        school.db.scalar(QStringLiteral("SELECT count(*) FROM Ledger")).toLongLong();
}

// A raw statement on the connection's handle; finalised with the object.
class Raw {
public:
    // The temporary from `toUtf8()` lives until the end of the full expression, which covers the
    // prepare call. A length of -1 lets SQLite read up to the terminating NUL. On failure it
    // throws with the connection's message, so no caller ever holds an unprepared `Raw`.
    Raw(sqlite3* db, const QString& sql) {
        if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &m_stmt, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
    }
    ~Raw() { sqlite3_finalize(m_stmt); }
    // Copying is deleted so that one statement is never finalised by two objects.
    Raw(const Raw&) = delete;
    Raw& operator=(const Raw&) = delete;
    // Exposes the statement handle for the `sqlite3_bind_*`, `sqlite3_step` and `sqlite3_column_*`
    // calls.
    sqlite3_stmt* operator*() const { return m_stmt; }
    // Steps through and discards any result rows, then resets the statement. The bound values
    // survive the reset, so the next use only rebinds what changes.
    void run() {
        while (sqlite3_step(m_stmt) == SQLITE_ROW) {
        }
        sqlite3_reset(m_stmt);
    }

private:
    sqlite3_stmt* m_stmt = nullptr;
};

// Used only for BEGIN and COMMIT around each raw receipt, so the raw side commits once per receipt
// as the units of work do.
void exec(sqlite3* db, const char* sql) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
}

// The student's account is 1000 + vno, the same account the raw twin uses for its ledger row. The
// raw twin binds 1500, 500 and 200 where this order uses 15000000, 5000000 and 2000000 minor
// units.
MonthlyReceiptOrder monthlyOrder(qint64 vno) {
    MonthlyReceiptOrder order;
    order.student = {vno,
                     QString::number(vno),
                     QStringLiteral("Student Name"),
                     QStringLiteral("Father Name"),
                     QStringLiteral("Five"),
                     QStringLiteral("R1"),
                     QStringLiteral("Town"),
                     1000 + vno};
    // Every month of all three paid rows is filled. The raw twin likewise binds one value per
    // column, built from the same three rows and months.
    for (int k = 0; k < kGridMonths; ++k) {
        order.paid.tuition[k] = Money::fromMinorUnits(15000000);
        order.paid.transport[k] = Money::fromMinorUnits(5000000);
        order.paid.hostel[k] = Money::fromMinorUnits(2000000);
    }
    order.received = {Money::fromMinorUnits(15000000), Money::fromMinorUnits(5000000),
                      Money::fromMinorUnits(2000000)};
    // The same words the raw twin stores in the receipt row.
    order.words = QStringLiteral("Two Thousand Two Hundred");
    // A fixed date, matching the raw twin's bound text '2024-06-14'.
    order.day = QDate(2024, 6, 14);
    return order;
}

// Seconds per item of one batch.
double perItem(const std::function<void()>& batch, int count) {
    // Example: if 50 receipts take 0.1 s as one batch, each costs 0.002 s.
    return bench::secondsOf(batch) / count;
}

// Each receipt runs in its own Transaction and is committed before the next one. Each therefore
// pays one commit, and with synchronous = FULL one flush. The same 50 students are written on
// every batch, while each batch adds new ledger and cash-book rows.
double monthlyReceipt(School& school) {
    return perItem(
        [&school] {
            for (int i = 0; i < kReceipts; ++i) {
                Transaction unit(school.db);
                WriteMonthlyReceipt(school.db, school.session, monthlyOrder(1 + i));
                unit.commit();
            }
        },
        kReceipts);
}

// All statements are prepared before `perItem` starts its clock. Only binding, stepping and
// committing are timed.
double monthlyReceiptRaw(School& school) {
    sqlite3* db = school.db.handle();
    QStringList sets;
    // The columns are built tuition first, then transport, then hostel, month by month. That order
    // is what the bind loop at the top of the batch relies on for its 1500, 500 and 200 values.
    // The vno follows as the last parameter.
    for (GridRow row : {GridRow::TuitionPaid, GridRow::TransportPaid, GridRow::HostelPaid})
        for (int k = 0; k < kGridMonths; ++k)
            sets << quoteIdentifier(GridColumn(row, k)) + QStringLiteral(" = ?");
    Raw update(db, QStringLiteral("UPDATE %1 SET %2 WHERE vno = ?")
                       .arg(sessionTable(school.session), sets.join(u',')));
    // The receipt table is emptied before each insert, so it holds only the latest receipt.
    Raw clear(db, QStringLiteral("DELETE FROM tmpRecipt"));
    // The next transaction number is read from the Ledger's last row by rowid, not from its
    // largest number.
    Raw last(db,
             QStringLiteral("SELECT TransactionNumber FROM Ledger ORDER BY rowid DESC LIMIT 1"));
    // The ledger and cash-book inserts share one column list, so the `book` lambda can bind
    // either.
    Raw ledger(db, QStringLiteral("INSERT INTO Ledger (TransactionNumber, TransactionDate, "
                                  "Description, AccountID, DepositAmount) VALUES (?, ?, ?, ?, ?)"));
    Raw cash(db, QStringLiteral("INSERT INTO transactions (TransactionNumber, TransactionDate, "
                                "Description, AccountID, DepositAmount) VALUES (?, ?, ?, ?, ?)"));
    // 45 placeholders, matching bind positions 1 to 45 of the receipt row below.
    QStringList marks;
    for (int i = 0; i < 45; ++i)
        marks << QStringLiteral("?");
    Raw receipt(db, QStringLiteral("INSERT INTO tmpRecipt VALUES (%1)").arg(marks.join(u',')));
    // Bound with SQLITE_STATIC, so these bytes must outlive every step of the statement. They do,
    // because the batch runs inside `perItem` before this function returns.
    const QByteArray description = QByteArrayLiteral("'1'' Student Name '   Receit No 1");
    return perItem(
        [&] {
            for (int i = 0; i < kReceipts; ++i) {
                const qint64 vno = 1 + i;
                exec(db, "BEGIN");
                // Example: c = 12 binds 1500, c = 13 binds 500 and c = 25 binds 200. Parameter 37
                // is the vno.
                for (int c = 1; c <= 36; ++c)
                    sqlite3_bind_double(*update, c, c <= 12 ? 1500.0 : c <= 24 ? 500.0 : 200.0);
                sqlite3_bind_int64(*update, 37, vno);
                update.run();
                clear.run();
                // An empty Ledger gives number 1; otherwise the last number plus one, e.g. 41
                // gives 42.
                qint64 number = 1;
                if (sqlite3_step(*last) == SQLITE_ROW)
                    number = sqlite3_column_int64(*last, 0) + 1;
                // The reset lets `last` be stepped again for the next receipt.
                sqlite3_reset(*last);
                // The ledger row and all three cash-book rows carry the same number, date and
                // description.
                const auto book = [&](Raw& insert, qint64 account, double amount) {
                    sqlite3_bind_int64(*insert, 1, number);
                    sqlite3_bind_text(*insert, 2, "2024-06-14", -1, SQLITE_STATIC);
                    sqlite3_bind_text(*insert, 3, description.constData(), -1, SQLITE_STATIC);
                    sqlite3_bind_int64(*insert, 4, account);
                    sqlite3_bind_double(*insert, 5, amount);
                    insert.run();
                };
                // The ledger total is 2200 = 1500 + 500 + 200, on the student's account 1000 +
                // vno. The three cash-book rows split it over accounts 1, 2 and 6.
                book(ledger, 1000 + vno, 2200.0);
                book(cash, 1, 1500.0);
                book(cash, 2, 500.0);
                book(cash, 6, 200.0);
                sqlite3_bind_int64(*receipt, 1, number);
                sqlite3_bind_double(*receipt, 2, 2200.0);
                sqlite3_bind_text(*receipt, 3, "Two Thousand Two Hundred", -1, SQLITE_STATIC);
                // Example: c = 15 binds 1500 and c = 16 binds 500. Positions 28 to 45 then take
                // the vno, five texts and twelve values of 200.
                for (int c = 4; c <= 27; ++c)
                    sqlite3_bind_double(*receipt, c, c <= 15 ? 1500.0 : 500.0);
                sqlite3_bind_int64(*receipt, 28, vno);
                for (int c = 29; c <= 33; ++c)
                    sqlite3_bind_text(*receipt, c, "Text", -1, SQLITE_STATIC);
                for (int c = 34; c <= 45; ++c)
                    sqlite3_bind_double(*receipt, c, 200.0);
                receipt.run();
                exec(db, "COMMIT");
            }
        },
        kReceipts);
}

// The fee type is looked up once, outside the timed batch. The amount of 10000 minor units
// corresponds to the 1.0 that the raw twin adds and books.
double oneTimeReceipt(School& school) {
    const OneTimeFeeType annual = *OneTimeFeeTypeOf(QStringLiteral("Annual Fee"));
    return perItem(
        [&] {
            for (int i = 0; i < kReceipts; ++i) {
                const qint64 vno = 1 + i;
                Transaction unit(school.db);
                WriteOneTimeReceipt(school.db, school.session,
                                    {vno, QString::number(vno), QStringLiteral("Student Name"),
                                     QStringLiteral("Five"), annual, Money::fromMinorUnits(10000),
                                     QStringLiteral("One"), QDate(2024, 6, 14)});
                unit.commit();
            }
        },
        kReceipts);
}

// The raw twin reads AnnualPaid and writes it back plus 1.0. It draws separate numbers from the
// Ledger's and the cash book's last rows, and its receipt row carries the cash-book number.
double oneTimeReceiptRaw(School& school) {
    sqlite3* db = school.db.handle();
    const QString table = sessionTable(school.session);
    Raw read(db, QStringLiteral("SELECT AnnualPaid FROM %1 WHERE vno = ? LIMIT 1").arg(table));
    Raw write(db, QStringLiteral("UPDATE %1 SET AnnualPaid = ? WHERE vno = ?").arg(table));
    Raw lastLedger(db, QStringLiteral("SELECT TransactionNumber FROM Ledger ORDER BY rowid DESC "
                                      "LIMIT 1"));
    Raw lastCash(db, QStringLiteral("SELECT TransactionNumber FROM transactions ORDER BY rowid "
                                    "DESC LIMIT 1"));
    Raw ledger(db, QStringLiteral("INSERT INTO Ledger (TransactionNumber, TransactionDate, "
                                  "Description, AccountID, DepositAmount) VALUES (?, ?, ?, ?, ?)"));
    Raw cash(db, QStringLiteral("INSERT INTO transactions (TransactionNumber, TransactionDate, "
                                "Description, AccountID, DepositAmount) VALUES (?, ?, ?, ?, ?)"));
    Raw clear(db, QStringLiteral("DELETE FROM tmpvreceipt"));
    Raw receipt(db, QStringLiteral("INSERT INTO tmpvreceipt VALUES (?, ?, ?, ?, ?, ?, ?)"));
    const QByteArray description =
        QByteArrayLiteral("' Annual Fee of ''1'' Student Name 'Receit No 1");
    // Example: a last row numbered 41 gives 42, and an empty table gives 1. The reset lets the
    // same statement serve every receipt.
    const auto next = [](Raw& last) {
        qint64 number = 1;
        if (sqlite3_step(*last) == SQLITE_ROW)
            number = sqlite3_column_int64(*last, 0) + 1;
        sqlite3_reset(*last);
        return number;
    };
    return perItem(
        [&] {
            for (int i = 0; i < kReceipts; ++i) {
                const qint64 vno = 1 + i;
                exec(db, "BEGIN");
                sqlite3_bind_int64(*read, 1, vno);
                double paid = 0;
                if (sqlite3_step(*read) == SQLITE_ROW)
                    paid = sqlite3_column_double(*read, 0);
                sqlite3_reset(*read);
                sqlite3_bind_double(*write, 1, paid + 1.0);
                sqlite3_bind_int64(*write, 2, vno);
                write.run();
                const qint64 ledgerNumber = next(lastLedger);
                const qint64 cashNumber = next(lastCash);
                // Both inserts get identical values except the number, all on account 5.
                for (auto [insert, number] : {std::pair<Raw*, qint64>{&ledger, ledgerNumber},
                                              std::pair<Raw*, qint64>{&cash, cashNumber}}) {
                    sqlite3_bind_int64(**insert, 1, number);
                    sqlite3_bind_text(**insert, 2, "2024-06-14", -1, SQLITE_STATIC);
                    sqlite3_bind_text(**insert, 3, description.constData(), -1, SQLITE_STATIC);
                    sqlite3_bind_int64(**insert, 4, 5);
                    sqlite3_bind_double(**insert, 5, 1.0);
                    insert->run();
                }
                // The receipt table is cleared before the insert, so it holds only this receipt.
                clear.run();
                sqlite3_bind_int64(*receipt, 1, cashNumber);
                sqlite3_bind_double(*receipt, 2, 1.0);
                sqlite3_bind_text(*receipt, 3, "One", -1, SQLITE_STATIC);
                sqlite3_bind_text(*receipt, 4, "Student Name", -1, SQLITE_STATIC);
                sqlite3_bind_int64(*receipt, 5, vno);
                sqlite3_bind_text(*receipt, 6, "Five", -1, SQLITE_STATIC);
                sqlite3_bind_text(*receipt, 7, "Annual Fee", -1, SQLITE_STATIC);
                receipt.run();
                exec(db, "COMMIT");
            }
        },
        kReceipts);
}

// Ids are 1 + (i * 7) % 5000: i = 0 gives 1, i = 1 gives 8, i = 715 gives 6. Since 7 shares no
// factor with 5000, the 2000 loads reach 2000 different students. It throws when no student was
// found, so a run against empty tables cannot pass.
double studentLoad(School& school) {
    qint64 found = 0;
    const double cost = perItem(
        [&] {
            for (int i = 0; i < kLoads; ++i)
                found += ReadFeeStudent(school.db, school.session, 1 + (i * 7) % kStudents) ? 1 : 0;
        },
        kLoads);
    if (found == 0)
        throw std::runtime_error("no student was loaded");
    return cost;
}

// Every column of both rows read by its stored type, as a whole-row read does.
double studentLoadRaw(School& school) {
    sqlite3* db = school.db.handle();
    Raw master(db, QStringLiteral("SELECT * FROM school WHERE vno = ?"));
    Raw session(db,
                QStringLiteral("SELECT * FROM %1 WHERE vno = ?").arg(sessionTable(school.session)));
    qint64 sum = 0;
    const double cost = perItem(
        [&] {
            for (int i = 0; i < kLoads; ++i) {
                for (Raw* row : {&master, &session}) {
                    sqlite3_bind_int64(**row, 1, 1 + (i * 7) % kStudents);
                    if (sqlite3_step(**row) != SQLITE_ROW)
                        continue;
                    // Text and blob values add their first byte and their length. Numbers add
                    // their value, with floats truncated to an integer.
                    for (int c = 0; c < sqlite3_column_count(**row); ++c) {
                        switch (sqlite3_column_type(**row, c)) {
                        case SQLITE_INTEGER:
                            sum += sqlite3_column_int64(**row, c);
                            break;
                        case SQLITE_FLOAT:
                            sum += qint64(sqlite3_column_double(**row, c));
                            break;
                        case SQLITE_TEXT:
                            sum += sqlite3_column_text(**row, c)[0];
                            sum += sqlite3_column_bytes(**row, c);
                            break;
                        case SQLITE_BLOB:
                            sum += static_cast<const char*>(sqlite3_column_blob(**row, c))[0];
                            sum += sqlite3_column_bytes(**row, c);
                            break;
                        default:
                            break;
                        }
                    }
                    // The reset lets the statement be rebound for the next student.
                    sqlite3_reset(**row);
                }
            }
        },
        kLoads);
    if (sum == 0)
        throw std::runtime_error("no row was read");
    return cost;
}

} // namespace

// Everything runs inside the temporary folder handed over by `bench::runInTemporaryFolder`, and
// the result of `goals.finish()` is returned from the callback.
int main(int argc, char** argv) {
    return bench::runInTemporaryFolder(argc, argv, [](const QTemporaryDir& folder) {
        School small, large;
        // The small school is generated with 30,000 cash-book rows and the large one with 300,000.
        // The printed labels use their counted Ledger rows.
        openSchool(small, folder, 30000);
        openSchool(large, folder, 300000);
        bench::Goals goals;
        School* schools[2] = {&small, &large};
        // Each mode runs rounds that take turns between the schools and
        // between each unit of work and its raw twin, so a busy disk weighs on
        // all alike; the best round of each counts.  With the disk flush at
        // commit, as the program runs, the units are judged against raw calls.
        // The flush takes as long whatever the size of the books and varies
        // on a shared disk by more than the flatness allowed, so flatness is
        // judged with the flush left to the system (every page still written).
        for (const bool flushed : {true, false}) {
            // FULL makes SQLite sync to disk at commit. OFF hands the writes to the system without
            // waiting for them. Both schools are switched before any round of the mode.
            for (School* school : schools)
                school->db.exec(flushed ? QStringLiteral("PRAGMA synchronous = FULL")
                                        : QStringLiteral("PRAGMA synchronous = OFF"));
            // The 1e300 start values let the first round's figures replace them through
            // `std::min`.
            double monthly[2] = {1e300, 1e300}, monthlyRaw[2] = {1e300, 1e300};
            double oneTime[2] = {1e300, 1e300}, oneTimeRaw[2] = {1e300, 1e300};
            for (int r = 0; r < kRepeats; ++r) {
                // Within a round, each school runs all four measurements in turn. Small and large
                // alternate in this way on every round.
                for (int s = 0; s < 2; ++s) {
                    School& school = *schools[s];
                    monthly[s] = std::min(monthly[s], monthlyReceipt(school));
                    monthlyRaw[s] = std::min(monthlyRaw[s], monthlyReceiptRaw(school));
                    oneTime[s] = std::min(oneTime[s], oneTimeReceipt(school));
                    oneTimeRaw[s] = std::min(oneTimeRaw[s], oneTimeReceiptRaw(school));
                }
            }
            const char* mode = flushed ? "flushed at commit" : "flush left to the system";
            for (int s = 0; s < 2; ++s)
                std::printf("%s, ledger of %lld rows: monthly receipt %8.1f us (raw %8.1f us), "
                            "one-time receipt %8.1f us (raw %8.1f us)\n",
                            mode, static_cast<long long>(schools[s]->ledgerRows), 1e6 * monthly[s],
                            1e6 * monthlyRaw[s], 1e6 * oneTime[s], 1e6 * oneTimeRaw[s]);
            // Only the flushed mode judges units against raw calls, at 1.5 for each school. Its
            // large-to-small figures are printed and not judged.
            if (flushed) {
                for (int s = 0; s < 2; ++s) {
                    const QString at =
                        QStringLiteral(", ledger of %1 rows").arg(schools[s]->ledgerRows);
                    goals.ratioAtMost(QStringLiteral("monthly receipt against raw calls") + at,
                                      monthly[s] / monthlyRaw[s], 1.5);
                    goals.ratioAtMost(QStringLiteral("one-time receipt against raw calls") + at,
                                      oneTime[s] / oneTimeRaw[s], 1.5);
                }
                std::printf("  (flushed: 300,000 cash-book rows against a ledger of 10,000: "
                            "monthly %.2fx, one-time %.2fx)\n",
                            monthly[1] / monthly[0], oneTime[1] / oneTime[0]);
            } else {
                // Example: 1.2 ms on the large school against 1.0 ms on the small one gives 1.2,
                // which is just met.
                goals.ratioAtMost(QStringLiteral("monthly receipt, 300,000 cash-book rows "
                                                 "against a ledger of 10,000"),
                                  monthly[1] / monthly[0], 1.2);
                goals.ratioAtMost(QStringLiteral("one-time receipt, 300,000 cash-book rows "
                                                 "against a ledger of 10,000"),
                                  oneTime[1] / oneTime[0], 1.2);
            }
        }
        // Loads are measured on the large school only, alternating the unit and the raw read
        // within each round.
        double load = 1e300, loadRaw = 1e300;
        for (int r = 0; r < kRepeats; ++r) {
            load = std::min(load, studentLoad(large));
            loadRaw = std::min(loadRaw, studentLoadRaw(large));
        }
        std::printf("student load at %d students: %8.1f us (raw read of the two rows %8.1f us)\n",
                    kStudents, 1e6 * load, 1e6 * loadRaw);
        // Example: 30 us for the unit against 16 us raw gives 1.875, which is met.
        goals.ratioAtMost(QStringLiteral("student load against a raw read of the two rows"),
                          load / loadRaw, 2.0);
        return goals.finish();
    });
}
