#pragma once

#include "core/Money.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace qm {

class Connection;

// One month of the current session, students on roll only.
struct MonthSums {
    Money tuitionCharged;
    Money tuitionPaid;
    Money transportCharged;
    Money transportPaid;
    Money hostelCharged;
    Money hostelPaid;
};

// The session fee table's sums over the students on roll.
struct SessionSums {
    Money admissionPaid;
    Money annualPaid;
    Money hostelRate;
    std::array<MonthSums, 12> months; // April to March
};

// The `totals` row.
struct TotalsRow {
    Money admission;
    Money annual;
    Money tuition;
    Money transport;
    qint64 students = 0;
};

// What one refresh read.  A value that is absent was not read (its query
// failed): its figures keep their texts.  An empty sum is read as 0.
struct DashboardReading {
    std::optional<qint64> databaseBytes;
    std::optional<Money> deposits;    // the whole cash book
    std::optional<Money> withdrawals; // the whole cash book
    std::optional<Money> todayIncome;
    std::optional<Money> todayExpenditure;
    std::optional<TotalsRow> totals;
    std::optional<qint64> teachers;
    std::optional<qint64> staff;
    std::optional<SessionSums> session;
};

// The whole cash book's sums kept current without reading the book again.
// The first refresh sums the book once and leaves on the connection a
// temporary table of the two sums with temporary triggers that add in every
// row the connection inserts, changes or deletes, in the same transaction (a
// rollback takes its part back).  The book is summed again only when the
// connection is another one, another connection wrote, the schema changed
// (dropping the table takes its triggers with it), a kept sum left the whole
// numbers, or forget() was called.
class CashBookMemo {
public:
    // Sum the book again at the next refresh (the database was replaced).
    void forget() { m_kept = false; }

private:
    friend DashboardReading ReadDashboard(Connection&, const QString&, const QString&, const QDate&,
                                          CashBookMemo*);
    struct Stamp {
        const void* handle = nullptr;
        qint64 dataVersion = 0;
        qint64 schemaVersion = 0;
        friend bool operator==(const Stamp&, const Stamp&) = default;
    };
    bool m_kept = false;
    Stamp m_stamp;
};

// Reads every value of one refresh from the database.  Never throws: a query
// that fails leaves its value absent.
DashboardReading ReadDashboard(Connection& connection, const QString& databasePath,
                               const QString& sessionName, const QDate& today,
                               CashBookMemo* memo = nullptr);

// The session columns the dashboard sums, in the order it reads them:
// admission paid, annual paid, hostel, then each month's six columns.
QStringList DashboardSessionColumns();

// The texts of one refresh, by figure name; a figure not in it keeps its text.
using FigureTexts = QHash<QString, QString>;

// Every figure is worked out from the values of the same reading, never from
// what the labels showed before.
FigureTexts ComputeFigures(const DashboardReading& reading);

// Figure names: the General panel's by their controls, the grid's cells as
// "<month or year> <group> <column>" ("April Tuition Total", "year Totals Due").
namespace Figure {
inline const QString DatabaseSize = QStringLiteral("Label16");
inline const QString TodayIncome = QStringLiteral("Label3");
inline const QString TodayExpenditure = QStringLiteral("Label4");
inline const QString CashInHand = QStringLiteral("Label2(1)");
inline const QString Students = QStringLiteral("Label5");
inline const QString Teachers = QStringLiteral("Label6");
inline const QString Staff = QStringLiteral("Label7");
inline const QString AdmissionTotal = QStringLiteral("Label8");
inline const QString AdmissionReceived = QStringLiteral("Label12");
inline const QString AdmissionDue = QStringLiteral("Label13");
inline const QString AnnualTotal = QStringLiteral("Label9");
inline const QString AnnualReceived = QStringLiteral("Label14");
inline const QString AnnualDue = QStringLiteral("Label15");
inline const QString Tuition = QStringLiteral("Label10");
inline const QString Transport = QStringLiteral("Label11");
inline const QString Hostel = QStringLiteral("Label17");
} // namespace Figure

// The grid's rows and columns, in order.
const QStringList& GridMonths();  // "April" .. "March", then nothing: the year row is "year"
const QStringList& GridGroups();  // Tuition, Transport, Hostel, Totals
const QStringList& GridColumns(); // Total, Received, Due
QString GridCell(const QString& row, const QString& group, const QString& column);

// Every figure's name, the General panel's first.
QStringList AllFigures();

// The database size label's text for a file of `bytes`.
QString DatabaseSizeText(qint64 bytes);

} // namespace qm
