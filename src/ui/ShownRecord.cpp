/*
 * Turns what a control shows into a comparable value, and keeps one snapshot of it per column;
 * untouched() reads each noted control again and returns the columns whose value still equals
 * their snapshot.
 */
#include "ui/ShownRecord.h"

#include "ui/HeldPicture.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace qm {

// A null control fails every cast and reaches the assertion below.
std::optional<QVariant> ShownState(const QWidget* control) {
    if (const auto* box = qobject_cast<const QLineEdit*>(control))
        return box->text();
    if (const auto* box = qobject_cast<const QPlainTextEdit*>(control))
        return box->toPlainText();
    if (const auto* list = qobject_cast<const QComboBox*>(control))
        return list->currentText();
    if (const auto* date = qobject_cast<const QDateEdit*>(control))
        return date->date();
    if (const auto* tick = qobject_cast<const QAbstractButton*>(control))
        return tick->isChecked();
    if (const auto* picture = qobject_cast<const HeldPicture*>(control))
        return picture->bytes();
    // A record window noted a kind of control not listed above.
    Q_ASSERT_X(false, "ShownState", "a control whose shown value is not known");
    return std::nullopt;
}

void ShownRecord::note(std::initializer_list<Column> columns) {
    for (const Column& column : columns)
        note(column.first, column.second);
}

void ShownRecord::note(const QString& column, const QWidget* control) {
    const Shown shown{column, control, ShownState(control)};
    // A linear search keeps a single entry per column: noting a column again overwrites its entry
    // in place and keeps its position in the list.
    for (Shown& earlier : m_shown) {
        if (earlier.column == column) {
            earlier = shown;
            return;
        }
    }
    m_shown.append(shown);
}

QSet<QString> ShownRecord::untouched() const {
    QSet<QString> columns;
    for (const Shown& shown : m_shown) {
        // An entry with no state is skipped, so its column is never reported untouched.
        if (shown.state && ShownState(shown.control) == shown.state)
            columns.insert(shown.column);
    }
    return columns;
}

} // namespace qm
