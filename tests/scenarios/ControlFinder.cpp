/*
 * Resolves a scenario's name for a control to one widget in a window. It tries, in turn, the
 * object name, a button caption, a label caption and a frame caption. Captions are compared after
 * PlainCaption normalises both sides. The lookups share two filters: isPart drops the inner
 * widgets of composite controls, and single turns several matches into the one shown match or
 * throws. Labels without a buddy are paired with an input by geometry in window coordinates.
 */
#include "ControlFinder.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <limits>

namespace qm::test {

QString PlainCaption(const QString& text) {
    QString plain;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A trailing lone '&' is kept, since nothing follows it; "A&&B" becomes "A&B" and "&Open:"
        // becomes "Open".
        if (text[i] == QLatin1Char('&') && i + 1 < text.size())
            ++i; // "&&" is a literal '&'; "&x" underlines x
        plain += text[i];
    }
    // The ':' is dropped after simplifying, and trimming then removes a space left before it:
    // "Save as :" becomes "Save as".
    plain = plain.simplified();
    if (plain.endsWith(QLatin1Char(':')))
        plain.chop(1);
    return plain.trimmed();
}

QWidget* ControlFinder::control(const QString& name) const {
    // The first lookup that returns a widget wins; any lookup may instead throw when its name
    // matches more than one widget.
    if (QWidget* widget = byObjectName(name))
        return widget;
    if (QAbstractButton* button = buttonByCaption(name))
        return button;
    if (QWidget* widget = byLabel(name))
        return widget;
    if (QWidget* widget = byFrame(name))
        return widget;
    throw StepFailure{
        QStringLiteral("%1 has no control named or labelled \"%2\"").arg(windowName(), name)};
}

QAbstractButton* ControlFinder::button(const QString& caption) const {
    if (QWidget* widget = byObjectName(caption)) {
        // A widget found by object name that is not a button fails the step rather than falling
        // back to captions.
        if (auto* button = qobject_cast<QAbstractButton*>(widget))
            return button;
        throw StepFailure{
            QStringLiteral("\"%1\" in %2 is a %3, not a button")
                .arg(caption, windowName(), QLatin1String(widget->metaObject()->className()))};
    }
    if (QAbstractButton* button = buttonByCaption(caption))
        return button;
    throw StepFailure{
        QStringLiteral("%1 has no button named or captioned \"%2\"").arg(windowName(), caption)};
}

QWidget* ControlFinder::byObjectName(const QString& name) const {
    QList<QWidget*> found;
    // findChildren searches all descendants, so inner widgets of composite controls are removed
    // here.
    for (QWidget* widget : m_window->findChildren<QWidget*>(name)) {
        if (!isPart(widget))
            found.append(widget);
    }
    return single(found, QStringLiteral("controls named \"%1\"").arg(name));
}

QAbstractButton* ControlFinder::buttonByCaption(const QString& caption) const {
    const QString wanted = PlainCaption(caption);
    QList<QAbstractButton*> found;
    for (QAbstractButton* button : m_window->findChildren<QAbstractButton*>()) {
        if (!isPart(button) && PlainCaption(button->text()) == wanted)
            found.append(button);
    }
    return single(found, QStringLiteral("buttons captioned \"%1\"").arg(caption));
}

QWidget* ControlFinder::byLabel(const QString& caption) const {
    const QString wanted = PlainCaption(caption);
    QList<QLabel*> labels;
    for (QLabel* label : m_window->findChildren<QLabel*>()) {
        // Hidden labels never match, so a caption reused on a hidden page does not make the name
        // ambiguous.
        if (isShown(label) && PlainCaption(label->text()) == wanted)
            labels.append(label);
    }
    QLabel* label = single(labels, QStringLiteral("labels captioned \"%1\"").arg(caption));
    if (!label)
        return nullptr;
    if (QWidget* partner = partnerOf(label))
        return partner;
    throw StepFailure{QStringLiteral("the label \"%1\" in %2 has no buddy and no input to its "
                                     "right or below it")
                          .arg(caption, windowName())};
}

