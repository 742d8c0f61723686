#pragma once

class QWidget;

namespace qm {

// The keyboard of a window's form, the same in every window:
// - Tab and Shift+Tab go through the form's tab stops in reading order
//   (ReadingOrder.h), out of multi-line boxes, date boxes and grids as out of
//   any other box (a grid's cell being edited keeps its own Tab);
// - every box selects its whole text whenever it gets the focus
//   (SelectAllOnFocusIn);
// - Down in a list that shows no entry gives its first entry, whatever the
//   list held before.
// - F2 in a grid whose current cell one may edit by key edits that cell
//   (the main window's F2 does not log out from there); from a list that
//   edits nothing it logs out, as from any other control.
// - a control disabled while it has the focus (a button that disables
//   itself) hands it to the next control in reading order, once the window
//   has done what the button began, unless the window placed it itself.
// Child windows follow it from their creation, with the cursor in the form's
// first box when first shown; a window of its own follows it by this call.
void FollowKeyboardConventions(QWidget* form);

// Puts the cursor where `form` opens (OpeningFocus).
void FocusOpeningBox(QWidget* form);

} // namespace qm
