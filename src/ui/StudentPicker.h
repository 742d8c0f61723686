#pragma once

#include "db/StudentNumbers.h"

#include <QComboBox>

namespace qm {

// When a student picker asks its window to load the student whose number it shows.
struct PickerLoads {
    bool onChoice = false; // an entry chosen from the list (mouse or arrow keys)
    bool onChange = false; // every change of the text: each keystroke, or a text set by code
    bool onEnter = false;  // Enter (Return or keypad Enter)
    bool enterOnlyWhenNotEmpty = false; // with onEnter: not on an empty text
};

// The editable drop-down of student numbers.  Typed numbers are never added to
// the list, and there is no completion, so each keystroke is its own change.
class StudentPicker : public QComboBox {
    Q_OBJECT
public:
    explicit StudentPicker(QWidget* parent = nullptr);
    explicit StudentPicker(PickerLoads loads, QWidget* parent = nullptr);

    void setLoads(PickerLoads loads) { m_loads = loads; }
    PickerLoads loads() const { return m_loads; }

    // Empties the list and the text, then lists the numbers in the given
    // order.  Requests no load.
    void setNumbers(const QStringList& numbers);
    // Fills the list from the open database and the current session.  A
    // failure is shown and logged, and leaves the list empty; false then.
    bool fill(StudentList list);

    void hidePopup() override;

Q_SIGNALS:
    void loadRequested(const QString& vno);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void onTextChanged(const QString& text);
    void onActivated(int index);

    PickerLoads m_loads;
    bool m_filling = false;
    // Set while the list or an arrow key is choosing: the text it writes is
    // part of the choice, not a change.
    bool m_choosing = false;
};

} // namespace qm
