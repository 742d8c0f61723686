// Every window that saves: when the database refuses the save, the window says
// what failed and why, and stays open with what was typed.
#include "ScriptedServices.h"
#include "TempProgramFolder.h"
#include "app/MainWindow.h"
#include "core/Log.h"
#include "core/Passwords.h"
#include "core/SharedValues.h"
#include "db/Database.h"
#include "db/TableCopy.h"
#include "ui/StyledButton.h"
#include "ui/WindowRegistry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace qm {
namespace {

// Finds a line edit on the form by its object name and returns null when no child has that name,
// which the callers below turn into a failed assertion or a crash.
QLineEdit* box(QWidget* form, const char* name) {
    return form->findChild<QLineEdit*>(QString::fromLatin1(name));
}

// Sets the named box's text without key events; when the box is missing the assertion fails the
// test and returns from this helper only, so the case carries on.
void type(QWidget* form, const char* name, const QString& text) {
    QLineEdit* target = box(form, name);
    ASSERT_NE(target, nullptr) << name;
    target->setText(text);
}

// Each test starts from fresh shared values and a database holding school Hill School, sessions
// 2008 and 2009 (2009 current), and a login for ann, with the main window shown.
class FailedSaveTest : public ::testing::Test {
protected:
    FailedSaveTest() {
        // The iteration count is saved here and restored in the destructor; setting it to 1 keeps
        // ProtectPassword and the password window's checks fast.
        m_iterations = PasswordIterations();
        SetPasswordIterationsForTests(1);
        test::messages().clear();
        // Shared values are reset before they are filled, so nothing set by an earlier test
        // carries into this one.
        Shared() = SharedValues{};
        Shared().SchoolName = QStringLiteral("Hill School");
        Shared().CurrentSession = QStringLiteral("2009");
        Shared().LoginUser = QStringLiteral("ann");
        Connection& db = DbConnection();
        db.exec(QStringLiteral("UPDATE basic SET SchoolName = 'Hill School', CurrentSession = "
                               "'2009'"));
        db.exec(QStringLiteral("INSERT INTO tblsession (sessionName) VALUES ('2008'), ('2009')"));
        SelectInto(db, QStringLiteral("2008"), QStringLiteral("SesData"));
        SelectInto(db, QStringLiteral("2009"), QStringLiteral("SesData"));
        // The stored password for ann protects the text "old", which the ModPass case types as the
        // old password.
        db.exec(QStringLiteral("INSERT INTO login (\"user\", pass) VALUES ('ann', ?)"),
                {ProtectPassword(QStringLiteral("old"))});
        // The window is shown so that forms opened in it can pass the isVisible check after a
        // failed save.
        main.show();
    }
    ~FailedSaveTest() override {
        // Lifts the write block again in case an assertion ended a case between setting and
        // clearing it, so the next test's setup can write.
        DbConnection().exec(QStringLiteral("PRAGMA query_only = 0"));
        SetPasswordIterationsForTests(m_iterations);
        Shared() = SharedValues{};
    }

