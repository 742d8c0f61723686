#pragma once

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

    QGroupBox* m_frame = nullptr;
    StudentPicker* m_picker = nullptr;
    QLabel* m_numberCaption = nullptr;
    QLineEdit* m_number = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_class = nullptr;
    QLineEdit* m_fname = nullptr;
    QLineEdit* m_route = nullptr;
    QLineEdit* m_location = nullptr;
    DayPicker* m_date = nullptr;
    QLabel* m_status = nullptr;
    QLabel* m_due = nullptr;
    StyledButton* m_drop = nullptr;
    StyledButton* m_readmit = nullptr;
    StyledButton* m_print = nullptr;
    std::optional<qint64> m_loaded;
};

} // namespace qm
