#include "ui/SelectAllOnFocus.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <utility>

namespace qm {

namespace {

enum class OnFocus { SelectAll, CaretAfterText };

// Where the text of a box is edited: a list's text box, else the box itself.
QWidget* editorOf(QWidget* box) {
    if (auto* list = qobject_cast<QComboBox*>(box))
        return list->lineEdit();
    return box;
}

// Where a click into the box lands.
QWidget* clickTargetOf(QWidget* box) {
    if (auto* scrolled = qobject_cast<QAbstractScrollArea*>(box))
        return scrolled->viewport();
    return editorOf(box);
}

bool isReadOnly(const QWidget* editor) {
    if (auto* line = qobject_cast<const QLineEdit*>(editor))
        return line->isReadOnly();
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(editor))
        return plain->isReadOnly();
    if (auto* rich = qobject_cast<const QTextEdit*>(editor))
        return rich->isReadOnly();
    return true;
}

QTextCursor placed(QTextCursor cursor, OnFocus how) {
    cursor.movePosition(QTextCursor::End);
    // The whole text: anchor at the end and caret at the start.
    if (how == OnFocus::SelectAll)
        cursor.movePosition(QTextCursor::Start, QTextCursor::KeepAnchor);
    return cursor;
}

void place(QWidget* editor, OnFocus how) {
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        const int length = int(line->text().length());
        if (how == OnFocus::SelectAll)
            line->setSelection(length, -length);
        else
            line->setCursorPosition(length);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(editor)) {
        plain->setTextCursor(placed(plain->textCursor(), how));
    } else if (auto* rich = qobject_cast<QTextEdit*>(editor)) {
        rich->setTextCursor(placed(rich->textCursor(), how));
    }
}

// Where the caret and the selection stood in a box, with its text.
struct Caret {
    QString text;
    int anchor = 0;
    int position = 0;
};

template <typename TextBox> Caret caretOfText(const TextBox* box) {
    const QTextCursor cursor = box->textCursor();
    return {box->toPlainText(), cursor.anchor(), cursor.position()};
}

template <typename TextBox> void placeText(TextBox* box, const Caret& caret) {
    QTextCursor cursor = box->textCursor();
    cursor.setPosition(caret.anchor);
    cursor.setPosition(caret.position, QTextCursor::KeepAnchor);
    box->setTextCursor(cursor);
}

Caret caretOf(const QWidget* editor) {
    if (auto* line = qobject_cast<const QLineEdit*>(editor)) {
        const int position = line->cursorPosition();
        int anchor = position;
        if (line->hasSelectedText())
            anchor =
                line->selectionStart() == position ? line->selectionEnd() : line->selectionStart();
        return {line->text(), anchor, position};
    }
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(editor))
        return caretOfText(plain);
    if (auto* rich = qobject_cast<const QTextEdit*>(editor))
        return caretOfText(rich);
    return {};
}

// Puts the caret and the selection back as they were, when the box still
// holds the text it held then.
bool restore(QWidget* editor, const Caret& caret) {
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        if (line->text() != caret.text)
            return false;
        line->setSelection(caret.anchor, caret.position - caret.anchor);
        return true;
    }
    if (auto* plain = qobject_cast<QPlainTextEdit*>(editor)) {
        if (plain->toPlainText() != caret.text)
            return false;
        placeText(plain, caret);
        return true;
    }
    if (auto* rich = qobject_cast<QTextEdit*>(editor)) {
        if (rich->toPlainText() != caret.text)
            return false;
        placeText(rich, caret);
        return true;
    }
    return false;
}

// Watches the box for the focus and the spot a click lands on for the click
// that gave it: that click neither places the caret nor starts a drag over
// the text, so what was selected stays selected, whatever the timing of the
// mouse's events.
class FocusPlacer final : public QObject {
public:
    static constexpr const char* kName = "qmFocusPlacer";

    FocusPlacer(QWidget* box, OnFocus how) : QObject(box), how(how), m_box(box) {
        setObjectName(QLatin1String(kName));
        box->installEventFilter(this);
    }

    static FocusPlacer* of(QWidget* box) {
        return static_cast<FocusPlacer*>(
            box->findChild<QObject*>(QLatin1String(kName), Qt::FindDirectChildrenOnly));
    }

    // The focus was given to the box while its window waits to come back (a
    // message over it): the whole text is selected when it does, rather than
    // the box as the clerk left it.
    void wholeTextOnReturn() { m_wholeOnReturn = true; }

    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::FocusIn:
            if (watched == m_box)
                focusIn(static_cast<QFocusEvent*>(event)->reason());
            return false;
        case QEvent::FocusOut:
            if (watched == m_box) {
                m_clickGaveFocus = m_swallowing = false;
                m_leftWithWindow = leftWithWindow(static_cast<QFocusEvent*>(event)->reason());
                // A text box forgets its selection as the focus goes to another
                // window of the program: kept here, before it does.
                if (m_leftWithWindow)
                    m_left = caretOf(editorOf(m_box));
            }
            return false;
        case QEvent::MouseButtonPress:
            if (watched != m_target || !m_clickGaveFocus)
                return false;
            m_clickGaveFocus = false;
            if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
                return false;
            m_swallowing = true;
            placeNow(how);
            return true;
        case QEvent::MouseMove:
            return watched == m_target && m_swallowing;
        case QEvent::MouseButtonRelease:
            if (watched != m_target || !m_swallowing)
                return false;
            m_swallowing = false;
            return true;
        default:
            return false;
        }
    }

    OnFocus how;

