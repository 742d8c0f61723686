/*
 * Builds the login dialog: two stock icons, a prompt, the user name and password boxes in nested
 * coloured frames, and Login and Cancel buttons. login runs LoginCheck against the database. On
 * success it sets m_loggedIn before closing, so closeEvent, which acts once, emits cancelled only
 * when no login succeeded. Enter in the user box moves on to the password box, and Enter there
 * logs in.
 */
#include "app/LoginWindow.h"

#include "app/UserAccounts.h"
#include "core/SharedValues.h"
#include "db/Database.h"
#include "ui/CenterFrame.h"
#include "ui/Colors.h"
#include "ui/FormKeyboard.h"
#include "ui/FormParts.h"
#include "ui/Keys.h"
#include "ui/SelectAllOnFocus.h"
#include "ui/StyledButton.h"

#include <QApplication>
#include <QCloseEvent>
#include <QScreen>
#include <QStyle>

namespace qm {

namespace {

// The buttons' emboss reuses the green of the text and of the inner frame.
constexpr QColor kEmbossDarkGreen = colors::kTextGreen;
constexpr QColor kEmbossLightGreen = colors::kFrameLightGreen;

QLabel* picture(QWidget* parent, QStyle::StandardPixmap which, const QString& name) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    // The pictures are the current style's standard icons at 48 x 48 pixels, centred in their
    // boxes.
    label->setPixmap(parent->style()->standardIcon(which).pixmap(48, 48));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

LoginWindow::LoginWindow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmLogin"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // Fixed at 6045 x 2805 twips, so the dialog cannot be resized.
    setFixedSize(twipsToPixels(QSize(6045, 2805)));
    parts::fillBackground(this, colors::kWhite);
    setWindowTitle(QStringLiteral("Login to %1").arg(Shared().SchoolName));

    parts::placeAt(picture(this, QStyle::SP_ComputerIcon, QStringLiteral("picture1")), 240, 360,
                   1335, 1095);
    parts::placeAt(picture(this, QStyle::SP_DialogYesButton, QStringLiteral("picture2")), 240, 1560,
                   1335, 1095);

    const QFont labelFont = designFont(QStringLiteral("Verdana"), 8.25, true);
    const QFont boxFont = designFont(QStringLiteral("MS Sans Serif"), 9.75, true);

    QFrame* outer = parts::colouredFrame(this, colors::kFrameLightBlue, QStringLiteral("fraOuter"));
    parts::placeAt(outer, 1800, 240, 4095, 2415);
    QLabel* prompt = parts::label(
        outer, QStringLiteral("Please Enter your Username and its Password to access the system."),
        labelFont);
    prompt->setAlignment(Qt::AlignCenter);
    prompt->setWordWrap(true);
    parts::placeAt(prompt, 120, 120, 3855, 615);

    QFrame* inner =
        parts::colouredFrame(outer, colors::kFrameLightGreen, QStringLiteral("fraInner"));
    parts::placeAt(inner, 120, 840, 3735, 975);
    QLabel* userLabel = parts::label(inner, QStringLiteral("&User Name:"), labelFont);
    parts::placeAt(userLabel, 120, 180, 1335, 255);
    m_user = parts::textBox(inner, QStringLiteral("txtUser"), boxFont, colors::kTextNavy);
    parts::placeAt(m_user, 1440, 120, 2175, 330);
    // The buddies let the & mnemonics in the labels (Alt+U, Alt+P) move focus to the boxes.
    userLabel->setBuddy(m_user);
    QLabel* passwordLabel = parts::label(inner, QStringLiteral("&Password:"), labelFont);
    parts::placeAt(passwordLabel, 120, 570, 1335, 255);
    m_password = parts::passwordBox(inner, QStringLiteral("txtPass"), boxFont, colors::kTextNavy);
    parts::placeAt(m_password, 1440, 510, 2175, 330);
    passwordLabel->setBuddy(m_password);

    auto* loginButton = new StyledButton(QStringLiteral("Login"), outer);
    parts::placeAt(loginButton, 1800, 1920, 975, 375);
    auto* cancelButton = new StyledButton(QStringLiteral("Cancel"), outer);
    parts::placeAt(cancelButton, 2880, 1920, 975, 375);
    for (StyledButton* button : {loginButton, cancelButton})
        button->setEmbossColors(kEmbossDarkGreen, kEmbossLightGreen);
    connect(loginButton, &QPushButton::clicked, this, &LoginWindow::login);
    connect(cancelButton, &QPushButton::clicked, this, &LoginWindow::cancel);

    EnterMovesFocus(m_user, m_password, true);
    EnterRuns(
        m_password, [this] { login(); }, false);
    FollowKeyboardConventions(this);
}

void LoginWindow::login() {
    // A wrong name or password leaves the window open, with the whole text of that box selected
    // for retyping.
    switch (LoginCheck(DbConnection()).run(m_user->text(), m_password->text())) {
    case LoginCheck::Result::UnknownUser:
        FocusWholeText(m_user);
        break;
    case LoginCheck::Result::WrongPassword:
        FocusWholeText(m_password);
        break;
    case LoginCheck::Result::LoggedIn:
        // This is set before close() so that closeEvent does not emit cancelled. loggedIn is
        // emitted only after the window has closed.
        m_loggedIn = true;
        close();
        Q_EMIT loggedIn();
        break;
    }
}

void LoginWindow::cancel() {
    close();
}

void LoginWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The window is centred only on its first showing; later showings keep wherever it was moved.
    if (!m_centred) {
        m_centred = true;
        CentreOnScreen(this);
    }
}

void LoginWindow::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    // The close box ends the program as Cancel does: nothing else could bring
    // back a main window that Log out has hidden.
    if (m_finished)
        return;
    // This stops a second close event from emitting cancelled again.
    m_finished = true;
    if (!m_loggedIn)
        Q_EMIT cancelled();
}

} // namespace qm
