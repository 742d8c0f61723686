#pragma once

#include <QWidget>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTableView;

namespace qm {

class MarksSheet;
enum class MarkBox;

// MarksEntry: the marks of one paper typed student by student into the
// window's own working rows, then saved into `marks` together.
class MarksEntryWindow : public QWidget {
    Q_OBJECT
public:
    explicit MarksEntryWindow(QWidget* parent = nullptr);

    void AddMark();
    void SaveResult();
    const MarksSheet& sheet() const { return *m_sheet; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The box a refusal is about.
    QWidget* box(MarkBox which) const;

    QGroupBox* m_frame = nullptr;
    QComboBox* m_exam = nullptr;
    QComboBox* m_class = nullptr;
    QComboBox* m_subject = nullptr;
    QComboBox* m_total = nullptr;
    QLabel* m_vnoLabel = nullptr;
    QLineEdit* m_vno = nullptr;
    QLineEdit* m_obtained = nullptr;
    QTableView* m_grid = nullptr;
    MarksSheet* m_sheet = nullptr;
};

} // namespace qm
