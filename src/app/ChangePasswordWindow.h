#pragma once

#include <QWidget>

class QLineEdit;

namespace qm {

// ModPass: changes the password of the user who logged in (LoginUser).
class ChangePasswordWindow : public QWidget {
    Q_OBJECT
public:
    explicit ChangePasswordWindow(QWidget* parent = nullptr);

    // The "Apply Changes" button.
    void applyChanges();

private:
    QLineEdit* m_user = nullptr;
    QLineEdit* m_old = nullptr;
    QLineEdit* m_new = nullptr;
    QLineEdit* m_retype = nullptr;
};

} // namespace qm
