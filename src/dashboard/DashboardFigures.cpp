#include "dashboard/DashboardFigures.h"

#include "core/DbError.h"
#include "core/Failures.h"
#include "core/Log.h"
#include "db/ColumnValues.h"
#include "db/Connection.h"
#include "db/SessionMonths.h"
#include "schema/ColumnType.h"
#include "schema/Identifiers.h"

#include <QFileInfo>
#include <cmath>
#include <functional>
#include <limits>
#include <sqlite3.h>
#include <stdexcept>
#include <vector>

namespace qm {

namespace {

// A sum in whole ten-thousandths, exact whatever the number of rows.
QString exactSum(const char* column) {
    return QStringLiteral("SUM(CAST(ROUND(%1 * 10000) AS INTEGER))")
        .arg(quoteIdentifier(QLatin1String(column)));
}

// An exact sum as read back: no rows, or only empty amounts, is 0.
Money sumAt(const Statement& row, int column) {
    qint64 units = 0;
    if (!row.isNull(column) && !row.int64At(column, &units))
        throw std::domain_error("a sum that is not a whole number of ten-thousandths");
    return Money::fromMinorUnits(units);
}

// The reason each read last failed for.  The refresh runs every ten seconds,
// so a read that keeps failing is logged when it begins to fail or fails for
// another reason, not at every refresh.
QHash<QString, QString>& failingReads() {
    static QHash<QString, QString> reasons;
    return reasons;
}

// Runs one read; a failure leaves its value absent and is logged, never shown.
template <class T> std::optional<T> attempt(const char* what, const std::function<T()>& read) {
    const QString name = QLatin1String(what);
    try {
        std::optional<T> value = read();
        failingReads().remove(name);
        return value;
    } catch (const DbError& error) {
        if (failingReads().value(name) != error.message()) {
            failingReads().insert(name, error.message());
            LogFailure(QStringLiteral("The dashboard could not read %1.").arg(name), error);
        }
    } catch (const std::exception& error) {
        const QString reason = QString::fromUtf8(error.what());
        if (failingReads().value(name) != reason) {
            failingReads().insert(name, reason);
            Log::write(QStringLiteral("The dashboard could not read %1: %2").arg(name, reason));
        }
    }
    return std::nullopt;
}

struct CashSums {
    Money withdrawals;
    Money deposits;
};

CashSums readCash(Connection& connection, const QString& where, const QVariantList& params) {
    Statement row = connection.prepare(
        QStringLiteral("SELECT %1, %2 FROM transactions%3")
            .arg(exactSum("WithdrawalAmount"), exactSum("DepositAmount"), where));
    row.bindAll(params);
    if (!row.step())
        throw std::runtime_error("a sum without a row");
    return {sumAt(row, 0), sumAt(row, 1)};
}

// The temporary table of the kept sums and its triggers, all on the
// connection alone: nothing of them is stored in the file.  Beside the whole
// book's sums it keeps one day's: `day` has no type, so that the triggers
// compare a row's date with it as the day's query compares it with a bound value.
const char* const kKeptSums = "dashboard_cash_book";
const char* const kKeptTriggers[] = {"dashboard_cash_book_insert", "dashboard_cash_book_update",
                                     "dashboard_cash_book_delete"};

// One row's amount in whole ten-thousandths, as the sums count it.
QString exactAmount(const char* row, const char* column) {
    return QStringLiteral("COALESCE(CAST(ROUND(%1.%2 * 10000) AS INTEGER), 0)")
        .arg(QLatin1String(row), quoteIdentifier(QLatin1String(column)));
}

// Adds the changes of `row` ("NEW", "OLD") with `sign` to each sum.
QString changeOfSums(const char* row, const char* sign) {
    const QString withdrawal = exactAmount(row, "WithdrawalAmount");
    const QString deposit = exactAmount(row, "DepositAmount");
    const QString onTheDay =
        QStringLiteral("%1.%2 = day")
            .arg(QLatin1String(row), quoteIdentifier(QLatin1String("TransactionDate")));
    return QStringLiteral("withdrawals = withdrawals %1 %2, deposits = deposits %1 %3, "
                          "day_withdrawals = day_withdrawals %1 CASE WHEN %4 THEN %2 ELSE 0 END, "
                          "day_deposits = day_deposits %1 CASE WHEN %4 THEN %3 ELSE 0 END")
        .arg(QLatin1String(sign), withdrawal, deposit, onTheDay);
}

void keepCashSums(Connection& connection) {
    const QString table = QLatin1String(kKeptSums);
    connection.exec(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS %1 (withdrawals INTEGER, "
                                   "deposits INTEGER, day, day_withdrawals INTEGER, "
                                   "day_deposits INTEGER)")
                        .arg(table));
    const QString update = QStringLiteral("UPDATE %1 SET ").arg(table);
    const QString events[] = {
        QStringLiteral("INSERT ON transactions BEGIN ") + update + changeOfSums("NEW", "+"),
        QStringLiteral("UPDATE OF WithdrawalAmount, DepositAmount, TransactionDate ON "
                       "transactions BEGIN ") +
            update + changeOfSums("OLD", "-") + QStringLiteral("; ") + update +
            changeOfSums("NEW", "+"),
        QStringLiteral("DELETE ON transactions BEGIN ") + update + changeOfSums("OLD", "-")};
    for (int i = 0; i < 3; ++i)
        connection.exec(QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS %1 AFTER %2; END")
                            .arg(QLatin1String(kKeptTriggers[i]), events[i]));
}

// True while the connection has the kept table and every trigger.
bool keepsCashSums(Connection& connection) {
    Statement count = connection.cached(
        QStringLiteral("SELECT COUNT(*) FROM sqlite_temp_master WHERE name IN (?, ?, ?, ?)"));
    count.bindAll({QLatin1String(kKeptSums), QLatin1String(kKeptTriggers[0]),
                   QLatin1String(kKeptTriggers[1]), QLatin1String(kKeptTriggers[2])});
    return count.step() && count.int64(0) == 4;
}

// The kept sums; none when a sum left the whole numbers (beyond 64 bits, which
// the sum of the whole book refuses).
std::optional<CashSums> keptCash(Connection& connection) {
    Statement row = connection.cached(
        QStringLiteral("SELECT withdrawals, deposits FROM temp.%1 WHERE typeof(withdrawals) = "
                       "'integer' AND typeof(deposits) = 'integer'")
            .arg(QLatin1String(kKeptSums)));
    if (!row.step())
        return std::nullopt;
    return CashSums{Money::fromMinorUnits(row.int64(0)), Money::fromMinorUnits(row.int64(1))};
}

// Sums the whole book with the triggers already in place, and keeps the sums;
// the day is summed again at its next reading.
CashSums recountCash(Connection& connection) {
    keepCashSums(connection);
    const CashSums sums = readCash(connection, {}, {});
    connection.exec(QStringLiteral("DELETE FROM temp.%1").arg(QLatin1String(kKeptSums)));
    connection.exec(QStringLiteral("INSERT INTO temp.%1 VALUES (?, ?, NULL, NULL, NULL)")
                        .arg(QLatin1String(kKeptSums)),
                    {sums.withdrawals.minorUnits(), sums.deposits.minorUnits()});
    return sums;
}

// One day's sums: kept ones when the kept day is `day` and its sums are whole
// numbers, else read through the date and kept from then on.
CashSums keptDay(Connection& connection, const QString& day) {
    {
        Statement row = connection.cached(
            QStringLiteral(
                "SELECT day_withdrawals, day_deposits FROM temp.%1 WHERE day IS ? AND "
                "typeof(day_withdrawals) = 'integer' AND typeof(day_deposits) = 'integer'")
                .arg(QLatin1String(kKeptSums)));
        row.bindAll({day});
        if (row.step())
            return {Money::fromMinorUnits(row.int64(0)), Money::fromMinorUnits(row.int64(1))};
    }
    const CashSums sums = readCash(connection, QStringLiteral(" WHERE TransactionDate = ?"), {day});
    connection.exec(QStringLiteral("UPDATE temp.%1 SET day = ?, day_withdrawals = ?, "
                                   "day_deposits = ?")
                        .arg(QLatin1String(kKeptSums)),
                    {day, sums.withdrawals.minorUnits(), sums.deposits.minorUnits()});
    return sums;
}

qint64 readCount(Connection& connection, const QString& sql) {
    Statement row = connection.prepare(sql);
    if (!row.step())
        throw std::runtime_error("a count without a row");
    return row.int64(0);
}

TotalsRow readTotals(Connection& connection) {
    Statement row = connection.prepare(QStringLiteral("SELECT * FROM totals"));
    if (!row.step())
        throw std::runtime_error("totals without a row");
    auto money = [&row](int column) {
        return row.isNull(column) ? Money() : Money::fromDouble(row.value(column).toDouble());
    };
    return {money(0), money(1), money(2), money(3), row.isNull(4) ? 0 : row.int64(4)};
}

// One stored amount in whole ten-thousandths, worked out step by step as the
// engine works out CAST(ROUND(amount * 10000) AS INTEGER), so that the sums
// are the ones SUM of that would give; nothing for an empty amount.
std::optional<qint64> storedUnits(sqlite3_stmt* row, int column) {
    constexpr double kBeyond = 9223372036854775807.0; // 2^63, as the engine compares
    double scaled = 0;
    switch (sqlite3_column_type(row, column)) {
    case SQLITE_NULL:
        return std::nullopt;
    case SQLITE_INTEGER: {
        const qint64 value = sqlite3_column_int64(row, column);
        qint64 product = 0;
        scaled = __builtin_mul_overflow(value, qint64(10000), &product) ? double(value) * 10000.0
                                                                        : double(product);
        break;
    }
    default:
        scaled = sqlite3_column_double(row, column) * 10000.0;
        break;
    }
    if (scaled >= 0 && scaled < kBeyond)
        scaled = double(qint64(scaled + 0.5));
    else if (scaled < 0 && -scaled < kBeyond)
        scaled = -double(qint64(-scaled + 0.5));
    else if (std::isinf(scaled))
        scaled = 0; // the engine prints an infinity as "Inf" and reads that back as 0
    if (scaled <= -kBeyond)
        return std::numeric_limits<qint64>::min();
    if (scaled >= kBeyond)
        return std::numeric_limits<qint64>::max();
    return qint64(scaled);
}

// The session's sums in one pass over its rows, read as they are stored
// and added up here: the engine's own exact sums cost several times a
// plain pass.
SessionSums readSession(Connection& connection, const QString& sessionName) {
    QStringList columns = DashboardSessionColumns();
    for (QString& column : columns)
        column = quoteIdentifier(column);
    Statement rows =
        connection.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE inschool = 1")
                               .arg(columns.join(QLatin1String(", ")), sessionTable(sessionName)));
    std::vector<qint64> sums(size_t(columns.size()), 0);
    sqlite3_stmt* const row = rows.handle();
    while (rows.step()) {
        for (int c = 0; c < int(sums.size()); ++c) {
            const std::optional<qint64> units = storedUnits(row, c);
            if (units && __builtin_add_overflow(sums[size_t(c)], *units, &sums[size_t(c)]))
                throw std::overflow_error("a session sum beyond 64 bits");
        }
    }
    auto sumOf = [&sums](int column) { return Money::fromMinorUnits(sums[size_t(column)]); };
    SessionSums session;
    session.admissionPaid = sumOf(0);
    session.annualPaid = sumOf(1);
    session.hostelRate = sumOf(2);
    int column = 3;
    for (MonthSums& month : session.months) {
        month.tuitionCharged = sumOf(column++);
        month.tuitionPaid = sumOf(column++);
        month.transportCharged = sumOf(column++);
        month.transportPaid = sumOf(column++);
        month.hostelCharged = sumOf(column++);
        month.hostelPaid = sumOf(column++);
    }
    return session;
}

QString wholeText(qint64 value) {
    return QString::number(value);
}

// Writes a figure worked out from others; one that overflows keeps its text.
void put(FigureTexts& texts, const QString& name, const std::function<Money()>& value) {
    try {
        texts.insert(name, value().toString());
    } catch (const std::exception& error) {
        Log::write(QStringLiteral("The dashboard could not work out %1: %2")
                       .arg(name, QString::fromUtf8(error.what())));
    }
}

} // namespace

