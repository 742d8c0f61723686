#pragma once

#include "fees/FeeStudent.h"

#include <QHash>
#include <QWidget>
#include <optional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace qm {

class MonthGrid;
class StudentPicker;
struct PickerLoads;

// What the monthly fee window and the account correction share: the student
// picker (students on roll), the student's details, the month grid, and the
// load of a student from the `school` row and the session row together.
class StudentGridWindow : public QWidget {
    Q_OBJECT
public:
    // The student load: the grid emptied, then the student named by the
    // picker's text shown.  A student without both rows clears the window.
    void loadStudent();
    // The student the boxes show, if any.
    const std::optional<FeeStudent>& loaded() const { return m_loaded; }

    MonthGrid* grid() const { return m_grid; }
    StudentPicker* picker() const { return m_picker; }

protected:
    struct InfoBox {
        const char* name;    // Text1 ...
        const char* caption; // as designed
    };

    StudentGridWindow(const QString& name, const QString& caption,
                      const std::array<QString, kGridRows>& gridCaptions, bool paidEditable,
                      const PickerLoads& loads, QList<QList<InfoBox>> infoColumns, QWidget* parent);

    // Fills the picker with the session's students on roll and loads the first.
    void windowLoad();
    // What the window shows beyond the details and the grid; null: nothing loaded.
    virtual void showStudent(const FeeStudent* student) { (void)student; }

    QLineEdit* info(const char* name) const { return m_info.value(QLatin1String(name)); }
    QGroupBox* controls() const { return m_controls; }
    // A button of the "Controls" frame, placed in order from the top.
    QPushButton* addButton(const QString& caption);
    // "Close": closes the window whatever the boxes hold.
    void addCloseButton();
    // The student a save may write for: the one loaded, still named by the
    // picker.  Otherwise says why nothing is saved and returns null.
    const FeeStudent* studentForSave();
    // Opens the window on the student shown, then closes this one.
    void handOver(QWidget* (*open)(const QString& vno));

private:
    void checkLeaving(GridRow row, int month);

    StudentPicker* m_picker = nullptr;
    MonthGrid* m_grid = nullptr;
    QGroupBox* m_controls = nullptr;
    QPushButton* m_close = nullptr;
    QHash<QString, QLineEdit*> m_info;
    QList<QLabel*> m_numberLabels;
    std::optional<FeeStudent> m_loaded;
    int m_buttons = 0;
};

} // namespace qm
