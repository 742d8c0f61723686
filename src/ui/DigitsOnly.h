#pragma once

#include <QValidator>

class QLineEdit;

namespace qm {

// Refuses any edit that brings a character other than 0-9 into the box, typed
// or pasted.  Text already in the box (a placeholder, a value set by code)
// stays and can still be edited around or deleted.
class DigitsOnlyValidator final : public QValidator {
    Q_OBJECT
public:
    explicit DigitsOnlyValidator(QLineEdit* box);

    State validate(QString& input, int& pos) const override;

private:
    QString m_accepted; // the box's text before the edit being validated
};

// Load step of a number box: from now on typing accepts digits only.
void DigitsOnly(QLineEdit* box);

} // namespace qm
