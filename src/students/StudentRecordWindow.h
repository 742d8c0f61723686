#pragma once

#include "students/StudentParts.h"
#include "ui/DataReloadable.h"

#include <QWidget>
#include <optional>

class QPlainTextEdit;

namespace qm {

class StudentPicker;
class StyledButton;

// Modstud: one student's master record, corrected and saved.
class StudentRecordWindow : public QWidget, public DataReloadable {
    Q_OBJECT
public:
    explicit StudentRecordWindow(QWidget* parent = nullptr);
    ~StudentRecordWindow() override;

    void ClearStudentFields();
    // Loads the student whose number the picker's text starts with.
    void LoadStudentRecord();
    void SaveStudentRecord();
    void PrintAdmissionForm();

    void reloadData() override;

    std::optional<qint64> loaded() const { return m_loaded; }

private:
    void fill();
    bool refuseWithoutStudent() const;
    // Notes what the loaded student's boxes show.
    void noteShown();

    StudentBoxes m_boxes;
    StudentPicker* m_picker = nullptr;
    QLabel* m_pickerCaption = nullptr;
    QPlainTextEdit* m_guardians = nullptr;
    QString m_loadedGuardians;
    std::optional<qint64> m_loaded;
    ShownRecord m_shown;
};

// Said by every student window whose button finds no student shown.
QString NoStudentLoadedMessage();

} // namespace qm
