#pragma once

#include <QWidget>

class QLineEdit;

namespace qm {

// NewUser: adds a user account.  All boxes start empty.
class NewUserWindow : public QWidget {
    Q_OBJECT
public:
    explicit NewUserWindow(QWidget* parent = nullptr);

    // The "Create User" button and Enter in a non-empty retype box.
    void createUser();

private:
    QLineEdit* m_user = nullptr;
    QLineEdit* m_password = nullptr;
    QLineEdit* m_retype = nullptr;
};

} // namespace qm
