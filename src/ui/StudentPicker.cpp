#include "ui/StudentPicker.h"

#include "core/DbError.h"
#include "core/Failures.h"
#include "core/SharedValues.h"
#include "db/Database.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QTimer>

namespace qm {

StudentPicker::StudentPicker(QWidget* parent) : StudentPicker(PickerLoads{}, parent) {}

StudentPicker::StudentPicker(PickerLoads loads, QWidget* parent)
    : QComboBox(parent), m_loads(loads) {
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr); // inline completion would turn "1" into "12" while typing
    connect(this, &QComboBox::editTextChanged, this, &StudentPicker::onTextChanged);
    connect(this, &QComboBox::activated, this, &StudentPicker::onActivated);
}

void StudentPicker::setNumbers(const QStringList& numbers) {
    QScopedValueRollback filling(m_filling, true);
    clear();
    addItems(numbers);
    setCurrentIndex(-1);
    clearEditText();
}

bool StudentPicker::fill(StudentList list) {
    try {
        setNumbers(StudentNumbers(DbConnection(), list, Shared().CurrentSession));
        return true;
    } catch (const DbError& error) {
        setNumbers({});
        ShowFailure(QStringLiteral("The student numbers could not be listed."), error);
        return false;
    }
}

void StudentPicker::hidePopup() {
    // The combo box also hides its (closed) popup whenever it is hidden, as a
    // window being shown may be; only a popup that was open is choosing.
    const bool wasOpen = view() && view()->isVisible();
    QComboBox::hidePopup();
    if (!wasOpen)
        return;
    // A click on an entry hides the popup and then selects the entry.  Without
    // one, the flag lapses when control returns to the event loop.
    m_choosing = true;
    QTimer::singleShot(0, this, [this] { m_choosing = false; });
}

void StudentPicker::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Handled here only: the combo box would otherwise report a matching
        // text as a choice.
        if (m_loads.onEnter && !(m_loads.enterOnlyWhenNotEmpty && currentText().isEmpty())) {
            event->accept();
            Q_EMIT loadRequested(currentText());
        } else {
            event->ignore();
        }
        return;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        QScopedValueRollback choosing(m_choosing, true);
        QComboBox::keyPressEvent(event);
        return;
    }
    default:
        QComboBox::keyPressEvent(event);
    }
}

void StudentPicker::wheelEvent(QWheelEvent* event) {
    QScopedValueRollback choosing(m_choosing, true);
    QComboBox::wheelEvent(event);
}

void StudentPicker::onTextChanged(const QString& text) {
    if (m_filling || m_choosing)
        return;
    if (m_loads.onChange)
        Q_EMIT loadRequested(text);
}

void StudentPicker::onActivated(int index) {
    // The combo box also reports a typed text that matches an entry as chosen
    // when it loses the focus; only the list and the arrow keys choose.
    const bool chosen = m_choosing;
    m_choosing = false;
    if (chosen && m_loads.onChoice)
        Q_EMIT loadRequested(itemText(index));
}

} // namespace qm
