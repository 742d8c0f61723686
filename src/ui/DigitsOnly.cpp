#include "ui/DigitsOnly.h"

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
    : QValidator(box), m_accepted(box->text()) {
    connect(box, &QLineEdit::textChanged, this, [this](const QString& text) { m_accepted = text; });
}

QValidator::State DigitsOnlyValidator::validate(QString& input, int&) const {
    return isSubsequence(nonDigits(input), nonDigits(m_accepted)) ? Acceptable : Invalid;
}

void DigitsOnly(QLineEdit* box) {
    box->setValidator(new DigitsOnlyValidator(box));
}

} // namespace qm