const QStringList& GridMonths() {
    static const QStringList months{
        QStringLiteral("April"),   QStringLiteral("May"),      QStringLiteral("June"),
        QStringLiteral("July"),    QStringLiteral("August"),   QStringLiteral("September"),
        QStringLiteral("October"), QStringLiteral("November"), QStringLiteral("December"),
        QStringLiteral("January"), QStringLiteral("February"), QStringLiteral("March")};
    return months;
}

const QStringList& GridGroups() {
    static const QStringList groups{QStringLiteral("Tuition"), QStringLiteral("Transport"),
                                    QStringLiteral("Hostel"), QStringLiteral("Totals")};
    return groups;
}

const QStringList& GridColumns() {
    static const QStringList columns{QStringLiteral("Total"), QStringLiteral("Received"),
                                     QStringLiteral("Due")};
    return columns;
}

QString GridCell(const QString& row, const QString& group, const QString& column) {
    return row + QLatin1Char(' ') + group + QLatin1Char(' ') + column;
}

QStringList AllFigures() {
    QStringList names{Figure::DatabaseSize, Figure::TodayIncome,    Figure::TodayExpenditure,
                      Figure::CashInHand,   Figure::Students,       Figure::Teachers,
                      Figure::Staff,        Figure::AdmissionTotal, Figure::AdmissionReceived,
                      Figure::AdmissionDue, Figure::AnnualTotal,    Figure::AnnualReceived,
                      Figure::AnnualDue,    Figure::Tuition,        Figure::Transport,
                      Figure::Hostel};
    QStringList rows = GridMonths();
    rows << QStringLiteral("year");
    for (const QString& row : std::as_const(rows)) {
        for (const QString& group : GridGroups()) {
            for (const QString& column : GridColumns())
                names << GridCell(row, group, column);
        }
    }
    return names;
}

