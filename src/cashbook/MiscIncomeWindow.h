#pragma once

#include <QWidget>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;

namespace qm {

class AccountChooser;
class DayPicker;

// frmMiscIncome: income other than fees, into the cash book and the ledger.
class MiscIncomeWindow : public QWidget {
    Q_OBJECT
public:
    explicit MiscIncomeWindow(QWidget* parent = nullptr);

    // The account boxes refilled and the date back to today.
    void fill();
    void AddIncome();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QGroupBox* m_frame = nullptr;
    DayPicker* m_date = nullptr;
    QPlainTextEdit* m_description = nullptr;
    QLineEdit* m_amount = nullptr;
    AccountChooser* m_chooser = nullptr;
    bool m_centred = false;
};

} // namespace qm
