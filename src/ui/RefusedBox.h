#pragma once

#include "core/Money.h"

#include <QString>
#include <optional>

class QLineEdit;
class QWidget;

namespace qm {

struct MessageRequest;

// Shows `message` about `box`, then puts the cursor back into the box with its
// whole text selected (FocusWholeText): the correction typed next replaces
// what was refused.  Where what is missing is shown but not typed (a path
// chosen by a button), `box` is the control that fills it.
void RefuseBox(QWidget* box, const QString& message);
// The same for a message of its own title or icon.
void RefuseBox(QWidget* box, const MessageRequest& message);

// The amount typed into `box`, or none after the refusal naming the box by
// `caption` was shown and the cursor put back into it.
std::optional<Money> AmountOfBox(QLineEdit* box, const QString& caption);

} // namespace qm
