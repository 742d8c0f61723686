#pragma once

#include "cashbook/ChartOfAccounts.h"

#include <QDate>
#include <QWidget>
#include <optional>
#include <utility>

class QComboBox;
class QRadioButton;

namespace qm {

class DayPicker;

// The "Critaria" of the report windows: all records, or a date range.
struct ReportCriteria {
    QRadioButton* all = nullptr;
    DayPicker* from = nullptr;
    DayPicker* to = nullptr;
    // The range when "Date Range" is chosen.
    std::optional<std::pair<QDate, QDate>> range() const;
};

// sel_dat_range, and frmDet_Trns_rep when `detail`: the cash book of a date range.
class DateRangeReportWindow : public QWidget {
    Q_OBJECT
public:
    explicit DateRangeReportWindow(bool detail, QWidget* parent = nullptr);

    void GenerateReport();

private:
    bool m_detail;
    DayPicker* m_from = nullptr;
    DayPicker* m_to = nullptr;
};

// sel_acct: the cash book of the accounts of one type.
class AccountTypeReportWindow : public QWidget {
    Q_OBJECT
public:
    explicit AccountTypeReportWindow(QWidget* parent = nullptr);

    // Prints the type the box names, or says why there is none.
    void GenerateReport();

private:
    QComboBox* m_types = nullptr;
    ReportCriteria m_criteria;
};

// The editable account boxes of the report windows: type, name and number.
// Choosing a type lists its accounts' names and numbers, in step; choosing
// a name lists the numbers of the accounts so named.  The account printed is
// the one the name and number boxes show (ReportAccountOf).
class ReportAccountChooser : public QObject {
    Q_OBJECT
public:
    ReportAccountChooser(QWidget* frame, QObject* parent);

    QString accountText() const;
    QString nameText() const;
    // The account the boxes show, or none after saying why.
    std::optional<AccountEntry> chosenAccount() const;
    // Every list afresh, the texts shown kept; done by itself whenever
    // accounts are added.
    void refill();

private:
    void chooseType(int index);
    void chooseName(int index);

    QComboBox* m_types = nullptr;
    QComboBox* m_names = nullptr;
    QComboBox* m_numbers = nullptr;
};

// sel_acc: the cash book of one account.
class AccountReportWindow : public QWidget {
    Q_OBJECT
public:
    explicit AccountReportWindow(QWidget* parent = nullptr);

    void GenerateReport();

private:
    ReportAccountChooser* m_chooser = nullptr;
    ReportCriteria m_criteria;
};

// sel_acc_Ledger: the ledger of one account on its own report control.
class LedgerReportWindow : public QWidget {
    Q_OBJECT
public:
    explicit LedgerReportWindow(QWidget* parent = nullptr);

    void GenerateReport();

private:
    ReportAccountChooser* m_chooser = nullptr;
    ReportCriteria m_criteria;
};

} // namespace qm
