#pragma once

#include "fees/FeeStudent.h"

#include <QWidget>
#include <optional>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace qm {

class DayPicker;
class StudentPicker;

// VeFee: receives the fees paid once (admission, annual, security, hostel
// admission, registration) and prints their receipt.  One receipt per load.
class OneTimeFeeWindow : public QWidget {
    Q_OBJECT
public:
    explicit OneTimeFeeWindow(QWidget* parent = nullptr);

    void loadStudent();
    // A fee type chosen from the list shows its due.
    void chooseFeeType();
    // "Save / Print"
    void SaveAndPrint();

    const std::optional<FeeStudent>& loaded() const { return m_loaded; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QLineEdit* box(QWidget* parent, const char* name, const QString& caption, int left, int top,
                   int width);

    QGroupBox* m_frame = nullptr;
    StudentPicker* m_picker = nullptr;
    QLineEdit* m_vno = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_class = nullptr;
    QLineEdit* m_fname = nullptr;
    QLineEdit* m_transport = nullptr;
    QLineEdit* m_location = nullptr;
    QLabel* m_vnoLabel = nullptr;
    DayPicker* m_date = nullptr;
    QComboBox* m_feeType = nullptr;
    QLineEdit* m_due = nullptr;
    QLineEdit* m_paid = nullptr;
    QPushButton* m_save = nullptr;
    std::optional<FeeStudent> m_loaded;
};

} // namespace qm
