#pragma once

class QAbstractItemView;
class QComboBox;
class QModelIndex;
class QLineEdit;
class QPlainTextEdit;
class QTextEdit;
class QWidget;

namespace qm {

// Whenever the box gets the focus (by a click, Tab, Enter moving on or its
// window opening), its whole text is selected with the caret at the start, so
// the first key typed replaces "-empty-", a "0" or a preloaded number.  A
// click that gives the focus selects and places no caret; the next click
// does.  The focus coming back with its window (from another window or
// program, a closed message or list) leaves the box as the clerk left it; a
// click or Tab into it selects all the same.  Read-only boxes are left alone.
void SelectAllOnFocus(QLineEdit* box);
void SelectAllOnFocus(QPlainTextEdit* box);
void SelectAllOnFocus(QTextEdit* box);
void SelectAllOnFocus(QComboBox* box); // a list one may type into

// A box whose text is the start of what is typed ("Deposited Amount in"):
// on getting the focus, the caret goes after its text instead.
void CaretAfterTextOnFocus(QLineEdit* box);
void CaretAfterTextOnFocus(QPlainTextEdit* box);

// Selects the box's whole text now, as its getting the focus does: a number
// put into a student picker by another window is replaced by what is typed.
void SelectWholeText(QComboBox* box);

// The one way to put the cursor back into a box a message is about (the box
// it refused, the password after a failed login): the focus in `box`, its
// whole text selected, so what is typed next replaces it.  It stays so when
// the box's window comes back from the message.  A list's text, a date or
// number box alike; a grid's current cell (FocusCell).
void FocusWholeText(QWidget* box);

// The same for a grid's cell: `cell` current and the grid focused, or where
// the cell is being edited, its editor's whole text selected.
void FocusCell(QAbstractItemView* grid, const QModelIndex& cell);

// Every box of a form (lists that take typing included), but those with the
// caret after their text.  The text inside date and number boxes and the
// editors of grids are theirs.
void SelectAllOnFocusIn(QWidget* form);

} // namespace qm
