#include "ui/DigitsOnly.h"

#include "ui/BoxNote.h"

#include <QEvent>
#include <QLineEdit>

namespace qm {

namespace {

QString nonDigits(const QString& text) {
    QString kept;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            kept.append(c);
    }
    return kept;
}

// True when `part` can be had from `whole` by deleting characters.
bool isSubsequence(const QString& part, const QString& whole) {
    qsizetype at = 0;
    for (QChar c : whole) {
        if (at < part.size() && part[at] == c)
            ++at;
    }
    return at == part.size();
}

} // namespace

DigitsOnlyValidator::DigitsOnlyValidator(QLineEdit* box)
    : QValidator(box), m_box(box), m_accepted(box->text()) {
    connect(box, &QLineEdit::textChanged, this, [this](const QString& text) { m_accepted = text; });
    connect(box, &QLineEdit::textEdited, this, [this] { HideBoxNote(m_box); });
    // Said while the box is typed into; the next box is not covered by it.
    box->installEventFilter(this);
}

bool DigitsOnlyValidator::eventFilter(QObject*, QEvent* event) {
    if (event->type() == QEvent::FocusOut)
        HideBoxNote(m_box);
    return false;
}

QValidator::State DigitsOnlyValidator::validate(QString& input, int&) const {
    if (isSubsequence(nonDigits(input), nonDigits(m_accepted)))
        return Acceptable;
    // Text set by code is validated too, and kept; only an edit the box
    // undoes was refused, which is known once the edit is over.
    m_refused = input;
    QMetaObject::invokeMethod(const_cast<DigitsOnlyValidator*>(this),
                              &DigitsOnlyValidator::noteIfRefused, Qt::QueuedConnection);
    return Invalid;
}

void DigitsOnlyValidator::noteIfRefused() {
    if (m_box->text() != m_refused)
        ShowBoxNote(m_box, DigitsOnlyNote());
}

void DigitsOnly(QLineEdit* box) {
    box->setValidator(new DigitsOnlyValidator(box));
}

QString DigitsOnlyNote() {
    return QStringLiteral("Only digits (0 to 9) can be typed here.");
}

} // namespace qm
