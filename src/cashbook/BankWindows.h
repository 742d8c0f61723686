#pragma once

#include <QWidget>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;

namespace qm {

struct BankDetails;

// The boxes of a bank account, shared by the new and the modify window.
struct BankBoxes {
    QLineEdit* id = nullptr;             // Text1
    QLineEdit* account = nullptr;        // Text5
    QComboBox* type = nullptr;           // Combo1
    QLineEdit* bankName = nullptr;       // Text2
    QLineEdit* branchCode = nullptr;     // Text3
    QLineEdit* address = nullptr;        // Text7
    QPlainTextEdit* operators = nullptr; // Text4
    QWidget* phone = nullptr;            // Text6: one line when new, several when modified
    QLineEdit* balance = nullptr;        // Text8

    QString phoneText() const;
    BankDetails details() const;
};

// NewBank: creates a bank account and its account of type 7.
class NewBankWindow : public QWidget {
    Q_OBJECT
public:
    explicit NewBankWindow(QWidget* parent = nullptr);

    void SaveBank();

private:
    BankBoxes m_boxes;
};

// ModBank: edits the details of a bank account, never its number or balance.
class ModifyBankWindow : public QWidget {
    Q_OBJECT
public:
    explicit ModifyBankWindow(QWidget* parent = nullptr);

    void SaveBank();

private:
    // The ids and account numbers, what is chosen kept chosen; done by itself
    // whenever accounts are added.
    void fillLists();
    void clear();
    void load(const QString& key, bool byId);

    BankBoxes m_boxes;
    QComboBox* m_ids = nullptr;
    QComboBox* m_accounts = nullptr;
};

} // namespace qm
