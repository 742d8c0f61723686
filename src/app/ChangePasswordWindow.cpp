/*
 * Lets the logged-in user change their own password. The constructor builds four labelled boxes in
 * a light-blue frame, then fills the user box from the shared LoginUser and locks it. applyChanges
 * passes the four texts to UserAccounts.changePassword and reacts to the result it returns.
 */
#include "app/ChangePasswordWindow.h"

#include "app/UserAccounts.h"
#include "core/SharedValues.h"
#include "db/Database.h"
#include "ui/ChildWindow.h"
#include "ui/Colors.h"
#include "ui/FormParts.h"
#include "ui/SelectAllOnFocus.h"
#include "ui/StyledButton.h"

namespace qm {

ChangePasswordWindow::ChangePasswordWindow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ModPass"));
    setFont(designFont(QStringLiteral("Verdana"), 8.25));
    resize(twipsToPixels(QSize(5190, 3045)));
    parts::fillBackground(this, colors::kWhite);

    const QFont bold = designFont(QStringLiteral("Verdana"), 8.25, true);
    QFrame* frame = parts::colouredFrame(this, colors::kFrameLightBlue, QStringLiteral("Frame1"));
    parts::placeAt(frame, 120, 120, 4950, 2775);

    parts::boxRows(frame, bold,
                   {{"Username:", "txtUser", false, &m_user},
                    {"Old Password:", "txtOldPass", true, &m_old},
                    {"New Password:", "txtNewPass", true, &m_new},
                    {"Retype New Password:", "txtRetype", true, &m_retype}},
                   240, 2400, 2640, 2070);
    // The box is disabled so the change can only target the user who logged in, yet its text is
    // still what applyChanges sends as the user name.
    m_user->setEnabled(false);

    auto* apply = new StyledButton(QStringLiteral("Apply Changes"), frame);
    parts::placeAt(apply, 3000, 2160, 1710, 435);
    connect(apply, &QPushButton::clicked, this, &ChangePasswordWindow::applyChanges);

    setWindowTitle(QStringLiteral("Modify Password for:  %1").arg(Shared().LoginUser));
    m_user->setText(Shared().LoginUser);
}

void ChangePasswordWindow::applyChanges() {
    const auto result =
        UserAccounts(DbConnection())
            .changePassword(m_user->text(), m_old->text(), m_new->text(), m_retype->text());
    // Each failure clears only the boxes that were wrong and refocuses the first of them with its
    // text selected. Any result not listed leaves the window open with the entries as typed.
    switch (result) {
    case UserAccounts::ChangeResult::WrongOldPassword:
        m_old->clear();
        FocusWholeText(m_old);
        break;
    case UserAccounts::ChangeResult::PasswordsDiffer:
        m_new->clear();
        m_retype->clear();
        FocusWholeText(m_new);
        break;
    case UserAccounts::ChangeResult::Changed:
        closeWindow(this);
        break;
    default:
        break;
    }
}

} // namespace qm
