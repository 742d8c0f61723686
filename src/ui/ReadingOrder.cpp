#include "ui/ReadingOrder.h"

#include "ui/StudentPicker.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>
#include <algorithm>

namespace qm {

namespace {

// Places may touch or overlap by this much and still stand apart.
constexpr int kTouch = 2;

// Splits `ids` where nothing spans the gap between two runs of places along
// one axis (x for columns, y for rows).  One run means no cut.
std::vector<std::vector<int>> runs(std::vector<int> ids, const std::vector<QRect>& places,
                                   bool alongX) {
    auto start = [&](int id) { return alongX ? places[id].left() : places[id].top(); };
    auto end = [&](int id) {
        return alongX ? places[id].left() + places[id].width()
                      : places[id].top() + places[id].height();
    };
    std::stable_sort(ids.begin(), ids.end(), [&](int a, int b) { return start(a) < start(b); });
    std::vector<std::vector<int>> result;
    int reach = 0;
    for (int id : ids) {
        if (result.empty() || start(id) >= reach - kTouch) {
            result.push_back({});
            reach = end(id);
        } else {
            reach = std::max(reach, end(id));
        }
        result.back().push_back(id);
    }
    return result;
}

// Whether every row has a place in every column, the last row perhaps
// ending early (fees in two columns, the last alone on the left): a table,
// read row by row.
bool isTable(const std::vector<std::vector<int>>& rows,
             const std::vector<std::vector<int>>& columns) {
    for (size_t r = 0; r < rows.size(); ++r) {
        const std::vector<int>& row = rows[r];
        bool ended = false;
        for (const std::vector<int>& column : columns) {
            const bool has = std::any_of(row.begin(), row.end(), [&](int id) {
                return std::find(column.begin(), column.end(), id) != column.end();
            });
            if (has && ended)
                return false;
            if (!has && r + 1 < rows.size())
                return false;
            ended = ended || !has;
        }
    }
    return true;
}

void readInto(std::vector<int> ids, const std::vector<QRect>& places, std::vector<int>& out) {
    if (ids.size() <= 1) {
        out.insert(out.end(), ids.begin(), ids.end());
        return;
    }
    std::vector<std::vector<int>> columns = runs(ids, places, true);
    std::vector<std::vector<int>> rows = runs(ids, places, false);
    // Columns with a gap between them are read one after the other, unless
    // they make a table with the rows.
    std::vector<std::vector<int>>* parts = nullptr;
    if (columns.size() > 1 && !(rows.size() > 1 && isTable(rows, columns)))
        parts = &columns;
    else if (rows.size() > 1)
        parts = &rows;
    if (parts) {
        for (std::vector<int>& part : *parts)
            readInto(std::move(part), places, out);
        return;
    }
    // Tangled: by top edge, then left edge.
    std::stable_sort(ids.begin(), ids.end(), [&](int a, int b) {
        const QRect &p = places[a], &q = places[b];
        return p.top() != q.top() ? p.top() < q.top() : p.left() < q.left();
    });
    out.insert(out.end(), ids.begin(), ids.end());
}

// Controls are not looked into for more controls.
bool isControl(const QWidget* widget) {
    return qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QLineEdit*>(widget) ||
           qobject_cast<const QComboBox*>(widget) ||
           qobject_cast<const QAbstractSpinBox*>(widget) ||
           qobject_cast<const QPlainTextEdit*>(widget) || qobject_cast<const QTextEdit*>(widget) ||
           qobject_cast<const QAbstractItemView*>(widget) ||
           qobject_cast<const QAbstractSlider*>(widget);
}

// The option buttons that exclude each other with `button`.
QList<QAbstractButton*> optionSet(QAbstractButton* button) {
    if (QButtonGroup* group = button->group())
        return group->exclusive() ? group->buttons() : QList<QAbstractButton*>{button};
    if (!button->autoExclusive() || !button->parentWidget())
        return {button};
    QList<QAbstractButton*> set;
    for (QAbstractButton* other :
         button->parentWidget()->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly)) {
        if (other->autoExclusive() && !other->group() && qobject_cast<QRadioButton*>(other))
            set.append(other);
    }
    return set;
}

// Tab reaches one option of a set: the chosen one, or the first when none is.
bool optionReached(QAbstractButton* option) {
    if (option->isChecked())
        return true;
    const QList<QAbstractButton*> set = optionSet(option);
    for (QAbstractButton* other : set) {
        if (other->isChecked())
            return false;
    }
    return set.isEmpty() || set.front() == option;
}

bool takesTab(const QWidget* widget) {
    return (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus;
}

// A control that Tab reaches while it is enabled.
bool holdsStop(QWidget* control) {
    if (!takesTab(control) || IsReadOnlyBox(control))
        return false;
    if (auto* option = qobject_cast<QRadioButton*>(control))
        return optionReached(option);
    return true;
}

bool isCommandButton(const QWidget* widget) {
    auto* button = qobject_cast<const QPushButton*>(widget);
    return button && !button->isCheckable();
}

// A control, or a frame with the controls in it already in reading order.
struct Unit {
    QRect place;
    QList<QWidget*> stops;
    bool buttonFrame = false;
};

// A frame whose stops are all command buttons (Save, Cancel): they act on
// what the form's boxes hold, so it is read after them wherever it stands.
bool onlyButtons(const QList<QWidget*>& stops) {
    return !stops.isEmpty() && std::all_of(stops.begin(), stops.end(), isCommandButton);
}

// The command buttons among `parent`'s children, enabled or not, in reading
// order: the order they keep among themselves whatever a window enables, so
// Save Changes comes before Cancel whether or not Show Result beside them is.
QList<QWidget*> buttonOrder(QWidget* parent, const QWidget* form) {
    QList<QWidget*> buttons;
    std::vector<QRect> places;
    for (QObject* child : parent->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (widget && !widget->isWindow() && widget->isVisibleTo(form) && isCommandButton(widget) &&
            holdsStop(widget)) {
            buttons.append(widget);
            places.push_back(widget->geometry());
        }
    }
    QList<QWidget*> ordered;
    for (int index : ReadingOrder(places))
        ordered.append(buttons[index]);
    return ordered;
}

// The tab stops among `parent`'s children, in reading order; `also` counts
// as one however it stands.
QList<QWidget*> stopsIn(QWidget* parent, const QWidget* form, const QWidget* also) {
    std::vector<Unit> units;
    for (QObject* child : parent->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (!widget || widget->isWindow() || !widget->isVisibleTo(form))
            continue;
        if (isControl(widget)) {
            if (widget == also || (widget->isEnabled() && holdsStop(widget)))
                units.push_back({widget->geometry(), {widget}});
            continue;
        }
        QList<QWidget*> inner = stopsIn(widget, form, also);
        if (!inner.isEmpty())
            units.push_back({widget->geometry(), inner, onlyButtons(inner)});
        else if (widget == also || (takesTab(widget) && widget->isEnabled()))
            units.push_back({widget->geometry(), {widget}}); // a control of its own kind
    }
    std::vector<QRect> places;
    places.reserve(units.size());
    for (const Unit& unit : units)
        places.push_back(unit.place);
    std::vector<int> order = ReadingOrder(places);
    // Frames of buttons after the rest, when the rest holds anything to type.
    const bool boxesBesides = std::any_of(units.begin(), units.end(), [](const Unit& unit) {
        return !unit.buttonFrame && !onlyButtons(unit.stops) && !unit.stops.isEmpty();
    });
    if (boxesBesides)
        std::stable_partition(order.begin(), order.end(),
                              [&](int index) { return !units[index].buttonFrame; });
    QList<QWidget*> stops;
    for (int index : order)
        stops.append(units[index].stops);
    // The buttons where they fall, in the order they have among themselves.
    QList<QWidget*> buttons = buttonOrder(parent, form);
    buttons.removeIf([&](QWidget* button) { return !stops.contains(button); });
    qsizetype next = 0;
    for (QWidget*& stop : stops) {
        if (buttons.contains(stop))
            stop = buttons[next++];
    }
    return stops;
}

bool isBox(const QWidget* control) {
    return qobject_cast<const QLineEdit*>(control) || qobject_cast<const QComboBox*>(control) ||
           qobject_cast<const QAbstractSpinBox*>(control) ||
           qobject_cast<const QPlainTextEdit*>(control) ||
           qobject_cast<const QTextEdit*>(control) ||
           qobject_cast<const QAbstractItemView*>(control);
}

// Names the control a form opens on; a child of the form.
class OpeningControl final : public QObject {
public:
    static constexpr const char* kName = "qmOpensOn";

    OpeningControl(QWidget* form, QWidget* control) : QObject(form), control(control) {
        setObjectName(QLatin1String(kName));
    }
    static OpeningControl* of(QWidget* form) {
        return static_cast<OpeningControl*>(
            form->findChild<QObject*>(QLatin1String(kName), Qt::FindDirectChildrenOnly));
    }

    QPointer<QWidget> control;
};

} // namespace

std::vector<int> ReadingOrder(const std::vector<QRect>& places) {
    std::vector<int> ids(places.size());
    for (size_t i = 0; i < ids.size(); ++i)
        ids[i] = int(i);
    std::vector<int> order;
    order.reserve(ids.size());
    readInto(std::move(ids), places, order);
    return order;
}

QList<QWidget*> TabStops(QWidget* form) {
    return stopsIn(form, form, nullptr);
}

bool FocusNextInReadingOrder(QWidget* form, QWidget* from, bool forward) {
    // The control `from` is part of: the outermost one below the form (a
    // list's text box belongs to the list, a cell's editor to its grid).
    const QWidget* control = from;
    for (const QWidget* w = from; w && w != form; w = w->parentWidget()) {
        if (isControl(w))
            control = w;
    }
    const QList<QWidget*> stops = stopsIn(form, form, control);
    if (stops.isEmpty())
        return false;
    const qsizetype at = stops.indexOf(control);
    const qsizetype count = stops.size();
    qsizetype next = 0;
    if (at < 0)
        next = forward ? 0 : count - 1;
    else
        next = (at + (forward ? 1 : count - 1)) % count;
    stops[next]->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

QWidget* OpeningFocus(QWidget* form) {
    if (OpeningControl* named = OpeningControl::of(form);
        named && named->control && named->control->isEnabled())
        return named->control;
    const QList<QWidget*> stops = TabStops(form);
    // Where a student is picked, that comes first, wherever the picker stands.
    for (QWidget* stop : stops) {
        if (qobject_cast<StudentPicker*>(stop))
            return stop;
    }
    for (QWidget* stop : stops) {
        if (isBox(stop))
            return stop;
    }
    return stops.isEmpty() ? nullptr : stops.front();
}

void OpensOn(QWidget* form, QWidget* control) {
    delete OpeningControl::of(form);
    new OpeningControl(form, control);
}

void ShowsOnly(QAbstractItemView* list) {
    list->setFocusPolicy(Qt::ClickFocus);
}

bool IsReadOnlyBox(const QWidget* widget) {
    if (auto* line = qobject_cast<const QLineEdit*>(widget))
        return line->isReadOnly();
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(widget))
        return plain->isReadOnly();
    if (auto* rich = qobject_cast<const QTextEdit*>(widget))
        return rich->isReadOnly();
    if (auto* spin = qobject_cast<const QAbstractSpinBox*>(widget))
        return spin->isReadOnly();
    return false;
}

} // namespace qm