    // Declared before main, so by the language's member order it is built before the window and
    // destroyed after it.
    test::TempProgramFolder folder;
    MainWindow main{RegisterWindows, [](MainCommands&) {}};

private:
    int m_iterations = 0;
};

TEST_F(FailedSaveTest, EverySaveThatFailsSaysWhyAndKeepsItsWindow) {
    struct Case {
        const char* window;
        const char* button;
        std::function<void(QWidget*)> fill;
        const char* what;
        const char* kept;  // the box that must keep its text
        const char* check; // what the database must still say
    };
    // Each case names the registered window, the button's object name, how to fill the form, the
    // message that must open the error, the box whose text must survive, and an SQL test that must
    // give 1 after the failure; ModPass has no database test and Change_session keeps no box.
    const Case cases[] = {
        {"sch", "Update",
         [](QWidget* form) { type(form, "txtSchoolName", QStringLiteral("Vale School")); },
         "The school information was not saved.", "txtSchoolName",
         "SELECT SchoolName = 'Hill School' FROM basic"},
        {"NewUser", "Create User",
         [](QWidget* form) {
             type(form, "txtUser", QStringLiteral("ravi"));
             type(form, "txtPass", QStringLiteral("pw"));
             type(form, "txtRetype", QStringLiteral("pw"));
         },
         "The user accounts could not be read or written.", "txtUser",
         "SELECT COUNT(*) = 1 FROM login"},
        {"ModPass", "Apply Changes",
         [](QWidget* form) {
             type(form, "txtOldPass", QStringLiteral("old"));
             type(form, "txtNewPass", QStringLiteral("new"));
             type(form, "txtRetype", QStringLiteral("new"));
         },
         "The user accounts could not be read or written.", "txtNewPass", nullptr},
        {"NewSes", "Create",
         [](QWidget* form) {
             QTest::keyClicks(box(form, "txtName"), QStringLiteral("2010"));
             form->findChild<QCheckBox*>(QStringLiteral("chkDefault"))->setChecked(true);
         },
         "The new session could not be created; nothing was saved.", "txtName",
         "SELECT COUNT(*) = 2 FROM tblsession"},
        {"Change_session", "Change",
         [](QWidget* form) {
             auto* sessions = form->findChild<QComboBox*>(QStringLiteral("cboSession"));
             // Picks 2008, which differs from the current 2009, so pressing Change has a write to
             // attempt.
             sessions->setCurrentIndex(sessions->findText(QStringLiteral("2008")));
         },
         "The default session could not be changed.", nullptr,
         "SELECT CurrentSession = '2009' FROM basic"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        // Cleared for each case, so the expected list of one message holds only this window's
        // error.
        test::messages().clear();
        const QString name = QString::fromLatin1(c.window);
        QWidget* form = main.registry().open(name);
        ASSERT_NE(form, nullptr);
        c.fill(form);
        // The text is read before the save, to be compared with what the box holds after the
        // failure.
        const QString typed = c.kept ? box(form, c.kept)->text() : QString();
        // The database refuses every write from here on.
        DbConnection().exec(QStringLiteral("PRAGMA query_only = 1"));
        // While query_only is on, every write the save attempts is refused with the database's
        // read-only error.
        form->findChild<StyledButton*>(QString::fromLatin1(c.button))->click();
        // Lifted right after the click, so closing this window and opening the next one can write
        // again.
        DbConnection().exec(QStringLiteral("PRAGMA query_only = 0"));

        // Exactly one message must appear: the window's own sentence, then the database's reason
        // and the fixed advice about the program's folder.
        EXPECT_EQ(test::messages().texts(),
                  QStringList{QString::fromLatin1(c.what) +
                              QStringLiteral(" Reason: attempt to write a readonly database. The "
                                             "program's folder is gone or cannot be written to: "
                                             "check that it is there and that you may write in "
                                             "it, then try again.")});
        // The registry must still map the name to the same form, so the failure neither closed nor
        // replaced the window.
        ASSERT_EQ(main.registry().find(name), form);
        EXPECT_TRUE(form->isVisible());
        if (c.kept) {
            EXPECT_EQ(box(form, c.kept)->text(), typed);
        }
        if (c.check) {
            // The SQL comparison gives 1 only when the stored value is still the one from setup,
            // such as the login table still holding just ann.
            EXPECT_EQ(DbConnection().scalar(QString::fromLatin1(c.check)).toInt(), 1);
        }
        // Closed so that the next case opens its own window.
        main.registry().subWindow(name)->close();
    }
    // The log has each failure, with the statement the database refused.
    QFile log(Log::path());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    // With five cases, a count of exactly 5 means that each failure wrote the database's error to
    // the log once.
    EXPECT_EQ(text.count(QStringLiteral("attempt to write a readonly database")), 5);
    // The school and session windows refuse an UPDATE and the new user window an INSERT INTO
    // login; the log must name both statements.
    EXPECT_TRUE(text.contains(QStringLiteral("Statement: UPDATE")));
    EXPECT_TRUE(text.contains(QStringLiteral("Statement: INSERT INTO login")));
}

} // namespace
} // namespace qm
