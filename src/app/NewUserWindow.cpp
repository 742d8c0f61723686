/*
 * Builds the add-user form: three boxes in a light-blue frame and a Create User button. The typed
 * name and both passwords go to UserAccounts, which judges them. Enter in the name box moves to
 * the password box, Enter there moves to the retype box, and Enter in the retype box runs
 * createUser as the button does. The result decides which boxes are cleared and where focus goes;
 * only a created account closes the window.
 */
#include "app/NewUserWindow.h"

#include "app/UserAccounts.h"
#include "db/Database.h"
#include "ui/ChildWindow.h"
#include "ui/Colors.h"
#include "ui/FormParts.h"
#include "ui/Keys.h"
#include "ui/SelectAllOnFocus.h"
#include "ui/StyledButton.h"

namespace qm {

NewUserWindow::NewUserWindow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("NewUser"));
    setWindowTitle(QStringLiteral("Add New User Account"));
    setFont(designFont(QStringLiteral("Verdana"), 8.25));
    resize(twipsToPixels(QSize(5415, 2925)));
    parts::fillBackground(this, colors::kWhite);

    const QFont bold = designFont(QStringLiteral("Verdana"), 8.25, true);
    QFrame* frame = parts::colouredFrame(this, colors::kFrameLightBlue, QStringLiteral("Frame1"));
    parts::placeAt(frame, 120, 120, 5175, 2655);

    // boxRows fills m_user, m_password and m_retype through the pointers given; the Enter bindings
    // and createUser use them, so this call must come first.
    parts::boxRows(frame, bold,
                   {{"Username:", "txtUser", false, &m_user},
                    {"Password:", "txtPass", true, &m_password},
                    {"Retype Password:", "txtRetype", true, &m_retype}},
                   360, 1800, 2160, 2775);

    auto* create = new StyledButton(QStringLiteral("Create User"), frame);
    parts::placeAt(create, 3360, 1920, 1575, 435);
    connect(create, &QPushButton::clicked, this, &NewUserWindow::createUser);

    EnterMovesFocus(m_user, m_password, true);
    EnterMovesFocus(m_password, m_retype, true);
    EnterRuns(
        m_retype, [this] { createUser(); }, true);
}

void NewUserWindow::createUser() {
    const auto result = UserAccounts(DbConnection())
                            .createUser(m_user->text(), m_password->text(), m_retype->text());
    switch (result) {
    case UserAccounts::NewUserResult::NameEmpty:
        FocusWholeText(m_user);
        break;
    case UserAccounts::NewUserResult::NameTaken:
        m_user->clear();
        FocusWholeText(m_user);
        break;
    case UserAccounts::NewUserResult::PasswordsDiffer:
        m_password->clear();
        m_retype->clear();
        FocusWholeText(m_password);
        break;
    case UserAccounts::NewUserResult::Created:
        closeWindow(this);
        break;
    // Any other result leaves the boxes and focus as they are.
    default:
        break;
    }
}

} // namespace qm
