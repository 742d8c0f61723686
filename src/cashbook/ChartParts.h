#pragma once

#include <QString>

class QLineEdit;
class QListWidget;
class QPushButton;
class QWidget;

namespace qm::chart {

// The layout the two chart-of-accounts windows share: a light blue frame on
// the left for what is added, a light green one on the right listing what
// exists, white around them, "Verdana" 8.25 bold throughout.
struct Frames {
    QWidget* left = nullptr;
    QListWidget* existing = nullptr; // List1
    QPushButton* add = nullptr;
    QPushButton* cancel = nullptr;
};

Frames buildFrames(QWidget* form, const QString& heading);

// A caption and its box in the left frame, `top` in twips.
QLineEdit* captionedBox(QWidget* frame, const QString& caption, const QString& name, int top);
// The caption of a control placed by the caller, `top` in twips.
void caption(QWidget* frame, QWidget* control, const QString& text, int top);

} // namespace qm::chart
