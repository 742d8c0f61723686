#pragma once

#include "cashbook/PostingParts.h"

#include <QWidget>

class QComboBox;
class QGroupBox;
class QLineEdit;

namespace qm {

// Bank_Send: cash the office takes to one of the school's bank accounts.
class CashToBankWindow : public QWidget {
    Q_OBJECT
public:
    explicit CashToBankWindow(QWidget* parent = nullptr);

    // The bank accounts' names and numbers, two lists kept in step: choosing
    // one shows the other of the same account.  The account chosen stays
    // chosen; done by itself whenever accounts are added.
    void fill();
    void SendCash();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QGroupBox* m_frame = nullptr;
    posting::Details m_details;
    QComboBox* m_names = nullptr;
    QComboBox* m_numbers = nullptr;
    QLineEdit* m_voucher = nullptr;
};

} // namespace qm
