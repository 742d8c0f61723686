#pragma once

#include <QList>
#include <QRect>
#include <vector>

class QAbstractItemView;
class QWidget;

namespace qm {

// The order in which a person reads places laid out on a form.  Where the
// places stand in columns with a clear gap between them (no place crossing
// it), each column is read from top to bottom before the next one to its
// right; otherwise, or where the columns and rows make a table (a place in
// every column of every row, the last row perhaps ending early), row by row,
// top to bottom, each row from left to right.  Returns the indexes of
// `places` in that order.
std::vector<int> ReadingOrder(const std::vector<QRect>& places);

// The controls of `form` that Tab visits, in reading order; a frame is read
// whole before the next, and a frame holding only command buttons (Save,
// Cancel) after the frames and boxes beside it that hold anything else.  A
// control counts while it is shown and enabled and takes the focus by Tab;
// boxes that cannot be typed into (read-only) and lists that only show
// (ShowsOnly) are passed by, and of a set of option buttons only the one
// chosen (or the first, when none is).  The command buttons of a frame keep
// among themselves the order they have with every one of them enabled.
QList<QWidget*> TabStops(QWidget* form);

// Whether a text, list or number box takes no typing (a shown value).
bool IsReadOnlyBox(const QWidget* widget);

// Moves the focus from `from` (a control of `form`, or part of one) to the
// next tab stop in reading order, or with `forward` false to the one before,
// from the last to the first and back.  False when the form has none.
bool FocusNextInReadingOrder(QWidget* form, QWidget* from, bool forward);

// Where the cursor stands when `form` opens: the control named by OpensOn,
// else its student picker (the student is picked first), else the first box
// (text, number, date, list) of its tab stops, else the first tab stop; null
// when it has none.
QWidget* OpeningFocus(QWidget* form);

// The form opens with the focus on `control` instead of its first box (a
// window that takes the keyboard itself, as a report's preview does).
void OpensOn(QWidget* form, QWidget* control);

// A list whose entries are only shown: Tab passes it by, a click still
// reaches it.
void ShowsOnly(QAbstractItemView* list);

} // namespace qm
