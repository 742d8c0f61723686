#pragma once

#include <QString>

class QWidget;

namespace qm {

// A short note shown at a box, just above it in its window, that says why
// what was typed into it was not taken (a refused key, a day the month does
// not have).  It stays while the clerk reads it: until the box takes an edit
// and its owner hides it, another note replaces it, the box is hidden, or
// some seconds pass.  It takes no focus and no clicks.
void ShowBoxNote(QWidget* box, const QString& text);
void HideBoxNote(QWidget* box);

// The note shown at the box now; empty when none.
QString BoxNoteText(const QWidget* box);

} // namespace qm
