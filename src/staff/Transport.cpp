/*
 * Reads and writes drivers in trn_data, routes in T_Code, and the drivers' accounts. A driver
 * belongs to a route through its transport_code, with kNoRoute meaning no route. Both route
 * writers call assignDriver to move drivers onto a route. Each write function runs its statements
 * in one Transaction and commits only after the last of them, so an exception thrown before that
 * skips the commit.
 */
#include "staff/Transport.h"

#include "cashbook/ChartOfAccounts.h"
#include "db/ColumnUpdate.h"
#include "db/ColumnValues.h"
#include "db/Connection.h"
#include "db/RowSet.h"
#include "schema/ColumnType.h"
#include "staff/StaffRecords.h"

#include <utility>

namespace qm {

namespace {

// The order here fixes the indices that readDriver uses, from rowid at 0 to remarks at 10, so a
// new column must be added in both places.
const QString kDriverColumns = QStringLiteral(
    "rowid, transport_code, Driver_name, nic_number, licence_number, address, mobile, "
    "monthly_cost, account_no, hiring_date, remarks");

DriverRecord readDriver(RowSet& rows) {
    DriverRecord d;
    d.row = rows.whole(0);
    d.transportCode = rows.text(1);
    d.name = rows.text(2);
    d.nicNumber = rows.text(3);
    d.licenceNumber = rows.text(4);
    d.address = rows.text(5);
    d.mobile = rows.text(6);
    // The account number and hiring date are converted from their QVariants; a NULL hiring_date
    // yields an invalid QDate.
    d.monthlyCost = StoredAmount(rows.field(7));
    d.accountNo = rows.field(8).toLongLong();
    d.hiringDate = rows.field(9).toDate();
    d.remarks = rows.text(10);
    return d;
}

// `where` is spliced into the SQL text while its values are bound through `params`. With several
// matches the lowest rowid wins, so two drivers on one route return the earlier one.
std::optional<DriverRecord> firstDriver(Connection& connection, const QString& where,
                                        const QVariantList& params) {
    RowSet rows =
        RowSet::openQuery(connection,
                          QStringLiteral("SELECT %1 FROM trn_data %2 ORDER BY rowid LIMIT 1")
                              .arg(kDriverColumns, where),
                          params);
    if (rows.eof())
        return std::nullopt;
    return readDriver(rows);
}

// An invalid date is written as NULL, and a valid one in dateText's form.
QVariant dateValue(const QDate& date) {
    return date.isValid() ? QVariant(dateText(date)) : QVariant();
}

// Releases the route's drivers and puts the assigned one on it.
void assignDriver(Connection& connection, const QString& code,
                  const std::optional<DriverAssignment>& driver) {
    // Every driver on the route is moved to kNoRoute first, so after this call the route has at
    // most the assigned driver; with no driver given, the route is left without one.
    connection.exec(
        QStringLiteral("UPDATE trn_data SET transport_code = ? WHERE transport_code = ?"),
        {QString::fromUtf16(kNoRoute), code});
    if (!driver)
        return;
    // keepCost and keepHiringDate put those columns in `kept` so they keep their stored values;
    // transport_code is never added, so the driver is always put on the route.
    QSet<QString> kept;
    if (driver->keepCost)
        kept.insert(QStringLiteral("monthly_cost"));
    if (driver->keepHiringDate)
        kept.insert(QStringLiteral("hiring_date"));
    UpdateColumns(connection, QStringLiteral("trn_data"),
                  {{QStringLiteral("transport_code"), code},
                   {QStringLiteral("monthly_cost"), driver->monthlyCost.toDouble()},
                   {QStringLiteral("hiring_date"), dateValue(driver->hiringDate)}},
                  kept, QStringLiteral("WHERE rowid = ?"), {driver->row});
}

} // namespace

// Lists every driver row, whatever its route, as its rowid and name in rowid order.
QList<DriverEntry> Drivers(Connection& connection) {
    QList<DriverEntry> drivers;
    RowSet rows = RowSet::openQuery(
        connection, QStringLiteral("SELECT rowid, Driver_name FROM trn_data ORDER BY rowid"));
    for (; !rows.eof(); rows.moveNext())
        drivers.append({rows.whole(0), rows.text(1)});
    return drivers;
}

std::optional<DriverRecord> DriverAt(Connection& connection, qint64 row) {
    return firstDriver(connection, QStringLiteral("WHERE rowid = ?"), {row});
}

std::optional<DriverRecord> DriverOfRoute(Connection& connection, const QString& code) {
    return firstDriver(connection, QStringLiteral("WHERE transport_code = ?"), {code});
}

// The account counts only if a row with that number has the driver account type; no row, or a
// NULL, gives none.
std::optional<qint64> DriverAccount(Connection& connection, const DriverRecord& driver) {
    const QVariant found = connection.scalar(
        QStringLiteral("SELECT AccountNumber FROM Accounts WHERE AccountNumber = ? AND "
                       "AccountTypeID = ? LIMIT 1"),
        {driver.accountNo, kDriverAccountType});
    if (!found.isValid() || found.isNull())
        return std::nullopt;
    return found.toLongLong();
}

// The fields are checked in this order and the first empty one is named, so with name and mobile
// both empty the refusal points at Name. Remarks and hiring date may be empty.
std::optional<DriverRefusal> RefuseDriver(const DriverRecord& driver) {
    const std::pair<const QString*, DriverBox> required[] = {
        {&driver.name, DriverBox::Name},
        {&driver.nicNumber, DriverBox::NicNumber},
        {&driver.licenceNumber, DriverBox::LicenceNumber},
        {&driver.mobile, DriverBox::Mobile},
        {&driver.address, DriverBox::Address}};
    for (const auto& [text, box] : required)
        if (text->isEmpty())
            return DriverRefusal{QStringLiteral("Data Missing. Please Fill ALL Fields."), box};
    return std::nullopt;
}

// The account is created first so its number can go into the new row, and both writes share one
// transaction. The driver starts on no route with a monthly cost of 0, and the record is updated
// with its row, account and these starting values only after the commit.
void AddDriver(Connection& connection, DriverRecord& driver) {
    Transaction unit(connection);
    const qint64 account = AddAccount(connection, driver.name, kDriverAccountType);
    connection.exec(
        QStringLiteral("INSERT INTO trn_data (transport_code, Driver_name, nic_number, "
                       "licence_number, address, mobile, monthly_cost, account_no, hiring_date, "
                       "remarks) VALUES (?, ?, ?, ?, ?, ?, 0, ?, ?, ?)"),
        {QString::fromUtf16(kNoRoute), driver.name, driver.nicNumber, driver.licenceNumber,
         driver.address, driver.mobile, account, dateValue(driver.hiringDate), driver.remarks});
    const qint64 row = connection.lastInsertRowId();
    unit.commit();
    driver.row = row;
    driver.accountNo = account;
    driver.transportCode = QString::fromUtf16(kNoRoute);
    driver.monthlyCost = Money();
}

// Neither the route nor the monthly cost is written here; assignDriver sets them. After the
// columns are written, the row is read again for its account number, and the account is renamed
// only when Driver_name is not kept and the row still exists.
void UpdateDriver(Connection& connection, const DriverRecord& driver, const QSet<QString>& kept) {
    Transaction unit(connection);
    UpdateColumns(connection, QStringLiteral("trn_data"),
                  {{QStringLiteral("Driver_name"), driver.name},
                   {QStringLiteral("nic_number"), driver.nicNumber},
                   {QStringLiteral("licence_number"), driver.licenceNumber},
                   {QStringLiteral("address"), driver.address},
                   {QStringLiteral("mobile"), driver.mobile},
                   {QStringLiteral("hiring_date"), dateValue(driver.hiringDate)},
                   {QStringLiteral("remarks"), driver.remarks}},
                  kept, QStringLiteral("WHERE rowid = ?"), {driver.row});
    const std::optional<DriverRecord> stored = DriverAt(connection, driver.row);
    if (stored && !kept.contains(QStringLiteral("Driver_name")))
        connection.exec(
            QStringLiteral("UPDATE Accounts SET AccountName = ? WHERE AccountNumber = ? "
                           "AND AccountTypeID = ?"),
            {driver.name, stored->accountNo, kDriverAccountType});
    unit.commit();
}

// With duplicate codes, the row with the lowest rowid is returned; all seven fields are read as
// text.
std::optional<RouteRecord> FindRoute(Connection& connection, const QString& code) {
    RowSet rows = RowSet::openQuery(
        connection,
        QStringLiteral("SELECT transport_code, route_name, starting_point, starting_time, "
                       "arrival_time, departure_time, end_time FROM T_Code WHERE transport_code "
                       "= ? ORDER BY rowid LIMIT 1"),
        {code});
    if (rows.eof())
        return std::nullopt;
    return RouteRecord{rows.text(0), rows.text(1), rows.text(2), rows.text(3),
                       rows.text(4), rows.text(5), rows.text(6)};
}

// Checks in order for an empty code, the no-route code after trimming, and an existing route, and
// returns the first refusal; an empty result means the code may be used.
QString RouteCodeRefusal(Connection& connection, const QString& code) {
    if (code.isEmpty())
        return QStringLiteral("Please enter a code for the new route.");
    if (code.trimmed() == QString::fromUtf16(kNoRoute))
        return QStringLiteral("\"0\" means no route and cannot be a route's code.");
    if (FindRoute(connection, code))
        return QStringLiteral("A route with this code already exists.");
    return QString();
}

// The route row is inserted before the driver is assigned, and both happen in one transaction.
void CreateRoute(Connection& connection, const RouteRecord& route,
                 const std::optional<DriverAssignment>& driver) {
    Transaction unit(connection);
    connection.exec(
        QStringLiteral("INSERT INTO T_Code (transport_code, route_name, starting_point, "
                       "starting_time, arrival_time, departure_time, end_time) VALUES "
                       "(?, ?, ?, ?, ?, ?, ?)"),
        {route.code, route.name, route.startingPoint, route.startingTime, route.arrivalTime,
         route.departureTime, route.endTime});
    assignDriver(connection, route.code, driver);
    unit.commit();
}

// transport_code identifies the row and is never changed here. The driver assignment always runs,
// so passing no driver also releases the route's current driver.
void ChangeRoute(Connection& connection, const RouteRecord& route,
                 const std::optional<DriverAssignment>& driver, const QSet<QString>& kept) {
    Transaction unit(connection);
    UpdateColumns(connection, QStringLiteral("T_Code"),
                  {{QStringLiteral("route_name"), route.name},
                   {QStringLiteral("starting_point"), route.startingPoint},
                   {QStringLiteral("starting_time"), route.startingTime},
                   {QStringLiteral("arrival_time"), route.arrivalTime},
                   {QStringLiteral("departure_time"), route.departureTime},
                   {QStringLiteral("end_time"), route.endTime}},
                  kept, QStringLiteral("WHERE transport_code = ?"), {route.code});
    assignDriver(connection, route.code, driver);
    unit.commit();
}

} // namespace qm
