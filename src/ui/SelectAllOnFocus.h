#pragma once

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QTextEdit;
class QWidget;

namespace qm {

// When the box gains the focus (by mouse, Tab or its window opening), its whole
// text is selected with the caret at the start, so the first key typed
// replaces "-empty-" or "0".
void SelectAllOnFocus(QLineEdit* box);
void SelectAllOnFocus(QPlainTextEdit* box);
void SelectAllOnFocus(QTextEdit* box);

// The same, only while the box holds the "-empty-" placeholder: every box
// given one gets this, so a placeholder is never typed beside.
void SelectPlaceholderOnFocus(QLineEdit* box);
void SelectPlaceholderOnFocus(QPlainTextEdit* box);
void SelectPlaceholderOnFocus(QTextEdit* box);
void SelectPlaceholderOnFocus(QComboBox* box); // a list one may type into
// Every box of a window, placeholder put in or loaded from a stored record.
void SelectPlaceholdersOnFocus(QWidget* form);

} // namespace qm
