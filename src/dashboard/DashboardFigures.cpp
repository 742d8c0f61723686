#include "dashboard/DashboardFigures.h"

#include "core/Failures.h"
#include "core/Log.h"
#include "db/ColumnType.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Identifiers.h"
#include "db/SessionMonths.h"

#include <QFileInfo>
#include <functional>
#include <sqlite3.h>
#include <stdexcept>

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
// connection alone: nothing of them is stored in the file.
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
    return QStringLiteral("withdrawals = withdrawals %1 %2, deposits = deposits %1 %3")
        .arg(QLatin1String(sign), exactAmount(row, "WithdrawalAmount"),
             exactAmount(row, "DepositAmount"));
}

void keepCashSums(Connection& connection) {
    const QString table = QLatin1String(kKeptSums);
    connection.exec(
        QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS %1 (withdrawals INTEGER, deposits INTEGER)")
            .arg(table));
    const QString update = QStringLiteral("UPDATE %1 SET ").arg(table);
    const QString events[] = {
        QStringLiteral("INSERT ON transactions BEGIN ") + update + changeOfSums("NEW", "+"),
        QStringLiteral("UPDATE OF WithdrawalAmount, DepositAmount ON transactions BEGIN ") +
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

// Sums the whole book with the triggers already in place, and keeps the sums.
CashSums recountCash(Connection& connection) {
    keepCashSums(connection);
    const CashSums sums = readCash(connection, {}, {});
    connection.exec(QStringLiteral("DELETE FROM temp.%1").arg(QLatin1String(kKeptSums)));
    connection.exec(
        QStringLiteral("INSERT INTO temp.%1 VALUES (?, ?)").arg(QLatin1String(kKeptSums)),
        {sums.withdrawals.minorUnits(), sums.deposits.minorUnits()});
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

SessionSums readSession(Connection& connection, const QString& sessionName) {
    // All sums in one pass over the table.
    QStringList sums{exactSum("AdmPaid"), exactSum("AnnualPaid"), exactSum("Hostel")};
    for (const SessionMonth& month : SchoolYearMonths()) {
        for (const char* column : {month.tuition, month.tuitionPaid, month.transport,
                                   month.transportPaid, month.hostel, month.hostelPaid})
            sums << exactSum(column);
    }
    Statement row =
        connection.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE inschool = 1")
                               .arg(sums.join(QLatin1String(", ")), sessionTable(sessionName)));
    if (!row.step())
        throw std::runtime_error("session sums without a row");
    SessionSums session;
    session.admissionPaid = sumAt(row, 0);
    session.annualPaid = sumAt(row, 1);
    session.hostelRate = sumAt(row, 2);
    int column = 3;
    for (MonthSums& month : session.months) {
        month.tuitionCharged = sumAt(row, column++);
        month.tuitionPaid = sumAt(row, column++);
        month.transportCharged = sumAt(row, column++);
        month.transportPaid = sumAt(row, column++);
        month.hostelCharged = sumAt(row, column++);
        month.hostelPaid = sumAt(row, column++);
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
