#pragma once

#include "ui/ChildWindow.h"

namespace qm {

// A child window of fixed size with no minimise or maximise button.  Its size
// is the form's design size (the size it was given, else its size hint).
class FixedDialog : public ChildWindow {
    Q_OBJECT
public:
    explicit FixedDialog(QWidget* form, QWidget* parent = nullptr);
};

} // namespace qm
