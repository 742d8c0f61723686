#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTableWidget;

namespace qm {

class StyledButton;

// Search: finds students by name, father's name, location or register
// number, read only, and opens the record of the one picked.
class SearchWindow : public QWidget {
    Q_OBJECT
public:
    explicit SearchWindow(QWidget* parent = nullptr);

    void RunSearch();
    void ChooseCell();
    void OpenRecords();

    int chosenNumber() const { return m_chosen; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* m_text = nullptr;
    QComboBox* m_field = nullptr;
    QCheckBox* m_partial = nullptr;
    QLabel* m_count = nullptr;
    QTableWidget* m_grid = nullptr;
    QLabel* m_cell = nullptr;
    StyledButton* m_open = nullptr;
    int m_chosen = 0;
};

} // namespace qm
