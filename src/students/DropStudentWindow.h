/*
 * Declares the drop-student window, which loads one session student, drops or re-admits them,
 * prints their leaving certificate, and refreshes through reloadData.
 */
#pragma once

#include "students/StudentParts.h"
#include "ui/DataReloadable.h"

#include <QWidget>
#include <optional>

class QGroupBox;
class QLabel;
class QLineEdit;

namespace qm {

class DayPicker;
class StudentPicker;
class StyledButton;

// frmDropStud: takes a student off the roll, puts one back, prints the
// school-leaving certificate.
class DropStudentWindow : public QWidget, public DataReloadable {
    Q_OBJECT
public:
    explicit DropStudentWindow(QWidget* parent = nullptr);

    void LoadStudent();
    void Drop();
    void Readmit();
    void PrintSlc();

    void reloadData() override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void clear();
    void showOnRoll(bool onRoll);
    bool refuseWithoutStudent() const;

    // The main group, recentred on each show and resize.
    QGroupBox* m_frame = nullptr;
    StudentPicker* m_picker = nullptr;
    studentparts::ShownStudent m_shown;
    DayPicker* m_date = nullptr;
    QLabel* m_status = nullptr;
    QLabel* m_due = nullptr;
    StyledButton* m_drop = nullptr;
    StyledButton* m_readmit = nullptr;
    StyledButton* m_print = nullptr;
    // The loaded student's number; empty when none is loaded, and the actions refuse then.
    std::optional<qint64> m_loaded;
};

} // namespace qm
