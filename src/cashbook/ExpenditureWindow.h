#pragma once

#include <QWidget>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;

namespace qm {

class AccountChooser;
class DayPicker;

// Exp: money the school spends, paid in cash, from a bank account or on credit.
class ExpenditureWindow : public QWidget {
    Q_OBJECT
public:
    explicit ExpenditureWindow(QWidget* parent = nullptr);

    // The account boxes and the bank accounts refilled.
    void fill();
    void AddExpense();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void openInstead(const QString& window);

    QGroupBox* m_frame = nullptr;
    DayPicker* m_date = nullptr;
    QPlainTextEdit* m_description = nullptr;
    QLineEdit* m_amount = nullptr;
    AccountChooser* m_chooser = nullptr;
    QRadioButton* m_cash = nullptr;
    QRadioButton* m_fromBank = nullptr;
    QComboBox* m_bank = nullptr;
    QLineEdit* m_cheque = nullptr;
};

} // namespace qm
