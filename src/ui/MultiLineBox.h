#pragma once

#include <QString>

class QPlainTextEdit;
class QTextEdit;

namespace qm {

// A multi-line box's text with CR LF line breaks, as it is saved.  The Qt
// editors hand back bare LF, so "-empty-" CR LF would otherwise come back as
// "-empty-" LF.
QString boxText(const QPlainTextEdit* box);
QString boxText(const QTextEdit* box);

// The most characters a box takes, as a one-line box: a text saved from it
// (each line break as two characters) stays within what a database of the
// program may hold in a text column.
inline constexpr int kMaxBoxCharacters = 32767;

// Keeps what is typed or pasted into the box within kMaxBoxCharacters, the
// excess of what was put in dropped; a text the program sets while the box
// does not have the keyboard is left whole.
void LimitBoxLength(QPlainTextEdit* box);

} // namespace qm
