#pragma once

#include <QValidator>

class QLineEdit;

namespace qm {

// Refuses any edit that brings a character other than 0-9 into the box, typed
// or pasted, and says so at the box (DigitsOnlyNote(), until the box is left)
// instead of dropping it unseen: a refused key that silently joined the digits on either side would
// make another number.  Text already in the box (a placeholder, a value set
// by code) stays and can still be edited around or deleted.
class DigitsOnlyValidator final : public QValidator {
    Q_OBJECT
public:
    explicit DigitsOnlyValidator(QLineEdit* box);

    State validate(QString& input, int& pos) const override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // After a refused edit: the note, when the box kept its text.
    void noteIfRefused();

    QLineEdit* m_box;
    QString m_accepted;        // the box's text before the edit being validated
    mutable QString m_refused; // the text of the last edit refused
};

// Load step of a number box that is not money (a register, student or session
// number, total marks): from now on typing accepts digits only.
void DigitsOnly(QLineEdit* box);

// What the box says when it refuses a key.
QString DigitsOnlyNote();

} // namespace qm
