#include "ui/DigitsOnly.h"

#include "ui/BoxNote.h"

#include <QEvent>
#include <QLineEdit>
#include <algorithm>

namespace qm {

namespace {

bool allDigits(QStringView text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// What an edit brought in to turn `before` into `after`: what lies between
// their longest common start and their longest common end.  Every character
// an insertion brought that `before` does not make up is in there.
QStringView brought(const QString& before, const QString& after) {
    const qsizetype shorter = std::min(before.size(), after.size());
    qsizetype start = 0;
    while (start < shorter && before[start] == after[start])
        ++start;
    qsizetype end = 0;
    while (end < shorter - start &&
           before[before.size() - 1 - end] == after[after.size() - 1 - end])
        ++end;
    return QStringView(after).mid(start, after.size() - start - end);
}

// What a key or a paste put in place of the selection [from, to) of `before`
// (the caret when from == to), when `after` is such an edit; else what the
// edit brought in anywhere.  A "-" typed over a selected "-empty-" is a "-".
QStringView typedIn(const QString& before, const QString& after, int from, int to) {
    const QStringView head = QStringView(before).left(from);
    const QStringView tail = QStringView(before).mid(to);
    const qsizetype kept = head.size() + tail.size();
    if (after.size() >= kept && after.startsWith(head) && after.endsWith(tail))
        return QStringView(after).mid(head.size(), after.size() - kept);
    return brought(before, after);
}

} // namespace

DigitsOnlyValidator::DigitsOnlyValidator(QLineEdit* box)
    : QValidator(box), m_box(box), m_accepted(box->text()), m_held{box->text()} {
    connect(box, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_accepted = text;
        // A box the clerk has not edited since the program set its text.
        if (!m_box->isModified())
            m_held.clear();
        m_held.insert(text);
        // A refused text that stayed after all was no refusal.
        if (text == m_refused)
            m_refusing = false;
    });
    connect(box, &QLineEdit::textEdited, this, [this] { HideBoxNote(m_box); });
    // Told after the edit was validated, so that the validation sees them as
    // they stood before it.
    connect(box, &QLineEdit::selectionChanged, this, &DigitsOnlyValidator::rememberSelection);
    connect(box, &QLineEdit::cursorPositionChanged, this, &DigitsOnlyValidator::rememberSelection);
    rememberSelection();
    // Said while the box is typed into; the next box is not covered by it.
    box->installEventFilter(this);
}

bool DigitsOnlyValidator::eventFilter(QObject*, QEvent* event) {
    if (event->type() == QEvent::FocusOut)
        HideBoxNote(m_box);
    return false;
}

QValidator::State DigitsOnlyValidator::validate(QString& input, int&) const {
    // The program's text: setting one leaves the box unmodified, while an
    // edit of the clerk's marks it modified before it is validated.  Undo and
    // redo go back to texts the box held.
    if (!m_box->isModified() || m_held.contains(input) ||
        allDigits(typedIn(m_accepted, input, m_from, m_to)))
        return Acceptable;
    // The box undoes the edit; the note follows once the edit is over.
    m_refused = input;
    if (!m_refusing) {
        m_refusing = true;
        QMetaObject::invokeMethod(const_cast<DigitsOnlyValidator*>(this),
                                  &DigitsOnlyValidator::noteRefusal, Qt::QueuedConnection);
    }
    return Invalid;
}

void DigitsOnlyValidator::rememberSelection() {
    m_from = m_to = m_box->cursorPosition();
    if (m_box->hasSelectedText()) {
        m_from = m_box->selectionStart();
        m_to = m_box->selectionEnd();
    }
}

void DigitsOnlyValidator::noteRefusal() {
    if (!m_refusing)
        return;
    m_refusing = false;
    ShowBoxNote(m_box, DigitsOnlyNote());
}

void DigitsOnly(QLineEdit* box) {
    box->setValidator(new DigitsOnlyValidator(box));
}

QString DigitsOnlyNote() {
    return QStringLiteral("Only digits (0 to 9) can be typed here.");
}

} // namespace qm