QWidget* ControlFinder::byFrame(const QString& caption) const {
    const QString wanted = PlainCaption(caption);
    QList<QGroupBox*> frames;
    for (QGroupBox* frame : m_window->findChildren<QGroupBox*>()) {
        if (isShown(frame) && PlainCaption(frame->title()) == wanted)
            frames.append(frame);
    }
    QGroupBox* frame = single(frames, QStringLiteral("frames captioned \"%1\"").arg(caption));
    if (!frame)
        return nullptr;
    QList<QWidget*> held;
    // inputs() already holds only shown, non-part inputs; exactly one of them must sit inside the
    // frame.
    for (QWidget* input : inputs()) {
        if (frame->isAncestorOf(input))
            held.append(input);
    }
    if (held.size() == 1)
        return held.front();
    throw StepFailure{QStringLiteral("the frame \"%1\" in %2 holds %3 inputs; name one by its "
                                     "object name")
                          .arg(caption, windowName())
                          .arg(held.size())};
}

QWidget* ControlFinder::partnerOf(const QLabel* label) const {
    if (label->buddy())
        return label->buddy();
    const QRect at = rectOf(label);
    const QList<QWidget*> candidates = inputs();

    QWidget* right = nullptr;
    int rightGap = std::numeric_limits<int>::max();
    for (QWidget* input : candidates) {
        const QRect r = rectOf(input);
        // Same row when either widget's vertical centre lies within the other's height; the gap is
        // 0 when the two overlap sideways.
        const bool sameRow = (r.top() <= at.center().y() && at.center().y() <= r.bottom()) ||
                             (at.top() <= r.center().y() && r.center().y() <= at.bottom());
        const int gap = std::max(0, r.left() - at.right());
        // The input must start right of the label's centre. Of those, the smallest gap wins, so
        // with inputs at gaps of 8 and 40 the first is taken.
        if (sameRow && r.left() > at.center().x() && gap < rightGap) {
            right = input;
            rightGap = gap;
        }
    }
    if (right)
        return right;

    QWidget* below = nullptr;
    // Pairs compare the vertical gap first and then the offset between left edges, so of two
    // inputs at equal depth the one aligned with the label wins.
    std::pair<int, int> belowGap{std::numeric_limits<int>::max(), 0};
    for (QWidget* input : candidates) {
        const QRect r = rectOf(input);
        const bool overlaps = r.left() <= at.right() && r.right() >= at.left();
        const std::pair<int, int> gap{std::max(0, r.top() - at.bottom()),
                                      std::abs(r.left() - at.left())};
        if (overlaps && r.top() > at.center().y() && gap < belowGap) {
            below = input;
            belowGap = gap;
        }
    }
    return below;
}

QList<QWidget*> ControlFinder::inputs() const {
    QList<QWidget*> found;
    for (QWidget* widget : m_window->findChildren<QWidget*>()) {
        const bool input =
            qobject_cast<QLineEdit*>(widget) || qobject_cast<QComboBox*>(widget) ||
            qobject_cast<QAbstractSpinBox*>(widget) || qobject_cast<QPlainTextEdit*>(widget) ||
            qobject_cast<QTextEdit*>(widget) || qobject_cast<QAbstractItemView*>(widget);
        if (input && !isPart(widget) && isShown(widget))
            found.append(widget);
    }
    return found;
}

bool ControlFinder::isPart(const QWidget* widget) const {
    // Walks up only to the window; an ancestor that is a combo, spin or item view marks the widget
    // as one of its parts.
    for (const QWidget* up = widget->parentWidget(); up && up != m_window;
         up = up->parentWidget()) {
        if (qobject_cast<const QComboBox*>(up) || qobject_cast<const QAbstractSpinBox*>(up) ||
            qobject_cast<const QAbstractItemView*>(up))
            return true;
    }
    return false;
}

bool ControlFinder::isShown(const QWidget* widget) const {
    return widget->isVisibleTo(m_window);
}

QRect ControlFinder::rectOf(const QWidget* widget) const {
    // Window coordinates let a label and an input in different containers be compared.
    return QRect(widget->mapTo(m_window, QPoint(0, 0)), widget->size());
}

template <class W> W* ControlFinder::single(const QList<W*>& found, const QString& what) const {
    // No match gives a null pointer and one match gives that widget; several matches must narrow
    // to exactly one shown widget.
    if (found.size() <= 1)
        return found.value(0);
    QList<W*> shown;
    for (W* widget : found) {
        if (isShown(widget))
            shown.append(widget);
    }
    if (shown.size() == 1)
        return shown.front();
    throw StepFailure{QStringLiteral("%1 has %2 %3; name one by its object name")
                          .arg(windowName())
                          .arg(shown.isEmpty() ? found.size() : shown.size())
                          .arg(what)};
}

QString ControlFinder::windowName() const {
    return QStringLiteral("window %1").arg(m_window->objectName());
}

} // namespace qm::test
