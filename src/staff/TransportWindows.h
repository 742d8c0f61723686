#pragma once

#include "staff/Transport.h"
#include "ui/ShownRecord.h"

#include <QWidget>
#include <optional>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;

namespace qm {

// The boxes of a driver.
struct DriverBoxes {
    QLineEdit* account = nullptr;
    QLineEdit* name = nullptr;
    QLineEdit* nicNumber = nullptr;
    QLineEdit* licenceNumber = nullptr;
    QLineEdit* mobile = nullptr;
    QPlainTextEdit* address = nullptr;
    QDateEdit* hiringDate = nullptr;
    QPlainTextEdit* remarks = nullptr;

    DriverRecord read() const;
    // The box a refusal of the driver is about.
    QWidget* box(DriverBox which) const;
    void show(const DriverRecord& driver);
    void clear();
    // Notes what each column's box shows.
    void noteShown(ShownRecord& shown) const;
};

// NewDriver: records a driver and the driver's account.
class NewDriverWindow : public QWidget {
    Q_OBJECT
public:
    explicit NewDriverWindow(QWidget* parent = nullptr);
    void SaveDriver();

private:
    DriverBoxes m_boxes;
};

// ModDriver: corrects a driver picked from the list.
class ModifyDriverWindow : public QWidget {
    Q_OBJECT
public:
    explicit ModifyDriverWindow(QWidget* parent = nullptr);
    void pickDriver(int index);
    void UpdateDriver();

private:
    QComboBox* m_drivers = nullptr;
    DriverBoxes m_boxes;
    std::optional<qint64> m_loaded;
    ShownRecord m_shown;
};

// The route boxes and the driver shown beside them, shared by both route windows.
struct RouteBoxes {
    QLineEdit* name = nullptr;
    QLineEdit* startingPoint = nullptr;
    QLineEdit* startingTime = nullptr;
    QLineEdit* arrivalTime = nullptr;
    QLineEdit* departureTime = nullptr;
    QLineEdit* endTime = nullptr;
    QLineEdit* monthlyCost = nullptr;
    QComboBox* drivers = nullptr;
    QLineEdit* account = nullptr;
    QLineEdit* driverName = nullptr;
    QLineEdit* nicNumber = nullptr;
    QLineEdit* licenceNumber = nullptr;
    QLineEdit* mobile = nullptr;
    QPlainTextEdit* address = nullptr;
    QPlainTextEdit* remarks = nullptr;
    QDateEdit* hiringDate = nullptr;
    QWidget* controls = nullptr;
    QWidget* driverFrame = nullptr;

    // What the cost and hiring date showed when the driver was shown.
    ShownRecord shownDriver;

    void showDriver(const DriverRecord& driver);
    // Notes the cost and hiring date the boxes show as the driver's stored ones.
    void noteDriver();
    // The driver shown with the cost and date in the boxes, each kept as
    // stored when left as shown; none when no driver is shown.  False after
    // saying a changed cost is refused.
    bool assignment(std::optional<qint64> shown, std::optional<DriverAssignment>* out) const;
};

// NewTrans: adds a route and puts a driver on it.
class NewRouteWindow : public QWidget {
    Q_OBJECT
public:
    explicit NewRouteWindow(QWidget* parent = nullptr);
    void pickDriver(int index);
    void SaveRoute();

private:
    // The boxes as the window opens: placeholders, no driver.
    void startAfresh();

    QLineEdit* m_code = nullptr;
    QListWidget* m_existing = nullptr;
    RouteBoxes m_boxes;
    std::optional<qint64> m_shownDriver;
};

// Mod_Trn_rut: shows a route with its driver, changes its details and its driver.
class ModifyRouteWindow : public QWidget {
    Q_OBJECT
public:
    explicit ModifyRouteWindow(QWidget* parent = nullptr);
    void pickRoute();
    void pickDriver(int index);
    void SaveRoute();

private:
    void ClearRouteFields();
    // Notes what the route's boxes show.
    void noteRoute();

    QComboBox* m_codes = nullptr;
    RouteBoxes m_boxes;
    std::optional<qint64> m_shownDriver;
    ShownRecord m_shownRoute;
};

// Sel_Trn_rpt: prints the students of one route.
class RouteReportWindow : public QWidget {
    Q_OBJECT
public:
    explicit RouteReportWindow(QWidget* parent = nullptr);
    void GenerateReport();

private:
    QComboBox* m_codes = nullptr;
};

} // namespace qm
