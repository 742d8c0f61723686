#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QVariant>
#include <initializer_list>
#include <optional>
#include <utility>

class QWidget;

namespace qm {

// What a record window's controls showed of each stored column right after
// it loaded the record.  An update writes only the columns whose control the
// user changed: every other column keeps its stored value, Null included,
// whatever its control had to show for it (a picker's date, "0", a
// placeholder, the missing picture).
class ShownRecord {
public:
    using Column = std::pair<QString, const QWidget*>;

    // Notes what each control shows now for its column; call once the
    // load has filled them.  A column noted again is noted afresh.
    void note(std::initializer_list<Column> columns);
    void note(const QString& column, const QWidget* control);
    // No record loaded: nothing noted.
    void clear() { m_shown.clear(); }
    // The columns whose control still shows what it showed when noted.
    QSet<QString> untouched() const;

private:
    struct Shown {
        QString column;
        const QWidget* control = nullptr;
        std::optional<QVariant> state;
    };
    QList<Shown> m_shown;
};

// What a control shows, as a value that compares: the text of a text box or
// an editable list, the date of a date box, the tick of a check box, the
// bytes a picture box keeps.  None for a control of another kind: what it
// shows cannot be compared, so its column always counts as changed.
std::optional<QVariant> ShownState(const QWidget* control);

} // namespace qm