QString DatabaseSizeText(qint64 bytes) {
    const double megabytes = static_cast<double>(bytes) / 1024.0 / 1024.0;
    return QStringLiteral("Database Size: %1  Mb").arg(QString::number(megabytes, 'g', 15));
}

QStringList DashboardSessionColumns() {
    QStringList columns{QStringLiteral("AdmPaid"), QStringLiteral("AnnualPaid"),
                        QStringLiteral("Hostel")};
    for (const SessionMonth& month : SchoolYearMonths()) {
        for (const char* column : {month.tuition, month.tuitionPaid, month.transport,
                                   month.transportPaid, month.hostel, month.hostelPaid})
            columns << QLatin1String(column);
    }
    return columns;
}

DashboardReading ReadDashboard(Connection& connection, const QString& databasePath,
                               const QString& sessionName, const QDate& today, CashBookMemo* memo) {
    DashboardReading reading;
    const QFileInfo file(databasePath);
    if (file.exists())
        reading.databaseBytes = file.size();
    // Inside an open transaction the rows may yet be taken back: the book is
    // summed as it stands and nothing is kept.
    if (memo && sqlite3_get_autocommit(connection.handle()) == 0)
        memo->forget();
    const bool keep = memo && sqlite3_get_autocommit(connection.handle()) != 0;
    if (auto cash = attempt<CashSums>("the cash book", [&] {
            if (!keep)
                return readCash(connection, {}, {});
            const CashBookMemo::Stamp stamp{
                connection.handle(),
                connection.scalar(QStringLiteral("PRAGMA data_version")).toLongLong(),
                connection.scalar(QStringLiteral("PRAGMA schema_version")).toLongLong()};
            std::optional<CashSums> sums;
            if (memo->m_kept && memo->m_stamp == stamp && keepsCashSums(connection))
                sums = keptCash(connection);
            memo->m_kept = false;
            if (!sums)
                sums = recountCash(connection);
            memo->m_kept = true;
            memo->m_stamp = stamp;
            return *sums;
        })) {
        reading.withdrawals = cash->withdrawals;
        reading.deposits = cash->deposits;
    }
    if (auto day = attempt<CashSums>("today's cash book", [&] {
            // Kept beside the whole book's sums while those are kept.
            if (keep && memo->m_kept)
                return keptDay(connection, dateText(today));
            return readCash(connection, QStringLiteral(" WHERE TransactionDate = ?"),
                            {dateText(today)});
        })) {
        reading.todayExpenditure = day->withdrawals;
        reading.todayIncome = day->deposits;
    }
    reading.totals = attempt<TotalsRow>("totals", [&] { return readTotals(connection); });
    reading.teachers = attempt<qint64>("the teachers", [&] {
        return readCount(connection,
                         QStringLiteral("SELECT COUNT(id) FROM teacher WHERE status = 1"));
    });
    reading.staff = attempt<qint64>("the staff", [&] {
        return readCount(connection,
                         QStringLiteral("SELECT COUNT(id) FROM nteach WHERE status = 1"));
    });
    // Before the first session is made there is nothing to sum.
    if (!sessionName.isEmpty())
        reading.session = attempt<SessionSums>(
            "the session's fees", [&] { return readSession(connection, sessionName); });
    return reading;
}

