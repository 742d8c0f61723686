#pragma once

#include <QObject>

class QWidget;

namespace qm {

// The one place that says the data under the open windows is no longer what
// they loaded: another session became current or a restore replaced the
// database.  The main window answers by closing or reloading its windows.
class DataReplaced : public QObject {
    Q_OBJECT
public:
    static DataReplaced& notifier();

Q_SIGNALS:
    // `changer` is the window that made the change; it stays as it is.
    void happened(QWidget* changer);

private:
    DataReplaced() = default;
};

// Raises DataReplaced::happened for the change `changer` made.
void AnnounceDataReplaced(QWidget* changer);

} // namespace qm
