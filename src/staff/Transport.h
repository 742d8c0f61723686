#pragma once

#include "core/Money.h"

#include <QDate>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

namespace qm {

class Connection;

// The code a driver without a route carries.
inline constexpr char16_t kNoRoute[] = u"0";

// One driver: a row of trn_data, known by its row, never by its name.
struct DriverRecord {
    qint64 row = 0;
    QString transportCode = QString::fromUtf16(kNoRoute);
    QString name;
    QString nicNumber;
    QString licenceNumber;
    QString address;
    QString mobile;
    Money monthlyCost;
    qint64 accountNo = 0;
    QDate hiringDate;
    QString remarks;
};

struct DriverEntry {
    qint64 row = 0;
    QString name;
};
// Every driver, in stored order.
QList<DriverEntry> Drivers(Connection& connection);
std::optional<DriverRecord> DriverAt(Connection& connection, qint64 row);
// The driver serving the route, if any.
std::optional<DriverRecord> DriverOfRoute(Connection& connection, const QString& code);
// The driver's own account number: `account_no` when an account of the
// drivers' type has it, else none.
std::optional<qint64> DriverAccount(Connection& connection, const DriverRecord& driver);

// The driver's required boxes, in the order they are tested.
enum class DriverBox { Name, NicNumber, LicenceNumber, Mobile, Address };

struct DriverRefusal {
    QString message;
    DriverBox box = DriverBox::Name;
    friend bool operator==(const DriverRefusal&, const DriverRefusal&) = default;
};

// "Data Missing. Please Fill ALL Fields." at the first of the five required
// boxes that is empty; none when every one holds something.
std::optional<DriverRefusal> RefuseDriver(const DriverRecord& driver);
// Adds the account and the driver (no route, no cost) in one unit of work;
// sets `row` and `accountNo`.
void AddDriver(Connection& connection, DriverRecord& driver);
// Writes the driver's details to its row, and a changed name to its own
// account; the route, cost and account number stay, and so do the `kept`
// columns (`Driver_name`, `nic_number`, `licence_number`, `address`,
// `mobile`, `hiring_date`, `remarks`).
void UpdateDriver(Connection& connection, const DriverRecord& driver,
                  const QSet<QString>& kept = {});

struct RouteRecord {
    QString code;
    QString name;
    QString startingPoint;
    QString startingTime;
    QString arrivalTime;
    QString departureTime;
    QString endTime;
};

std::optional<RouteRecord> FindRoute(Connection& connection, const QString& code);

// A driver put on a route, with the cost and hiring date shown; each kept
// as stored when the user left it as shown.
struct DriverAssignment {
    qint64 row = 0;
    Money monthlyCost;
    QDate hiringDate;
    bool keepCost = false;
    bool keepHiringDate = false;
};

// Why a new route's code cannot be stored, empty when it can: a code is
// needed, "0" means no route, and codes are unique.
QString RouteCodeRefusal(Connection& connection, const QString& code);

// Each is one unit of work.  The route's former driver is released and the
// assigned one serves it alone; a driver taken from another route leaves it.
void CreateRoute(Connection& connection, const RouteRecord& route,
                 const std::optional<DriverAssignment>& driver);
// Writes the route's own columns (not its code) but the `kept` ones
// (`route_name` .. `end_time`), and its driver.
void ChangeRoute(Connection& connection, const RouteRecord& route,
                 const std::optional<DriverAssignment>& driver, const QSet<QString>& kept = {});

} // namespace qm