FigureTexts ComputeFigures(const DashboardReading& r) {
    FigureTexts texts;
    if (r.databaseBytes)
        texts.insert(Figure::DatabaseSize, DatabaseSizeText(*r.databaseBytes));
    if (r.deposits && r.withdrawals)
        put(texts, Figure::CashInHand,
            [&] { return (*r.deposits - *r.withdrawals).roundedToWhole(); });
    if (r.todayIncome)
        texts.insert(Figure::TodayIncome, r.todayIncome->toString());
    if (r.todayExpenditure)
        texts.insert(Figure::TodayExpenditure, r.todayExpenditure->toString());
    if (r.totals) {
        texts.insert(Figure::AdmissionTotal, r.totals->admission.toString());
        texts.insert(Figure::AnnualTotal, r.totals->annual.toString());
        texts.insert(Figure::Tuition, r.totals->tuition.toString());
        texts.insert(Figure::Transport, r.totals->transport.toString());
        texts.insert(Figure::Students, wholeText(r.totals->students));
    }
    if (r.teachers)
        texts.insert(Figure::Teachers, wholeText(*r.teachers));
    if (r.staff)
        texts.insert(Figure::Staff, wholeText(*r.staff));
    if (!r.session)
        return texts;

    const SessionSums& s = *r.session;
    texts.insert(Figure::AdmissionReceived, s.admissionPaid.toString());
    texts.insert(Figure::AnnualReceived, s.annualPaid.toString());
    texts.insert(Figure::Hostel, s.hostelRate.toString());
    if (r.totals) {
        put(texts, Figure::AdmissionDue, [&] { return r.totals->admission - s.admissionPaid; });
        put(texts, Figure::AnnualDue, [&] { return r.totals->annual - s.annualPaid; });
    }

    const QString total = QStringLiteral("Total");
    const QString received = QStringLiteral("Received");
    const QString due = QStringLiteral("Due");
    // One group's three cells of one row.
    auto putGroup = [&](const QString& row, const QString& group,
                        const std::function<Money()>& charged, const std::function<Money()>& paid) {
        put(texts, GridCell(row, group, total), charged);
        put(texts, GridCell(row, group, received), paid);
        put(texts, GridCell(row, group, due), [&] { return charged() - paid(); });
    };
    // Year sums of one column of a group, April first.
    auto yearOf = [&](Money MonthSums::*column) {
        Money sum;
        for (const MonthSums& month : s.months)
            sum += month.*column;
        return sum;
    };
    for (int m = 0; m < 12; ++m) {
        const MonthSums& month = s.months[m];
        const QString& row = GridMonths()[m];
        putGroup(
            row, QStringLiteral("Tuition"), [&] { return month.tuitionCharged; },
            [&] { return month.tuitionPaid; });
        putGroup(
            row, QStringLiteral("Transport"), [&] { return month.transportCharged; },
            [&] { return month.transportPaid; });
        putGroup(
            row, QStringLiteral("Hostel"), [&] { return month.hostelCharged; },
            [&] { return month.hostelPaid; });
        putGroup(
            row, QStringLiteral("Totals"),
            [&] { return month.tuitionCharged + month.transportCharged + month.hostelCharged; },
            [&] { return month.tuitionPaid + month.transportPaid + month.hostelPaid; });
    }
    const QString year = QStringLiteral("year");
    putGroup(
        year, QStringLiteral("Tuition"), [&] { return yearOf(&MonthSums::tuitionCharged); },
        [&] { return yearOf(&MonthSums::tuitionPaid); });
    putGroup(
        year, QStringLiteral("Transport"), [&] { return yearOf(&MonthSums::transportCharged); },
        [&] { return yearOf(&MonthSums::transportPaid); });
    putGroup(
        year, QStringLiteral("Hostel"), [&] { return yearOf(&MonthSums::hostelCharged); },
        [&] { return yearOf(&MonthSums::hostelPaid); });
    putGroup(
        year, QStringLiteral("Totals"),
        [&] {
            return yearOf(&MonthSums::hostelCharged) + yearOf(&MonthSums::transportCharged) +
                   yearOf(&MonthSums::tuitionCharged);
        },
        [&] {
            return yearOf(&MonthSums::hostelPaid) + yearOf(&MonthSums::transportPaid) +
                   yearOf(&MonthSums::tuitionPaid);
        });
    return texts;
}

} // namespace qm
