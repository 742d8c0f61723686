/*
 * Drives the login, new-user and change-password windows with simulated keys and clicks against a
 * fresh account table, then checks where the focus lands, which messages were recorded, which
 * signals fired and what password was stored. LoginWindowTest builds a fresh LoginWindow for each
 * test, after adding the account "ravi" with the password "Secret1" and setting a school name.
 * UserWindowsTest opens its windows by name through a WindowRegistry on the MDI area of a shown
 * main window, as the program does. Messages are read back from the recorder that messages()
 * returns, which the fixture clears first. Stored passwords are protected, so they are compared
 * with PasswordMatches rather than as text.
 */
#include "AccountsFixture.h"
#include "app/ChangePasswordWindow.h"
#include "app/LoginWindow.h"
#include "app/NewUserWindow.h"
#include "app/WindowCatalog.h"
#include "ui/WindowRegistry.h"

#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace qm {
namespace {

using test::messages;
using test::showActive;

// An empty box gives false even when it has the focus, because with nothing selected
// QLineEdit::selectionStart is -1, not 0.
bool wholeTextSelected(const QLineEdit* box) {
    return box->hasFocus() && box->selectionStart() == 0 && box->selectedText() == box->text();
}

class LoginWindowTest : public test::AccountsFixture {
protected:
    void SetUp() override {
        // The password is stored through ProtectPassword, as the program would store it, so the
        // login must check it the same way.
        addAccount(QStringLiteral("ravi"), ProtectPassword(QStringLiteral("Secret1")));
        // The window title checked in OpensCentredAndEmpty is built from this name.
        Shared().SchoolName = QStringLiteral("Hill School");
        window = std::make_unique<LoginWindow>();
        // The window must be shown and active, or focus changes and simulated keys would not reach
        // its boxes.
        showActive(window.get());
        user = window->userBox();
        password = window->passwordBox();
    }

    // Selecting everything first makes the typed text replace what the box holds. For example,
    // retyping "RAVI" after the refused "nobody" gives "RAVI", not "nobodyRAVI".
    void typeAndEnter(QLineEdit* box, const QString& text) {
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Return);
    }

    // user and password point into this window's own boxes, so they stay valid only while the
    // window lives.
    std::unique_ptr<LoginWindow> window;
    QLineEdit* user = nullptr;
    QLineEdit* password = nullptr;
};

TEST_F(LoginWindowTest, OpensCentredAndEmpty) {
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Login to Hill School"));
    EXPECT_TRUE(user->text().isEmpty());
    EXPECT_TRUE(password->text().isEmpty());
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    // A minimum size equal to the maximum size means the window cannot be resized.
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    EXPECT_FALSE(window->windowFlags() &
                 (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    const QRect screen = window->screen()->availableGeometry();
    // Allows two pixels of rounding between the frame's centre and the screen's centre, measured
    // as a Manhattan distance.
    EXPECT_LE((window->frameGeometry().center() - screen.center()).manhattanLength(), 2);
}

TEST_F(LoginWindowTest, EnterInTheNameBoxMovesOnOnlyWithText) {
    user->setFocus();
    // Enter in an empty name box keeps the cursor there and records no message at all.
    QTest::keyClick(user, Qt::Key_Return);
    EXPECT_TRUE(user->hasFocus());
    EXPECT_TRUE(messages().shown().isEmpty());

    typeAndEnter(user, QStringLiteral("ravi"));
    EXPECT_TRUE(password->hasFocus());
}

TEST_F(LoginWindowTest, RefusedLoginsSelectTheBoxToRetype) {
    QSignalSpy loggedIn(window.get(), &LoginWindow::loggedIn);
    typeAndEnter(user, QStringLiteral("nobody"));
    typeAndEnter(password, QStringLiteral("Secret1"));
    EXPECT_EQ(messages().texts(), QStringList{QStringLiteral("Username don't exist.")});
    EXPECT_TRUE(wholeTextSelected(user));

    messages().clear();
    // The name is accepted despite its case, because the message is about the password, while
    // "secret1" is refused against "Secret1". So the name match ignores case and the password
    // match does not.
    typeAndEnter(user, QStringLiteral("RAVI"));
    typeAndEnter(password, QStringLiteral("secret1"));
    ASSERT_EQ(messages().shown().size(), 1);
    EXPECT_EQ(messages().shown()[0].text, QStringLiteral("Invalid Password, try again!"));
    EXPECT_EQ(messages().shown()[0].title, QStringLiteral("Login"));
    EXPECT_TRUE(wholeTextSelected(password));
    EXPECT_EQ(password->text(), QStringLiteral("secret1"));
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(loggedIn.count(), 0);

    messages().clear();
    window->passwordBox()->clear();
    user->clear();
    // With both boxes empty, the Login button reports an unknown name, so an empty name is treated
    // like one that does not exist.
    QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("Login")), Qt::LeftButton);
    EXPECT_EQ(messages().texts(), QStringList{QStringLiteral("Username don't exist.")});
}

