#pragma once

#include "staff/StaffParts.h"
#include "staff/StaffRecords.h"
#include "ui/HeldPicture.h"
#include "ui/ShownRecord.h"

#include <QWidget>
#include <array>
#include <optional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace qm {

// The boxes of a non-teaching staff member, shared by the new-staff and staff
// record windows.
struct StaffFields {
    QLineEdit* id = nullptr;
    QDateEdit* appointmentDate = nullptr;
    QDateEdit* contractExpiry = nullptr;
    QLineEdit* account = nullptr;
    QLineEdit* monthlySalary = nullptr;
    QComboBox* designation = nullptr;
    QCheckBox* status = nullptr;      // record window only
    QDateEdit* leavingDate = nullptr; // record window only
    QLineEdit* name = nullptr;
    QComboBox* gender = nullptr;
    QDateEdit* birthDate = nullptr;
    QLineEdit* fatherName = nullptr;
    QLineEdit* nicNumber = nullptr;
    QComboBox* transportCode = nullptr;
    QLineEdit* landline = nullptr;
    QLineEdit* transportCharges = nullptr;
    QLineEdit* mobile = nullptr;
    QPlainTextEdit* address = nullptr;
    QPlainTextEdit* remarks = nullptr;
    HeldPicture* picture = nullptr;
    QPushButton* addPic = nullptr;
    QPushButton* takePic = nullptr;
    QWidget* outer = nullptr;
    QWidget* accounts = nullptr; // the "Accounts Data" frame
    QWidget* personal = nullptr;

    // The boxes as a record; none, after saying why, when an amount is
    // refused.  An amount column in `kept` is not read but taken from `stored`.
    std::optional<StaffRecord> read(const QSet<QString>& kept = {},
                                    const StaffRecord& stored = {}) const;
    void show(const StaffRecord& member);
    // Notes what each column's control shows (the record window's).
    void noteShown(ShownRecord& shown) const;
};

// NewStaff: records a staff member and the member's account.
class NewStaffWindow : public QWidget {
    Q_OBJECT
public:
    explicit NewStaffWindow(QWidget* parent = nullptr);
    ~NewStaffWindow() override;

    void SaveStaff();
    const StaffFields& fields() const { return m_fields; }

private:
    StaffFields m_fields;
};

// ModStaff: finds a staff member by id, name or account, stores the changes
// and prints the ID card.
class StaffRecordWindow : public QWidget {
    Q_OBJECT
public:
    explicit StaffRecordWindow(QWidget* parent = nullptr);
    ~StaffRecordWindow() override;

    void LoadStaffRecord(StaffKey key, const QString& value);
    void UpdateStaff();
    void PrintIdCard();
    std::optional<qint64> loadedId() const { return m_loaded; }
    const StaffFields& fields() const { return m_fields; }

private:
    void clearToOpened();

    StaffFields m_fields;
    std::array<QComboBox*, 3> m_lists{};
    QPushButton* m_printCard = nullptr;
    std::optional<qint64> m_loaded;
    StaffRecord m_stored; // as loaded, then as last updated
    ShownRecord m_shown;
};

} // namespace qm
