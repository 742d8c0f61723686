#pragma once

#include <QSet>
#include <QValidator>

class QLineEdit;

namespace qm {

// Refuses any edit of the clerk's (a key, a paste, a drop) that brings a
// character other than 0-9 into the box, and says so at the box
// (DigitsOnlyNote(), until the box is left) instead of dropping it unseen: a
// refused key that silently joined the digits on either side would make
// another number.  Text the program puts in (a placeholder, a loaded value)
// is no edit of the clerk's: it is taken as it is, with no note, and can
// still be edited around or deleted.
class DigitsOnlyValidator final : public QValidator {
    Q_OBJECT
public:
    explicit DigitsOnlyValidator(QLineEdit* box);

    State validate(QString& input, int& pos) const override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // After a refused edit: the note, once the edit is over.
    void noteRefusal();

    // The selection (or the caret) as it stands before an edit.
    void rememberSelection();

    QLineEdit* m_box;
    QString m_accepted; // the box's text before the edit being validated
    int m_from = 0;     // with m_to: the selection before the edit, or the caret
    int m_to = 0;
    // Every text the box held since the program last set one: undo and redo
    // go back to them.
    QSet<QString> m_held;
    mutable QString m_refused;       // the text of the edit last refused
    mutable bool m_refusing = false; // an edit was refused; its note is on its way
};

// Load step of a number box that is not money (a register, student or session
// number, total marks): from now on typing accepts digits only.
void DigitsOnly(QLineEdit* box);

// What the box says when it refuses a key.
QString DigitsOnlyNote();

} // namespace qm
