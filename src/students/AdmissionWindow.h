#pragma once

#include "students/StudentParts.h"
#include "ui/DataReloadable.h"

#include <QWidget>
#include <array>

class QLineEdit;

namespace qm {

class StyledButton;

// newstud: admits one new student.
class AdmissionWindow : public QWidget, public DataReloadable {
    Q_OBJECT
public:
    explicit AdmissionWindow(QWidget* parent = nullptr);
    ~AdmissionWindow() override;

    // Account, master row and session row as one unit of work.
    void SaveStudent();
    void PrintForm();

    // Keeps what was typed; the lists, proposal and word are read again.
    void reloadData() override;

    const StudentBoxes& boxes() const { return m_boxes; }

private:
    void propose();

    StudentBoxes m_boxes;
    std::array<QLineEdit*, 9> m_guardians{};
    QLineEdit* m_guardiansText = nullptr;
    StyledButton* m_save = nullptr;
    StyledButton* m_print = nullptr;
    qint64 m_saved = 0;
};

} // namespace qm
