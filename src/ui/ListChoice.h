#pragma once

#include <functional>

class QAbstractItemView;
class QModelIndex;

namespace qm {

// Makes `view` (a list or a grid) run `choose` with the entry the clerk
// chose, by the mouse or by a key alike: whenever another entry becomes
// current (a click, the arrows, Home, End, Page Up, Page Down, a typed
// letter, or the first entry on coming into the list by Tab), and again on a
// click or Enter on the entry already current.  The entry made current is
// also selected, so what is chosen is what is marked.  An entry made current
// by the program counts as chosen too; a list emptied chooses nothing.
void ActOnChoice(QAbstractItemView* view, std::function<void(const QModelIndex&)> choose);

} // namespace qm
