#pragma once

#include "StepFailure.h"

#include <QList>
#include <QRect>
#include <QString>

class QAbstractButton;
class QLabel;
class QWidget;

namespace qm::test {

// The caption as the user reads it: mnemonic '&'s removed, spaces
// simplified, a trailing ':' dropped.
QString PlainCaption(const QString& text);

// Finds a window's controls the way a scenario names them.  Every lookup
// throws StepFailure when there is no single answer.
class ControlFinder {
public:
    explicit ControlFinder(QWidget* window) : m_window(window) {}

    // By object name; else a button by its caption; else the control a label
    // with that caption stands for: its buddy, else the nearest input to the
    // right on the same row, else the nearest below.
    QWidget* control(const QString& name) const;
    // By object name, else by caption.
    QAbstractButton* button(const QString& caption) const;

private:
    QWidget* byObjectName(const QString& name) const;
    QAbstractButton* buttonByCaption(const QString& caption) const;
    QWidget* byLabel(const QString& caption) const;
    // The one input inside a frame with this caption.
    QWidget* byFrame(const QString& caption) const;
    QWidget* partnerOf(const QLabel* label) const;
    QList<QWidget*> inputs() const;
    // Part of a composite control (a combo box's line edit, a list's popup).
    bool isPart(const QWidget* widget) const;
    bool isShown(const QWidget* widget) const;
    QRect rectOf(const QWidget* widget) const;
    // One widget out of several that match: the single shown one.
    template <class W> W* single(const QList<W*>& found, const QString& what) const;
    QString windowName() const;

    QWidget* m_window;
};

} // namespace qm::test
