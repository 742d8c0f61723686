#include "ui/SelectAllOnFocus.h"

#include "ui/EmptyPlaceholder.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>

namespace qm {

namespace {

QString textOf(const QObject* box) {
    if (auto* list = qobject_cast<const QComboBox*>(box))
        return list->currentText();
    if (auto* line = qobject_cast<const QLineEdit*>(box))
        return line->text();
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(box))
        return plain->toPlainText();
    if (auto* rich = qobject_cast<const QTextEdit*>(box))
        return rich->toPlainText();
    return QString();
}

// "-empty-", with or without the line break a multi-line box starts with.
bool holdsPlaceholder(const QObject* box) {
    QString text = textOf(box);
    text.remove(u'\r');
    if (text.endsWith(u'\n'))
        text.chop(1);
    return text == EmptyPlaceholder::text();
}

QTextCursor wholeText(QTextCursor cursor) {
    // Anchor at the end and caret at the start.
    cursor.movePosition(QTextCursor::End);
    cursor.movePosition(QTextCursor::Start, QTextCursor::KeepAnchor);
    return cursor;
}

void selectWhole(QObject* box) {
    if (auto* list = qobject_cast<QComboBox*>(box))
        box = list->lineEdit();
    if (auto* line = qobject_cast<QLineEdit*>(box))
        line->setSelection(line->text().length(), -line->text().length());
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(box))
        plain->setTextCursor(wholeText(plain->textCursor()));
    else if (auto* rich = qobject_cast<QTextEdit*>(box))
        rich->setTextCursor(wholeText(rich->textCursor()));
}

class SelectAllFilter final : public QObject {
public:
    SelectAllFilter(QObject* box, bool placeholderOnly)
        : QObject(box), m_placeholderOnly(placeholderOnly) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusIn && wanted(watched)) {
            selectWhole(watched);
            // A mouse click that gave the focus is handled after this event and
            // would drop the selection; select again once it is done.
            QPointer<QObject> box = watched;
            QTimer::singleShot(0, this, [this, box] {
                auto* widget = qobject_cast<QWidget*>(box.data());
                if (widget && widget->hasFocus() && wanted(widget))
                    selectWhole(widget);
            });
        }
        return false;
    }

    bool wanted(const QObject* box) const { return !m_placeholderOnly || holdsPlaceholder(box); }

private:
    bool m_placeholderOnly;
};

void install(QWidget* box, bool placeholderOnly) {
    // Boxes are started again and again; one filter that does as much is
    // enough.  The box remembers what it has: 1 placeholders, 2 any text.
    const char* const kHas = "qmSelectOnFocus";
    const int has = box->property(kHas).toInt();
    const int wants = placeholderOnly ? 1 : 2;
    if (has < wants) {
        box->installEventFilter(new SelectAllFilter(box, placeholderOnly));
        box->setProperty(kHas, wants);
    }
    // Started while it has the focus (the box focused as its window opened):
    // select now.
    if (box->hasFocus() && (!placeholderOnly || holdsPlaceholder(box)))
        selectWhole(box);
}

} // namespace

void SelectAllOnFocus(QLineEdit* box) {
    install(box, false);
}

void SelectAllOnFocus(QPlainTextEdit* box) {
    install(box, false);
}

void SelectAllOnFocus(QTextEdit* box) {
    install(box, false);
}

void SelectPlaceholderOnFocus(QLineEdit* box) {
    install(box, true);
}

void SelectPlaceholderOnFocus(QPlainTextEdit* box) {
    install(box, true);
}

void SelectPlaceholderOnFocus(QTextEdit* box) {
    install(box, true);
}

void SelectPlaceholderOnFocus(QComboBox* box) {
    if (box->isEditable())
        install(box, true);
}

void SelectPlaceholdersOnFocus(QWidget* form) {
    for (QWidget* widget : form->findChildren<QWidget*>()) {
        if (auto* list = qobject_cast<QComboBox*>(widget)) {
            SelectPlaceholderOnFocus(list);
        } else if (auto* line = qobject_cast<QLineEdit*>(widget)) {
            // The line edits inside lists and date boxes are theirs.
            if (!qobject_cast<QComboBox*>(line->parentWidget()) &&
                !qobject_cast<QAbstractSpinBox*>(line->parentWidget()))
                SelectPlaceholderOnFocus(line);
        } else if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) {
            SelectPlaceholderOnFocus(plain);
        } else if (auto* rich = qobject_cast<QTextEdit*>(widget)) {
            SelectPlaceholderOnFocus(rich);
        }
    }
}

} // namespace qm
