/*
 * Adds keys to windows through event filters parented to a box, a window or the application, so
 * each filter ends with its parent. EnterFilter watches one box, while EscFilter and
 * EnterPressesFilter sit on the application and see every key press before its target does.
 */
#include "ui/Keys.h"

#include "ui/ChildWindow.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace qm {

namespace {

bool isEnter(const QKeyEvent* key) {
    // Keypad Enter carries KeypadModifier, and masking it out lets both Enter keys count; Enter
    // with Shift, Ctrl or Alt does not count.
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
           (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// Runs an action on Enter in one box.
class EnterFilter final : public QObject {
public:
    EnterFilter(QLineEdit* box, std::function<void()> action, bool onlyWhenNotEmpty)
        : QObject(box), m_action(std::move(action)), m_onlyWhenNotEmpty(onlyWhenNotEmpty) {
        box->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || !isEnter(static_cast<QKeyEvent*>(event)))
            return false;
        if (m_onlyWhenNotEmpty && static_cast<QLineEdit*>(watched)->text().isEmpty())
            return false;
        m_action();
        // The Enter is consumed, so the box does not handle it as well.
        return true;
    }

private:
    std::function<void()> m_action;
    bool m_onlyWhenNotEmpty;
};

// Key preview: sees Esc before whichever control of the window has the focus.
class EscFilter final : public QObject {
public:
    explicit EscFilter(QWidget* window) : QObject(window), m_window(window) {
        qApp->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress ||
            static_cast<QKeyEvent*>(event)->key() != Qt::Key_Escape || !watched->isWidgetType())
            return false;
        auto* target = static_cast<QWidget*>(watched);
        // An Esc pressed in any other window passes on untouched.
        if (target != m_window && !m_window->isAncestorOf(target))
            return false;
        closeWindow(m_window);
        return true;
    }

private:
    QWidget* m_window;
};

// Enter on a focused push button presses it, as Space does; Qt leaves that
// to dialogs' default buttons only.
class EnterPressesFilter final : public QObject {
public:
    explicit EnterPressesFilter(QObject* parent) : QObject(parent) {
        qApp->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        auto* button = qobject_cast<QPushButton*>(watched);
        if (!button || !isEnter(key))
            return false;
        if (!key->isAutoRepeat() && button->isEnabled() && button->isVisible())
            button->click();
        // This returns true even for a disabled or hidden button or a repeated key, so a held
        // Enter presses the button once and the key goes no further.
        return true;
    }
};

} // namespace

void EnterPressesFocusedButtons() {
    // The QPointer empties itself if the filter is deleted, so a later call installs the filter
    // again; otherwise repeated calls keep just one.
    static QPointer<QObject> installed;
    if (!installed)
        installed = new EnterPressesFilter(qApp);
}

void EnterMovesFocus(QLineEdit* box, QWidget* next, bool onlyWhenNotEmpty) {
    // Through the QPointer, Enter does nothing once `next` is gone, rather than touching a deleted
    // widget.
    QPointer<QWidget> target(next);
    new EnterFilter(
        box,
        [target] {
            if (target)
                target->setFocus(Qt::TabFocusReason);
        },
        onlyWhenNotEmpty);
}

void EnterRuns(QLineEdit* box, std::function<void()> action, bool onlyWhenNotEmpty) {
    new EnterFilter(box, std::move(action), onlyWhenNotEmpty);
}

void EscCloses(QWidget* window) {
    new EscFilter(window);
}

} // namespace qm
