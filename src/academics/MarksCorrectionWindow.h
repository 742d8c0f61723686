#pragma once

#include <QWidget>

class QComboBox;
class QGroupBox;
class QPushButton;
class QTableView;

namespace qm {

class MarksCorrection;

// ModExam: the stored marks of one paper in a grid whose student numbers,
// marks and totals are corrected in place; a row can be deleted.
class MarksCorrectionWindow : public QWidget {
    Q_OBJECT
public:
    explicit MarksCorrectionWindow(QWidget* parent = nullptr);

    void ShowResult();
    void SaveChanges();
    void CancelChanges();
    void DeleteRow();

private:
    void endEditing();
    void leaveRow();
    void selectRow(int row);
    void reportRefusal(const QString& why);
    void setEditing(bool editing);

    QComboBox* m_exam = nullptr;
    QComboBox* m_class = nullptr;
    QComboBox* m_subject = nullptr;
    QPushButton* m_show = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_delete = nullptr;
    QGroupBox* m_gridFrame = nullptr;
    QTableView* m_grid = nullptr;
    MarksCorrection* m_rows = nullptr;
    bool m_discarding = false; // while a change being typed is dropped
};

} // namespace qm
