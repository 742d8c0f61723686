#include "ui/FormKeyboard.h"

#include "ui/ReadingOrder.h"
#include "ui/SelectAllOnFocus.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSignalBlocker>
#include <QTextEdit>
#include <utility>

namespace qm {

namespace {

const char* const kFollows = "qmKeyboardConventions";

// The form following the conventions that `widget` stands in, or null; the
// search stops at a window's edge (a list's drop-down is a window of its own).
QWidget* formOf(QWidget* widget) {
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        if (w->property(kFollows).toBool())
            return w;
        if (w->isWindow())
            return nullptr;
    }
    return nullptr;
}

// An editor open in a grid's cell: Tab there is the grid's.
bool inCellEditor(const QWidget* focus, const QWidget* form) {
    for (const QWidget* w = focus->parentWidget(); w && w != form; w = w->parentWidget()) {
        if (qobject_cast<const QAbstractItemView*>(w))
            return true;
    }
    return false;
}

// Tab, or with `forward` false Shift+Tab; other keys are not Tab.
bool isTab(const QKeyEvent* key, bool* forward) {
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    if (key->key() == Qt::Key_Tab && mods == Qt::NoModifier) {
        *forward = true;
        return true;
    }
    if ((key->key() == Qt::Key_Backtab || key->key() == Qt::Key_Tab) &&
        (mods & ~Qt::ShiftModifier) == Qt::NoModifier) {
        *forward = false;
        return true;
    }
    return false;
}

// F2 edits the current cell of a grid where that cell can be edited by key:
// the key is then the grid's, never the main window's shortcut (log out).  A
// list that edits nothing (Qt lets F2 edit any list) leaves it to the main
// window.  Asked of the box that has the focus, then of its parents: a cell's
// editor asks its grid.
bool gridEditingKey(const QObject* watched, const QKeyEvent* key) {
    if (key->key() != Qt::Key_F2 || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    const auto* grid = qobject_cast<const QAbstractItemView*>(watched);
    if (!grid || !grid->editTriggers().testFlag(QAbstractItemView::EditKeyPressed))
        return false;
    const QModelIndex cell = grid->currentIndex();
    return cell.isValid() && cell.flags().testFlag(Qt::ItemIsEditable);
}

// A list whose current entry is not the one it shows (a list refilled and
// then given back its text, or blank) steps from what it shows.
void stepFromShown(QComboBox* list, const QKeyEvent* key) {
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    if (mods != Qt::NoModifier || !list->isEditable())
        return;
    switch (key->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        break;
    default:
        return;
    }
    const int shown = list->findText(list->currentText(), Qt::MatchFixedString);
    if (shown == list->currentIndex())
        return;
    // Quietly: the step that follows says what was chosen.
    const QSignalBlocker quiet(list);
    const QString typed = list->currentText();
    list->setCurrentIndex(shown);
    list->setEditText(typed);
}

// Sees the keys of every form that follows the conventions before its
// controls do: a date box would take Tab to its next part, a multi-line box
// as a character, a grid to its next cell.  A grid's editing key wins over
// the main window's shortcuts in any window.
class KeyboardFilter final : public QObject {
public:
    explicit KeyboardFilter(QObject* parent) : QObject(parent) { qApp->installEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ShortcutOverride &&
            gridEditingKey(watched, static_cast<QKeyEvent*>(event))) {
            event->accept();
            return true;
        }
        if (event->type() == QEvent::FocusOut || event->type() == QEvent::FocusIn ||
            event->type() == QEvent::EnabledChange)
            return focusMoved(watched, event);
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        auto* focus = static_cast<QWidget*>(watched);
        // A key travels up to the parents of the box it was meant for.
        if (focus != QApplication::focusWidget())
            return false;
        QWidget* form = formOf(focus);
        if (!form)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (auto* list = qobject_cast<QComboBox*>(focus))
            stepFromShown(list, key);
        bool forward = true;
        if (!isTab(key, &forward) || inCellEditor(focus, form))
            return false;
        return FocusNextInReadingOrder(form, focus, forward);
    }

private:
    // A control disabled while it has the focus (a button that disables
    // itself: "Save Student", "Show Result") hands it on along Qt's chain,
    // the order the controls were made in, which may skip the button the
    // window offers next and land on Close.  Once the window has done what
    // the button began (it may enable that button after), the focus goes
    // on in reading order instead, unless the window put it somewhere itself.
    // A window behind a message hands it on without a word: the control it
    // left on is remembered.
    bool focusMoved(QObject* watched, const QEvent* event) {
        if (!watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (event->type() == QEvent::EnabledChange) {
            if (!widget->isEnabled() && widget == m_leftOn) {
                QWidget* now = widget->window()->focusWidget();
                if (now && now != widget)
                    handOn(widget, now);
            }
            return false;
        }
        const Qt::FocusReason reason = static_cast<const QFocusEvent*>(event)->reason();
        if (event->type() == QEvent::FocusOut) {
            if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) {
                // Not the message's own button, going as the message does.
                if (formOf(widget))
                    m_leftOn = widget;
            } else
                m_disabled =
                    reason == Qt::TabFocusReason && !widget->isEnabled() ? widget : nullptr;
            return false;
        }
        if (m_leftOn && m_leftOn->window() == widget->window())
            m_leftOn = nullptr;
        if (QPointer<QWidget> disabled = std::exchange(m_disabled, nullptr);
            disabled && reason == Qt::TabFocusReason)
            handOn(disabled, widget);
        return false;
    }

    // Moves the focus from where Qt put it, `chosen`, to the control after
    // `disabled` in reading order, after the event being handled.
    void handOn(QWidget* disabled, QWidget* chosen) {
        if (!formOf(disabled) || formOf(chosen) != formOf(disabled))
            return;
        QMetaObject::invokeMethod(
            this,
            [disabled = QPointer<QWidget>(disabled), chosen = QPointer<QWidget>(chosen)] {
                if (!disabled || !chosen || disabled->isEnabled() ||
                    chosen->window()->focusWidget() != chosen)
                    return;
                if (QWidget* form = formOf(disabled))
                    FocusNextInReadingOrder(form, disabled, true);
            },
            Qt::QueuedConnection);
    }

    QPointer<QWidget> m_leftOn;   // the focus when its window lost it
    QPointer<QWidget> m_disabled; // lost the focus by being disabled
};

// A window of its own opens with the cursor in its first box.
class OpeningFocusOnShow final : public QObject {
public:
    explicit OpeningFocusOnShow(QWidget* form) : QObject(form) { form->installEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            FocusOpeningBox(static_cast<QWidget*>(watched));
            deleteLater();
        }
        return false;
    }
};

} // namespace

void FollowKeyboardConventions(QWidget* form) {
    static QPointer<QObject> installed;
    if (!installed)
        installed = new KeyboardFilter(qApp);
    if (form->property(kFollows).toBool())
        return;
    form->setProperty(kFollows, true);
    if (form->isWindow())
        new OpeningFocusOnShow(form);
    SelectAllOnFocusIn(form);
    // Qt's own focus chain (used where no key is pressed) passes Tab on too.
    for (QPlainTextEdit* box : form->findChildren<QPlainTextEdit*>())
        box->setTabChangesFocus(true);
    for (QTextEdit* box : form->findChildren<QTextEdit*>())
        box->setTabChangesFocus(true);
}

void FocusOpeningBox(QWidget* form) {
    if (QWidget* first = OpeningFocus(form))
        first->setFocus(Qt::OtherFocusReason);
}

} // namespace qm
