#pragma once

#include <QObject>
#include <functional>

class QWidget;

namespace qm {

// What was replaced under the open windows.
enum class ReplacedData {
    Session,  // another session became current; the database is the same
    Database, // a restore replaced the whole database
};

// Rows that windows list and that other windows add to.
enum class ListedRows {
    Accounts, // accounts, account types and bank accounts
};

// The one place that says the data under the open windows is no longer what
// they loaded: another session became current or a restore replaced the
// database.  The main window answers by closing or reloading the windows
// that hold such data.
class DataReplaced : public QObject {
    Q_OBJECT
public:
    static DataReplaced& notifier();

Q_SIGNALS:
    // `changer` is the window that made the change; it stays as it is.
    void happened(qm::ReplacedData what, QWidget* changer);
    // Rows were added to what some windows list; those windows refill the
    // lists and keep what they show chosen.
    void rowsAdded(qm::ListedRows what);

private:
    DataReplaced() = default;
};

// Raises DataReplaced::happened for the change `changer` made.
void AnnounceDataReplaced(ReplacedData what, QWidget* changer);
// Raises DataReplaced::rowsAdded.
void AnnounceRowsAdded(ListedRows what);
// Calls `refill` whenever rows of `what` are added, for as long as `window` lives.
void RefillOnRowsAdded(QObject* window, ListedRows what, std::function<void()> refill);

} // namespace qm
