#pragma once

#include <QWidget>

class QLineEdit;
class QListWidget;

namespace qm {

// NewAcTyp: adds an account type and closes.
class AccountTypeWindow : public QWidget {
    Q_OBJECT
public:
    explicit AccountTypeWindow(QWidget* parent = nullptr);

    void AddType();

private:
    QLineEdit* m_name = nullptr;
    QListWidget* m_existing = nullptr;
};

} // namespace qm
