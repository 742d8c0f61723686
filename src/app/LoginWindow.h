#pragma once

#include <QWidget>

class QLineEdit;

namespace qm {

// frmLogin: the user name and password asked for before the main window
// opens.  A top-level window, centred on the screen when it first shows.
// Each showing is a fresh window; the shell connects its two outcomes.
class LoginWindow : public QWidget {
    Q_OBJECT
public:
    explicit LoginWindow(QWidget* parent = nullptr);

    QLineEdit* userBox() const { return m_user; }
    QLineEdit* passwordBox() const { return m_password; }

    // The "Login" button and Enter in the password box.
    void login();
    // The "Cancel" button.
    void cancel();

Q_SIGNALS:
    // The name is recorded in LoginUser and the window has closed: show the main window.
    void loggedIn();
    // Cancel, or the close box: end the program, a hidden main window included.
    void cancelled();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QLineEdit* m_user = nullptr;
    QLineEdit* m_password = nullptr;
    bool m_loggedIn = false;
    bool m_finished = false;
    bool m_centred = false;
};

} // namespace qm
