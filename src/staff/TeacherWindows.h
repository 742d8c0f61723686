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

// The boxes of a teacher, shared by the new-teacher and teacher record windows.
struct TeacherFields {
    QLineEdit* id = nullptr;
    HeldPicture* picture = nullptr;
    QPushButton* addPic = nullptr;
    QPushButton* takePic = nullptr;
    QLineEdit* name = nullptr;
    QComboBox* gender = nullptr;
    QLineEdit* nicNumber = nullptr;
    QLineEdit* address = nullptr;
    QDateEdit* birthDate = nullptr;
    QLineEdit* landline = nullptr;
    QLineEdit* mobile = nullptr;
    QLineEdit* experience = nullptr;
    QDateEdit* contractSigning = nullptr;
    QDateEdit* contractExpiry = nullptr;
    QLineEdit* account = nullptr;
    QCheckBox* status = nullptr;
    QComboBox* transportCode = nullptr;
    QLineEdit* basicSalary = nullptr;
    QLineEdit* allowance = nullptr;
    QLineEdit* increments = nullptr;
    QLineEdit* transportCharges = nullptr;
    std::array<QCheckBox*, 10> degrees{}; // in the order of their columns
    QPlainTextEdit* remarks = nullptr;
    QWidget* controls = nullptr; // the frame of the window's buttons

    // The boxes as a record; none, after saying why, when an amount or the
    // net salary is refused.  An amount column in `kept` is not read: it is
    // taken from `stored`, and with all four kept no net salary is checked.
    std::optional<TeacherRecord> read(const QSet<QString>& kept = {},
                                      const TeacherRecord& stored = {}) const;
    void show(const TeacherRecord& teacher);
    // Notes what each column's control shows.
    void noteShown(ShownRecord& shown) const;
};

// teach: records a teacher and the teacher's account.
class NewTeacherWindow : public QWidget {
    Q_OBJECT
public:
    explicit NewTeacherWindow(QWidget* parent = nullptr);
    ~NewTeacherWindow() override;

    void SaveTeacher();
    const TeacherFields& fields() const { return m_fields; }

private:
    TeacherFields m_fields;
};

// ModTeach: finds a teacher by id, name or account, stores the changes and
// prints the ID card.
class TeacherRecordWindow : public QWidget {
    Q_OBJECT
public:
    explicit TeacherRecordWindow(QWidget* parent = nullptr);
    ~TeacherRecordWindow() override;

    void LoadTeacherRecord(TeacherKey key, const QString& value);
    void UpdateTeacher();
    void PrintId();
    std::optional<qint64> loadedId() const { return m_loaded; }
    const TeacherFields& fields() const { return m_fields; }

private:
    void clearToOpened();

    TeacherFields m_fields;
    std::array<QComboBox*, 3> m_lists{};
    QPushButton* m_printId = nullptr;
    std::optional<qint64> m_loaded;
    TeacherRecord m_stored; // as loaded, then as last updated
    ShownRecord m_shown;
};

} // namespace qm
