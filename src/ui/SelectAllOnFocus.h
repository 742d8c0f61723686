#pragma once

class QLineEdit;

namespace qm {

// When the box gains the focus, its whole text is selected with the caret at
// the start, so the first key typed replaces "-empty-" or "0".
void SelectAllOnFocus(QLineEdit* box);

} // namespace qm