// As at a real desktop: the message takes the focus, and the login window
// gets it back only after the message has gone.  What is typed then replaces
// the refused password instead of joining it.
TEST_F(LoginWindowTest, APasswordRetypedAfterTheMessageReplacesTheWrongOne) {
    QSignalSpy loggedIn(window.get(), &LoginWindow::loggedIn);
    // With this set, a recorded message takes the focus the way a real message box would.
    messages().setTakesFocus(true);
    typeAndEnter(user, QStringLiteral("ravi"));
    QTest::keyClicks(password, QStringLiteral("wrongpass"));
    QTest::keyClick(password, Qt::Key_Return);
    ASSERT_EQ(messages().texts(), QStringList{QStringLiteral("Invalid Password, try again!")});
    // The window gets the focus back only now, after the login has put the
    // cursor into the password box.
    EXPECT_NE(QApplication::activeWindow(), window.get());
    // Waits for the focus to come back to the login window once the message has gone. The
    // selection can only be checked after that.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    test::settle();
    EXPECT_TRUE(wholeTextSelected(password));
    // Typing into whatever has the focus, rather than into password directly, proves that the
    // cursor really is in the password box.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Secret1"));
    EXPECT_EQ(password->text(), QStringLiteral("Secret1"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(loggedIn.count(), 1);
    // Still one message: the right password retyped produced no further message.
    EXPECT_EQ(messages().shown().size(), 1);
}

TEST_F(LoginWindowTest, RightPasswordRecordsTheNameAsTyped) {
    QSignalSpy loggedIn(window.get(), &LoginWindow::loggedIn);
    QSignalSpy cancelled(window.get(), &LoginWindow::cancelled);
    typeAndEnter(user, QStringLiteral("RAVI"));
    typeAndEnter(password, QStringLiteral("Secret1"));
    EXPECT_TRUE(messages().shown().isEmpty());
    // LoginUser keeps the name exactly as typed, "RAVI", and not the stored "ravi".
    EXPECT_EQ(Shared().LoginUser, QStringLiteral("RAVI"));
    EXPECT_EQ(loggedIn.count(), 1);
    EXPECT_EQ(cancelled.count(), 0);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(LoginWindowTest, CancelAndTheCloseBoxEndTheProgram) {
    // Each pass uses its own LoginWindow on the stack, so the Cancel button and the close box are
    // each checked on a fresh window.
    for (const bool closeBox : {false, true}) {
        SCOPED_TRACE(closeBox ? "close box" : "Cancel");
        LoginWindow login;
        showActive(&login);
        QSignalSpy cancelled(&login, &LoginWindow::cancelled);
        if (closeBox)
            login.close();
        else
            QTest::mouseClick(login.findChild<QPushButton*>(QStringLiteral("Cancel")),
                              Qt::LeftButton);
        EXPECT_EQ(cancelled.count(), 1);
        EXPECT_FALSE(login.isVisible());
        // The window is already hidden, so calling cancel again must not emit cancelled a second
        // time.
        login.cancel(); // already gone: no second signal
        EXPECT_EQ(cancelled.count(), 1);
    }
}

// The user windows, opened by name as the main window opens them.
class UserWindowsTest : public test::AccountsFixture {
protected:
    void SetUp() override {
        main = std::make_unique<QMainWindow>();
        // Created with new because setCentralWidget on the next line hands ownership of the area
        // to main.
        area = new QMdiArea;
        main->setCentralWidget(area);
        main->resize(900, 700);
        showActive(main.get());
        registry = std::make_unique<WindowRegistry>(area);
        // Fills the registry with the program's windows, so that open can find "NewUser" and
        // "ModPass" by name.
        RegisterWindows(*registry);
    }

    // Searches the current form, so a test must set form from registry->open before using these
    // helpers. It gives null when no box has that name.
    QLineEdit* box(const QString& name) const { return form->findChild<QLineEdit*>(name); }
    void click(const QString& caption) {
        QTest::mouseClick(form->findChild<QPushButton*>(caption), Qt::LeftButton);
    }
    // Sets the text directly, without key events, so none of the box's Enter or key handling runs.
    void type(const QString& name, const QString& text) { box(name)->setText(text); }
    bool isOpen(const QString& name) const {
        // Lets pending events run before asking the registry, so that a window closed by the last
        // click has had its chance to go.
        QCoreApplication::processEvents();
        return registry->find(name) != nullptr;
    }

    std::unique_ptr<QMainWindow> main;
    QMdiArea* area = nullptr;
    std::unique_ptr<WindowRegistry> registry;
    QWidget* form = nullptr;
};

TEST_F(UserWindowsTest, NewUserEnterChain) {
    form = registry->open(QStringLiteral("NewUser"));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(registry->subWindow(QStringLiteral("NewUser"))->windowTitle(),
              QStringLiteral("Add New User Account"));
    // Each step fills one box, presses Enter in it and names the box that should then have the
    // focus. An empty box keeps the cursor, while "asha" moves it to txtPass and "pw" moves it to
    // txtRetype.
    struct Step {
        const char* box;
        const char* text;
        const char* focusAfterEnter;
    };
    const Step steps[] = {
        {"txtUser", "", "txtUser"},     {"txtUser", "asha", "txtPass"}, {"txtPass", "", "txtPass"},
        {"txtPass", "pw", "txtRetype"}, {"txtRetype", "", "txtRetype"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.box) + "=" + s.text);
        QLineEdit* entry = box(QString::fromLatin1(s.box));
        entry->setText(QString::fromLatin1(s.text));
        entry->setFocus();
        QTest::keyClick(entry, Qt::Key_Return);
        EXPECT_TRUE(box(QString::fromLatin1(s.focusAfterEnter))->hasFocus());
    }
    EXPECT_TRUE(messages().shown().isEmpty());

    // With the retyped password matching, Enter in the last box creates the account, records the
    // message and closes the window.
    type(QStringLiteral("txtRetype"), QStringLiteral("pw"));
    QTest::keyClick(box(QStringLiteral("txtRetype")), Qt::Key_Return);
    EXPECT_EQ(messages().texts(), QStringList{QStringLiteral("New User 'asha' Created.")});
    EXPECT_FALSE(isOpen(QStringLiteral("NewUser")));
    EXPECT_TRUE(PasswordMatches(QStringLiteral("pw"), storedPass(QStringLiteral("asha"))));
}

TEST_F(UserWindowsTest, NewUserRefusalsLeaveTheBoxesToRetype) {
    addAccount(QStringLiteral("ravi"), ProtectPassword(QStringLiteral("pw")));
    form = registry->open(QStringLiteral("NewUser"));

    // "Ravi" clashes with the existing "ravi", so names are compared without regard to case. Only
    // the name box is cleared, and the passwords stay.
    type(QStringLiteral("txtUser"), QStringLiteral("Ravi"));
    type(QStringLiteral("txtPass"), QStringLiteral("a"));
    type(QStringLiteral("txtRetype"), QStringLiteral("a"));
    click(QStringLiteral("Create User"));
    EXPECT_TRUE(box(QStringLiteral("txtUser"))->text().isEmpty());
    EXPECT_TRUE(box(QStringLiteral("txtUser"))->hasFocus());
    EXPECT_EQ(box(QStringLiteral("txtPass"))->text(), QStringLiteral("a"));

    type(QStringLiteral("txtUser"), QStringLiteral("asha"));
    // "a" against "A" does not match, so both password boxes are cleared and the cursor goes to
    // txtPass, while the name is kept.
    type(QStringLiteral("txtRetype"), QStringLiteral("A"));
    click(QStringLiteral("Create User"));
    EXPECT_TRUE(box(QStringLiteral("txtPass"))->text().isEmpty());
    EXPECT_TRUE(box(QStringLiteral("txtRetype"))->text().isEmpty());
    EXPECT_TRUE(box(QStringLiteral("txtPass"))->hasFocus());
    EXPECT_EQ(box(QStringLiteral("txtUser"))->text(), QStringLiteral("asha"));

    // No message is recorded for this click: the list checked below holds only three.
    click(QStringLiteral("Create User")); // empty password: nothing at all

    // No name: the cursor goes to the name box, not to the button pressed.
    type(QStringLiteral("txtUser"), QString());
    type(QStringLiteral("txtPass"), QStringLiteral("b"));
    form->findChild<QPushButton*>(QStringLiteral("Create User"))->setFocus();
    // Space on the focused button presses it through the keyboard, so the test shows that the
    // cursor leaves the button for the name box.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_TRUE(box(QStringLiteral("txtUser"))->hasFocus());
    EXPECT_EQ(box(QStringLiteral("txtPass"))->text(), QStringLiteral("b"));
    EXPECT_EQ(
        messages().texts(),
        (QStringList{QStringLiteral(
                         "Username Already in use. Please select another Username and try again."),
                     QStringLiteral("Passwords provided do not match! Please try again"),
                     QStringLiteral("Please enter a Username.")}));
    EXPECT_TRUE(isOpen(QStringLiteral("NewUser")));
    // Only the account added at the start exists, since every attempt here was refused.
    EXPECT_EQ(accountCount(), 1);
}

TEST_F(UserWindowsTest, ChangePasswordForTheLoggedInUser) {
    addAccount(QStringLiteral("ravi"), ProtectPassword(QStringLiteral("old")));
    // Set with a different case from the stored "ravi". The title and the disabled name box show
    // it as set.
    Shared().LoginUser = QStringLiteral("Ravi");
    form = registry->open(QStringLiteral("ModPass"));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(registry->subWindow(QStringLiteral("ModPass"))->windowTitle(),
              QStringLiteral("Modify Password for:  Ravi"));
    EXPECT_EQ(box(QStringLiteral("txtUser"))->text(), QStringLiteral("Ravi"));
    EXPECT_FALSE(box(QStringLiteral("txtUser"))->isEnabled());

    // With a wrong old password, only the old-password box is cleared and focused, while the new
    // passwords are kept.
    type(QStringLiteral("txtOldPass"), QStringLiteral("wrong"));
    type(QStringLiteral("txtNewPass"), QStringLiteral("new"));
    type(QStringLiteral("txtRetype"), QStringLiteral("new"));
    click(QStringLiteral("Apply Changes"));
    EXPECT_TRUE(box(QStringLiteral("txtOldPass"))->text().isEmpty());
    EXPECT_TRUE(box(QStringLiteral("txtOldPass"))->hasFocus());
    EXPECT_EQ(box(QStringLiteral("txtNewPass"))->text(), QStringLiteral("new"));

    type(QStringLiteral("txtOldPass"), QStringLiteral("old"));
    // The old password is now right, but "NEW" does not match "new". So the new boxes are cleared
    // and the stored password stays "old".
    type(QStringLiteral("txtRetype"), QStringLiteral("NEW"));
    click(QStringLiteral("Apply Changes"));
    EXPECT_TRUE(box(QStringLiteral("txtNewPass"))->text().isEmpty());
    EXPECT_TRUE(box(QStringLiteral("txtRetype"))->text().isEmpty());
    EXPECT_TRUE(box(QStringLiteral("txtNewPass"))->hasFocus());
    EXPECT_TRUE(PasswordMatches(QStringLiteral("old"), storedPass(QStringLiteral("ravi"))));

    type(QStringLiteral("txtNewPass"), QStringLiteral("new"));
    type(QStringLiteral("txtRetype"), QStringLiteral("new"));
    click(QStringLiteral("Apply Changes"));
    EXPECT_EQ(messages().texts(),
              (QStringList{QStringLiteral("Incorrect Old Password! Please Try Again."),
                           QStringLiteral("New Password entered do not Match! Please try again."),
                           QStringLiteral("Password Changed.")}));
    EXPECT_FALSE(isOpen(QStringLiteral("ModPass")));
    EXPECT_TRUE(PasswordMatches(QStringLiteral("new"), storedPass(QStringLiteral("ravi"))));
    // Changing the password leaves the logged-in name as it was set.
    EXPECT_EQ(Shared().LoginUser, QStringLiteral("Ravi"));
}

} // namespace
} // namespace qm
