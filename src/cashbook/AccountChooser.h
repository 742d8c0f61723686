#pragma once

#include <QObject>
#include <optional>

class QComboBox;

namespace qm {

// The account boxes of the posting windows: type, name and number lists that
// accept no typing.  Choosing a type narrows the names and numbers to its
// accounts; choosing a name narrows the numbers to the accounts so named.
// Only the number chosen decides the account.
class AccountChooser : public QObject {
    Q_OBJECT
public:
    AccountChooser(QComboBox* types, QComboBox* names, QComboBox* numbers, QObject* parent);

    // Every type with the first shown as chosen, every account name and
    // number with none chosen.  A list that cannot be read is logged and
    // left empty.
    void fill();
    // fill() again, the type, name and number shown kept chosen where they
    // are still listed: done by itself whenever accounts are added.
    void refill();
    // The chosen account number, none while no number is chosen.
    std::optional<qint64> account() const;
    // The list the number is chosen in: the box a missing account is about.
    QComboBox* numberBox() const { return m_numbers; }

private:
    void chooseType(int index);
    void chooseName(int index);

    QComboBox* m_types;
    QComboBox* m_names;
    QComboBox* m_numbers;
};

} // namespace qm
