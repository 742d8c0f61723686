#pragma once

#include "cashbook/PostingParts.h"

#include <QWidget>

class QComboBox;
class QGroupBox;

namespace qm {

class AccountChooser;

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
    posting::Details m_details;
    AccountChooser* m_chooser = nullptr;
    bool m_centred = false;
};

} // namespace qm
