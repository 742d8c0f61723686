/*
 * Drives one widget through Qt Test's simulated keys and mouse clicks, choosing by qobject_cast
 * what kind of control it is and acting as a user of that kind would. Before acting, requireUsable
 * or requireWritable checks that the control is enabled, shown in its window and, for text, not
 * read-only. Every refusal goes through fail, which throws a StepFailure prefixed with the
 * scenario's name for the control. The file-local helpers parse date texts, find list cells, list
 * combo entries, flush the event queue and replace a line edit's text by keys. The reading methods
 * return what the control displays, so a scenario can check results.
 */
#include "ControlDriver.h"

#include "ui/BoxNote.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTextEdit>
#include <optional>

namespace qm::test {

namespace {

const QString kIsoDate = QStringLiteral("yyyy-MM-dd");

// The date and time a text gives a date or time box; parts the text leaves
// out keep the box's value.
std::optional<QDateTime> dateTimeFor(const QString& text, const QDateTimeEdit* box) {
    // Tried in order: a bare ISO date keeps the box's time, a full date and time replaces both,
    // and a bare time such as "14:30" keeps the box's date.
    if (const QDate date = QDate::fromString(text, kIsoDate); date.isValid())
        return QDateTime(date, box->time());
    for (const char* format : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm"}) {
        if (const QDateTime at = QDateTime::fromString(text, QLatin1String(format)); at.isValid())
            return at;
    }
    for (const char* format : {"HH:mm:ss", "HH:mm"}) {
        if (const QTime time = QTime::fromString(text, QLatin1String(format)); time.isValid())
            return QDateTime(box->date(), time);
    }
    // Last resort: the box's own display format, taking only the date or time parts that the
    // format actually shows.
    const QDateTime shown = QDateTime::fromString(text, box->displayFormat());
    if (!shown.isValid())
        return std::nullopt;
    const auto sections = box->displayedSections();
    return QDateTime(sections & QDateTimeEdit::DateSections_Mask ? shown.date() : box->date(),
                     sections & QDateTimeEdit::TimeSections_Mask ? shown.time() : box->time());
}

// The first cell showing the text, row by row.
QModelIndex cellShowing(const QAbstractItemView* view, const QString& text) {
    const QAbstractItemModel* model = view->model();
    if (!model)
        return {};
    // Searches the level under the view's root index, row by row, so the first match in reading
    // order wins.
    for (int row = 0; row < model->rowCount(view->rootIndex()); ++row) {
        for (int column = 0; column < model->columnCount(view->rootIndex()); ++column) {
            const QModelIndex cell = model->index(row, column, view->rootIndex());
            if (cell.data().toString() == text)
                return cell;
        }
    }
    return {};
}

QString entriesOf(const QComboBox* combo) {
    QStringList entries;
    // At most 20 entries are quoted; a combo with 25 entries gives 20 quoted texts followed by
    // "...".
    for (int i = 0; i < combo->count() && i < 20; ++i)
        entries << QStringLiteral("\"%1\"").arg(combo->itemText(i));
    if (combo->count() > 20)
        entries << QStringLiteral("...");
    return entries.isEmpty() ? QStringLiteral("none") : entries.join(QLatin1String(", "));
}

void settle() {
    // Called twice so that events posted by handlers during the first pass are delivered by the
    // second.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// Focus, select all and type, as a user replaces a box's text; an empty text
// is a press of Delete.
void typeOver(QWidget* target, QLineEdit* edit, const QString& text) {
    target->setFocus(Qt::OtherFocusReason);
    // Selecting all first makes the typed keys replace the old text; Delete is pressed only when
    // there is text to remove.
    edit->selectAll();
    if (text.isEmpty()) {
        if (!edit->text().isEmpty())
            QTest::keyClick(target, Qt::Key_Delete);
    } else {
        QTest::keyClicks(target, text);
    }
}

} // namespace

void ControlDriver::type(const QString& text) {
    // fail never returns, so each branch below runs only when its checks pass; the first cast that
    // matches decides how the text is entered.
    if (auto* combo = qobject_cast<QComboBox*>(m_control)) {
        // A non-editable combo has no line edit to type into.
        if (!combo->isEditable())
            fail(QStringLiteral("is a drop-down list without a text box; choose from it"));
        requireUsable();
        // The combo box passes keys on to its line edit, as it does for a user.
        typeOver(combo, combo->lineEdit(), text);
        return;
    }
    if (auto* edit = qobject_cast<QLineEdit*>(m_control)) {
        requireWritable(edit->isReadOnly());
        typeOver(edit, edit, text);
        return;
    }
    if (auto* box = qobject_cast<QPlainTextEdit*>(m_control)) {
        requireWritable(box->isReadOnly());
        box->setFocus(Qt::OtherFocusReason);
        // Multi-line boxes receive the whole text at once rather than key by key.
        box->setPlainText(text);
        return;
    }
    if (auto* box = qobject_cast<QTextEdit*>(m_control)) {
        requireWritable(box->isReadOnly());
        box->setFocus(Qt::OtherFocusReason);
        box->setPlainText(text);
        return;
    }
    if (auto* box = qobject_cast<QDateTimeEdit*>(m_control)) {
        requireWritable(box->isReadOnly());
        const std::optional<QDateTime> at = dateTimeFor(text, box);
        if (!at)
            fail(QStringLiteral("takes a date as yyyy-mm-dd or as \"%1\", not \"%2\"")
                     .arg(box->displayFormat(), text));
        // Checked before setDateTime, so a value outside the box's bounds fails the step instead
        // of being handed to the box.
        if (*at < box->minimumDateTime() || *at > box->maximumDateTime())
            fail(QStringLiteral("does not take \"%1\": it is out of its range").arg(text));
        box->setFocus(Qt::OtherFocusReason);
        box->setDateTime(*at);
        return;
    }
    if (auto* box = qobject_cast<QSpinBox*>(m_control)) {
        requireWritable(box->isReadOnly());
        bool ok = false;
        // toInt fails on "3.5" or "12a"; with a range from 0 to 10, "11" parses but is refused.
        const int value = text.toInt(&ok);
        if (!ok || value < box->minimum() || value > box->maximum())
            fail(QStringLiteral("takes a whole number from %1 to %2, not \"%3\"")
                     .arg(box->minimum())
                     .arg(box->maximum())
                     .arg(text));
        box->setFocus(Qt::OtherFocusReason);
        box->setValue(value);
        return;
    }
    if (auto* box = qobject_cast<QDoubleSpinBox*>(m_control)) {
        requireWritable(box->isReadOnly());
        bool ok = false;
        // The C locale makes "2.5" read with a dot whatever the system locale is.
        const double value = QLocale::c().toDouble(text, &ok);
        if (!ok || value < box->minimum() || value > box->maximum())
            fail(QStringLiteral("takes a number from %1 to %2, not \"%3\"")
                     .arg(box->minimum())
                     .arg(box->maximum())
                     .arg(text));
        box->setFocus(Qt::OtherFocusReason);
        box->setValue(value);
        return;
    }
    if (auto* view = qobject_cast<QAbstractItemView*>(m_control)) {
        // A grid: the cell chosen last is edited as a user does, typed over and
        // ended with Enter.
        requireUsable();
        const QModelIndex cell = view->currentIndex();
        if (!cell.isValid())
            fail(QStringLiteral("has no chosen cell; choose one first"));
        if (!(cell.flags() & Qt::ItemIsEditable))
            fail(QStringLiteral("does not let its cell \"%1\" be changed")
                     .arg(cell.data().toString()));
        view->setFocus(Qt::OtherFocusReason);
        view->edit(cell);
        // Only a line-edit editor can be typed into; the Return after typing ends the edit, and
        // settle lets the change reach the model.
        auto* editor = qobject_cast<QLineEdit*>(view->indexWidget(cell));
        if (!editor)
            fail(QStringLiteral("opened no text box on its cell"));
        typeOver(editor, editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        settle();
        return;
    }
    fail(QStringLiteral("is a %1, which takes no typing").arg(kind()));
}

void ControlDriver::typeKeys(const QString& text) {
    requireUsable();
    // Entered afresh, as by Tab from another control, even when it has the focus.
    if (m_control->hasFocus()) {
        m_control->clearFocus();
        settle();
    }
    m_control->setFocus(Qt::TabFocusReason);
    // Lets the focus events arrive before the keys; a control that still lacks focus afterwards
    // cannot receive keys.
    settle();
    if (!m_control->hasFocus())
        fail(QStringLiteral("did not take the focus"));
    QTest::keyClicks(m_control, text);
    settle();
}

void ControlDriver::choose(const QString& entry) {
    if (auto* combo = qobject_cast<QComboBox*>(m_control)) {
        requireUsable();
        const int index = combo->findText(entry);
        if (index < 0)
            fail(QStringLiteral("has no entry \"%1\" (entries: %2)").arg(entry, entriesOf(combo)));
        // Opening the list and clicking the entry is the one way the combo box
        // (and a student picker) reports a user's choice.
        combo->setFocus(Qt::MouseFocusReason);
        // Remembered before the popup opens, so activation can be handed back afterwards.
        QWidget* active = QApplication::activeWindow();
        combo->showPopup();
        QAbstractItemView* view = combo->view();
        const QModelIndex item =
            combo->model()->index(index, combo->modelColumn(), combo->rootModelIndex());
        view->scrollTo(item);
        // The click lands at the centre of the entry's rectangle in viewport coordinates, after
        // scrollTo has brought it into view.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(item).center());
        settle();
        // The offscreen platform leaves the closed list as the active window,
        // where a desktop gives the activation back.
        if (active && QApplication::activeWindow() != active) {
            active->activateWindow();
            if (!QTest::qWaitForWindowActive(active))
                fail(QStringLiteral("left its window inactive"));
        }
        if (view->isVisible()) {
            // The list is hidden before failing, so it does not stay open over later steps.
            combo->hidePopup();
            fail(QStringLiteral("kept its list open when \"%1\" was clicked").arg(entry));
        }
        if (combo->currentIndex() != index)
            fail(QStringLiteral("did not take \"%1\" when it was clicked").arg(entry));
        return;
    }
    if (auto* view = qobject_cast<QAbstractItemView*>(m_control)) {
        requireUsable();
        const QModelIndex cell = cellShowing(view, entry);
        if (!cell.isValid())
            fail(QStringLiteral("lists no \"%1\"").arg(entry));
        view->scrollTo(cell);
        // The click must make the cell current; a view that ignores clicks fails the step.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
        if (view->currentIndex() != cell)
            fail(QStringLiteral("did not take \"%1\" when it was clicked").arg(entry));
        return;
    }
    fail(QStringLiteral("is a %1, not a list").arg(kind()));
}

void ControlDriver::tick(bool ticked) {
    auto* button = qobject_cast<QAbstractButton*>(m_control);
    if (!button || !button->isCheckable())
        fail(QStringLiteral("is a %1, not a check box or option button").arg(kind()));
    requireUsable();
    // Already in the wanted state: nothing is clicked, so no toggle signal fires.
    if (button->isChecked() == ticked)
        return;
    // Clicking a ticked option button leaves it ticked, so unticking can only happen by ticking
    // another button of its group.
    if (!ticked && qobject_cast<QRadioButton*>(button))
        fail(QStringLiteral("is an option button; tick another one of its group instead"));

    // On the box itself: a check box ignores clicks beside its caption.
    QPoint at = button->rect().center();
    QStyleOptionButton option;
    // initFrom gives the style this button's geometry and state, so the indicator rectangle it
    // returns matches this widget.
    option.initFrom(button);
    if (qobject_cast<QCheckBox*>(button))
        at =
            button->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, button).center();
    else if (qobject_cast<QRadioButton*>(button))
        at = button->style()
                 ->subElementRect(QStyle::SE_RadioButtonIndicator, &option, button)
                 .center();
    QTest::mouseClick(button, Qt::LeftButton, {}, at);
    if (button->isChecked() != ticked)
        fail(QStringLiteral("did not change when clicked"));
}

void ControlDriver::press() {
    auto* button = qobject_cast<QAbstractButton*>(m_control);
    if (!button)
        fail(QStringLiteral("is a %1, not a button").arg(kind()));
    requireUsable();
    QTest::mouseClick(button, Qt::LeftButton);
}

void ControlDriver::key(QKeyCombination key) {
    requireUsable();
    m_control->setFocus(Qt::OtherFocusReason);
    // The key goes to the control even if setFocus did not take effect.
    QTest::keyClick(m_control, key.key(), key.keyboardModifiers());
}

bool ControlDriver::shows(const QString& text) const {
    // A date box also matches a yyyy-mm-dd text of its date when its display format differs.
    if (shownText() == text)
        return true;
    const auto* box = qobject_cast<const QDateTimeEdit*>(m_control);
    return box && QDate::fromString(text, kIsoDate) == box->date();
}

QString ControlDriver::shownText() const {
    // QAbstractSpinBox covers date, time and number boxes, which all return their displayed text;
    // a view returns the text of its current cell.
    if (const auto* edit = qobject_cast<const QLineEdit*>(m_control))
        return edit->text();
    if (const auto* combo = qobject_cast<const QComboBox*>(m_control))
        return combo->currentText();
    if (const auto* box = qobject_cast<const QAbstractSpinBox*>(m_control))
        return box->text();
    if (const auto* box = qobject_cast<const QPlainTextEdit*>(m_control))
        return box->toPlainText();
    if (const auto* box = qobject_cast<const QTextEdit*>(m_control))
        return box->toPlainText();
    if (const auto* label = qobject_cast<const QLabel*>(m_control))
        return label->text();
    if (const auto* button = qobject_cast<const QAbstractButton*>(m_control))
        return button->text();
    if (const auto* group = qobject_cast<const QGroupBox*>(m_control))
        return group->title();
    if (const auto* view = qobject_cast<const QAbstractItemView*>(m_control))
        return view->currentIndex().data().toString();
    fail(QStringLiteral("is a %1, which shows no text").arg(kind()));
}

QString ControlDriver::noteText() const {
    return BoxNoteText(m_control);
}

QString ControlDriver::listedEntries() const {
    // A combo reads its model column; a view reads column 0. Only top-level rows are listed.
    const QAbstractItemModel* model = nullptr;
    int column = 0;
    if (const auto* combo = qobject_cast<const QComboBox*>(m_control)) {
        model = combo->model();
        column = combo->modelColumn();
    } else if (const auto* view = qobject_cast<const QAbstractItemView*>(m_control)) {
        model = view->model();
    }
    if (!model)
        fail(QStringLiteral("is a %1, which lists no entries").arg(kind()));
    QStringList entries;
    for (int row = 0; row < model->rowCount(); ++row)
        entries << model->index(row, column).data().toString();
    return entries.join(QStringLiteral(", "));
}

bool ControlDriver::isTicked() const {
    const auto* button = qobject_cast<const QAbstractButton*>(m_control);
    if (!button || !button->isCheckable())
        fail(QStringLiteral("is a %1, not a check box or option button").arg(kind()));
    return button->isChecked();
}

bool ControlDriver::isShown() const {
    // Visibility relative to the control's own window, so a hidden parent fails the check but the
    // window's own state does not.
    return m_control->isVisibleTo(m_control->window());
}

void ControlDriver::requireUsable() const {
    if (!m_control->isEnabled())
        fail(QStringLiteral("is disabled"));
    if (!isShown())
        fail(QStringLiteral("is hidden"));
}

void ControlDriver::requireWritable(bool readOnly) const {
    requireUsable();
    if (readOnly)
        fail(QStringLiteral("is read-only"));
}

void ControlDriver::fail(const QString& why) const {
    // For example, a control named Save gives the message "Save" is disabled, with the name in
    // quotes.
    throw StepFailure{QStringLiteral("\"%1\" %2").arg(m_name, why)};
}

QString ControlDriver::kind() const {
    // The class name from Qt's meta-object, such as QLabel, is used in messages.
    return QLatin1String(m_control->metaObject()->className());
}

} // namespace qm::test