private:
    // The window a widget stands in: its child window inside the main
    // window, or its own.
    static const QWidget* windowOf(const QWidget* widget) {
        for (; widget && !widget->isWindow(); widget = widget->parentWidget()) {
            if (qobject_cast<const QMdiSubWindow*>(widget))
                return widget;
        }
        return widget;
    }

    // The focus leaving with the box's window: to another window (a message,
    // a report's preview, another program) or a list's drop-down.  Qt names
    // the widget taking the focus before it tells the one losing it.
    bool leftWithWindow(Qt::FocusReason reason) const {
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
            return true;
        const QWidget* now = QApplication::focusWidget();
        return !now || windowOf(now) != windowOf(m_box);
    }

    void focusIn(Qt::FocusReason reason) {
        // The window brought back: the box as the clerk left it, unless its
        // text was changed meanwhile.  A click or a key that moves the focus
        // into it selects all the same.
        const bool back = m_leftWithWindow && reason != Qt::MouseFocusReason &&
                          reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason &&
                          reason != Qt::ShortcutFocusReason;
        m_leftWithWindow = false;
        const bool whole = std::exchange(m_wholeOnReturn, false);
        if (back && !whole && restore(editorOf(m_box), m_left))
            return;
        watchClicks();
        placeNow(whole ? OnFocus::SelectAll : how);
        if (reason != Qt::MouseFocusReason)
            return;
        // The press that gave the focus is delivered right after this event;
        // a focus given otherwise by the mouse awaits no click.
        m_clickGaveFocus = true;
        QTimer::singleShot(0, this, [this] { m_clickGaveFocus = false; });
    }

    void placeNow(OnFocus as) {
        QWidget* editor = editorOf(m_box);
        if (editor && !isReadOnly(editor))
            place(editor, as);
    }

    // A list's text box may come after the filter: looked for at each focus.
    void watchClicks() {
        QWidget* target = clickTargetOf(m_box);
        if (target == m_target)
            return;
        if (m_target)
            m_target->removeEventFilter(this);
        m_target = target;
        if (m_target && m_target != m_box)
            m_target->installEventFilter(this);
    }

    QWidget* m_box;
    QPointer<QWidget> m_target;
    bool m_clickGaveFocus = false;
    bool m_swallowing = false;
    bool m_leftWithWindow = false;
    bool m_wholeOnReturn = false;
    Caret m_left; // as the box was when its window lost the focus
};

void install(QWidget* box, OnFocus how) {
    FocusPlacer* placer = FocusPlacer::of(box);
    if (!placer)
        placer = new FocusPlacer(box, how);
    else if (how == OnFocus::CaretAfterText)
        placer->how = how; // a box's own wish wins over the form's
    // Started while it has the focus (its window opened on it): place now.
    if (box->hasFocus()) {
        QWidget* editor = editorOf(box);
        if (editor && !isReadOnly(editor))
            place(editor, placer->how);
    }
}

} // namespace

void SelectAllOnFocus(QLineEdit* box) {
    install(box, OnFocus::SelectAll);
}

void SelectAllOnFocus(QPlainTextEdit* box) {
    install(box, OnFocus::SelectAll);
}

void SelectAllOnFocus(QTextEdit* box) {
    install(box, OnFocus::SelectAll);
}

void SelectAllOnFocus(QComboBox* box) {
    if (box->isEditable())
        install(box, OnFocus::SelectAll);
}

void SelectWholeText(QComboBox* box) {
    if (QLineEdit* editor = box->lineEdit(); editor && !editor->isReadOnly())
        place(editor, OnFocus::SelectAll);
}

void CaretAfterTextOnFocus(QLineEdit* box) {
    install(box, OnFocus::CaretAfterText);
}

void CaretAfterTextOnFocus(QPlainTextEdit* box) {
    install(box, OnFocus::CaretAfterText);
}

void FocusWholeText(QWidget* box) {
    if (auto* grid = qobject_cast<QAbstractItemView*>(box)) {
        FocusCell(grid, grid->currentIndex());
        return;
    }
    // Already there, its window active: no focus event will come.
    const bool there = box->hasFocus();
    box->setFocus(Qt::OtherFocusReason);
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(box)) {
        spin->selectAll();
        return;
    }
    QWidget* editor = editorOf(box);
    if (editor && !isReadOnly(editor))
        place(editor, OnFocus::SelectAll);
    if (FocusPlacer* placer = FocusPlacer::of(box); placer && !there)
        placer->wholeTextOnReturn();
}

void FocusCell(QAbstractItemView* grid, const QModelIndex& cell) {
    if (cell.isValid())
        grid->setCurrentIndex(cell);
    // A cell being edited keeps its editor: the focus leaving it would close it.
    if (QWidget* editor = cell.isValid() ? grid->indexWidget(cell) : nullptr) {
        FocusWholeText(editor);
        return;
    }
    grid->setFocus(Qt::OtherFocusReason);
}

void SelectAllOnFocusIn(QWidget* form) {
    for (QWidget* widget : form->findChildren<QWidget*>()) {
        if (auto* list = qobject_cast<QComboBox*>(widget)) {
            SelectAllOnFocus(list);
        } else if (auto* line = qobject_cast<QLineEdit*>(widget)) {
            // The text boxes inside lists, date boxes and grids are theirs.
            QWidget* parent = line->parentWidget();
            if (!qobject_cast<QComboBox*>(parent) && !qobject_cast<QAbstractSpinBox*>(parent) &&
                !(parent && qobject_cast<QAbstractItemView*>(parent->parentWidget())))
                SelectAllOnFocus(line);
        } else if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) {
            SelectAllOnFocus(plain);
        } else if (auto* rich = qobject_cast<QTextEdit*>(widget)) {
            SelectAllOnFocus(rich);
        }
    }
}

} // namespace qm
