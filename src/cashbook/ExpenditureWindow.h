#pragma once

#include "cashbook/PostingParts.h"

#include <QWidget>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QRadioButton;

namespace qm {

class AccountChooser;

// Exp: money the school spends, paid in cash, from a bank account or on credit.
class ExpenditureWindow : public QWidget {
    Q_OBJECT
public:
    explicit ExpenditureWindow(QWidget* parent = nullptr);

    // The account boxes and the bank accounts refilled.
    void fill();
    // The bank accounts listed afresh, the one chosen kept chosen; done by
    // itself whenever accounts are added.
    void fillBanks();
    void AddExpense();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void openInstead(const QString& window);

    QGroupBox* m_frame = nullptr;
    posting::Details m_details;
    AccountChooser* m_chooser = nullptr;
    QRadioButton* m_cash = nullptr;
    QRadioButton* m_fromBank = nullptr;
    QComboBox* m_bank = nullptr;
    QLineEdit* m_cheque = nullptr;
};

} // namespace qm
