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

} // namespace qm
