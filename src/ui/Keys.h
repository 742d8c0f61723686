#pragma once

#include <functional>

class QLineEdit;
class QWidget;

namespace qm {

// Enter (Return or keypad Enter) in `box` moves the focus to `next`; with
// onlyWhenNotEmpty, not while the box is empty.
void EnterMovesFocus(QLineEdit* box, QWidget* next, bool onlyWhenNotEmpty);

// Enter in `box` runs `action` (a window's main button); with
// onlyWhenNotEmpty, not while the box is empty.
void EnterRuns(QLineEdit* box, std::function<void()> action, bool onlyWhenNotEmpty);

// From now on Enter (Return or keypad Enter) on a focused push button presses
// it, in every window.  Installed once for the application.
void EnterPressesFocusedButtons();

// Esc closes `window` whichever of its controls has the focus.
void EscCloses(QWidget* window);

} // namespace qm
