/*
 * Drives the setup wizard page by page through Qt's test helpers and checks which page is open,
 * what each page shows and what it writes to the database. The fixture makes a temporary program
 * folder, clears the scripted message and file-chooser services, writes a small gray PNG named
 * "np" into the folder and starts the wizard, which opens on page 1. Small helpers return the
 * current page, click a push button found by its object name, move forward to a page number, fetch
 * a line edit by name and read one column of the basic table. Tests that choose logo files queue
 * each answer with the scripted chooser before clicking Select.
 */
#include "ScriptedServices.h"
#include "TempProgramFolder.h"
#include "TestFiles.h"
#include "core/Passwords.h"
#include "core/SharedValues.h"
#include "db/Database.h"
#include "setup/LogoChooser.h"
#include "setup/SetupWizard.h"
#include "ui/PictureFiles.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <gtest/gtest.h>

namespace qm {
namespace {

using test::readFile;
using test::writeFile;

class WizardPagesTest : public ::testing::Test {
protected:
    // The message and file services are shared by all tests, so they are cleared first; otherwise
    // recorded messages or queued choices from an earlier test would be seen here. The "np" bytes
    // are written before start(). When no other picture is chosen, the logo tests expect these
    // bytes to be stored.
    WizardPagesTest() {
        test::messages().clear();
        test::files().clear();
        writeFile(folder.file(QStringLiteral("np")), npBytes);
        wizard.start();
    }

    SetupPage* page() const { return wizard.currentPage(); }
    // Gives 0 when no page is open, as after the wizard hands over, finishes or is abandoned.
    int pageNumber() const { return page() ? page()->number() : 0; }
    // A caption is matched against the button's object name. A failed ASSERT only leaves this
    // helper, with the failure recorded.
    void click(const QString& caption) {
        ASSERT_NE(page(), nullptr);
        auto* button = page()->findChild<QPushButton*>(caption);
        ASSERT_NE(button, nullptr) << caption.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Only moves forward. If the wizard is already at or past the number, it does nothing, which
    // is why the logo test steps Back itself before calling it again. From page 6 the forward
    // button is Finish.
    void nextTo(int number) {
        while (pageNumber() < number)
            click(pageNumber() == 6 ? QStringLiteral("Finish") : QStringLiteral("Next"));
    }
    QLineEdit* box(const char* name) const {
        return page()->findChild<QLineEdit*>(QString::fromLatin1(name));
    }
    // The column name is pasted into the SQL text, so callers pass only fixed column names. Each
    // call opens its own DbConnection object.
    static QVariant setting(const char* column) {
        return DbConnection().scalar(
            QStringLiteral("SELECT %1 FROM basic").arg(QLatin1String(column)));
    }

    // Members are built in this order, and the constructor body runs only after all of them exist.
    // So the wizard already exists when "np" is written, and only start() has to come after the
    // write.
    test::TempProgramFolder folder;
    // A 4×3 gray PNG. The logo tests check gray at the shown picture to tell it apart from the red
    // chosen file.
    const QByteArray npBytes = test::pngBytes(Qt::gray, QSize(4, 3));
    SetupWizard wizard;
};

// Page 1 opens visible, has no Cancel, has a disabled Back and has the "new" option already
// picked.
TEST_F(WizardPagesTest, PagesFollowOneAnotherOneOpenAtATime) {
    QPointer<SetupPage> first = page();
    EXPECT_EQ(first->windowTitle(), QStringLiteral("1"));
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->findChild<QPushButton*>(QStringLiteral("Cancel")), nullptr);
    EXPECT_FALSE(first->findChild<QPushButton*>(QStringLiteral("Back"))->isEnabled());
    EXPECT_TRUE(first->findChild<QRadioButton*>(QStringLiteral("optNew"))->isChecked());

    struct Step {
        const char* button;
        int page;
    };
    // Each pair of steps goes forward and back across every page boundary. At each step exactly
    // the target page is shown and its title is its number.
    const Step steps[] = {{"Next", 2}, {"Back", 1}, {"Next", 2}, {"Next", 3}, {"Back", 2},
                          {"Next", 3}, {"Next", 4}, {"Next", 5}, {"Back", 4}, {"Next", 5},
                          {"Next", 6}, {"Back", 5}, {"Next", 6}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.button);
        QPointer<SetupPage> before = page();
        click(QString::fromLatin1(step.button));
        ASSERT_EQ(pageNumber(), step.page);
        EXPECT_TRUE(page()->isVisible());
        EXPECT_EQ(page()->windowTitle(), QString::number(step.page));
        // The earlier page counts as closed whether it was hidden or deleted, since a deleted page
        // leaves the QPointer null.
        EXPECT_TRUE(!before || !before->isVisible());
    }
    // After the last Next, page 6 opens with session "2009", the user box holding the "-empty-"
    // placeholder and an empty password.
    EXPECT_EQ(box("txtSession")->text(), QStringLiteral("2009"));
    EXPECT_EQ(box("txtUser")->text(), QStringLiteral("-empty-"));
    EXPECT_TRUE(box("txtPassword")->text().isEmpty());
}

// Choosing restore on page 1 hands control away: one restoreRequested signal, no abandoned signal,
// and no wizard page left open.
TEST_F(WizardPagesTest, RestoreOptionHandsOverWithoutAbandoning) {
    QSignalSpy restore(&wizard, &SetupWizard::restoreRequested);
    QSignalSpy abandoned(&wizard, &SetupWizard::abandoned);
    QPointer<SetupPage> first = page();
    first->findChild<QRadioButton*>(QStringLiteral("optRestore"))->setChecked(true);
    click(QStringLiteral("Next"));
    EXPECT_EQ(restore.count(), 1);
    EXPECT_EQ(abandoned.count(), 0);
    EXPECT_EQ(page(), nullptr);
    EXPECT_TRUE(!first || !first->isVisible());
}

TEST_F(WizardPagesTest, AgreementPageShowsTheStoredText) {
    // The agreement page reads its text from the agreement table, so the test writes the table
    // before reaching page 2.
    DbConnection().exec(QStringLiteral("UPDATE agreement SET AgreementText = ?"),
                        {QStringLiteral("Terms\nMore terms")});
    nextTo(2);
    auto* text = page()->findChild<QTextEdit*>(QStringLiteral("txtAgreement"));
    EXPECT_EQ(text->toPlainText(), QStringLiteral("Terms\nMore terms"));
    EXPECT_FALSE(text->isReadOnly());
    // Each line of the text is a separate block. Masking with the horizontal mask ignores any
    // vertical alignment flags, so only centring is checked.
    for (QTextBlock block = text->document()->begin(); block.isValid(); block = block.next())
        EXPECT_EQ(block.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
}

// Pages 2 to 6 are tried. Only pages whose initially focused widget is a line edit holding
// "-empty-" are checked, and at least two pages must qualify.
TEST_F(WizardPagesTest, TheFirstBoxOfEachPageOpensWithItsPlaceholderSelected) {
    int pages = 0;
    for (int number = 2; number <= 6; ++number) {
        nextTo(number);
        SCOPED_TRACE(number);
        // The page must be the active window before QApplication::focusWidget() reports its box.
        // processEvents lets the focus-in handling run before the selection is read.
        page()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(page()));
        QCoreApplication::processEvents();
        auto* first = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        if (!first || first->text() != QStringLiteral("-empty-"))
            continue;
        ++pages;
        EXPECT_EQ(first->selectedText(), QStringLiteral("-empty-"));
        // Because the placeholder is selected, typing replaces it. "Quill" becomes the whole text
        // rather than being appended to "-empty-".
        QTest::keyClicks(first, QStringLiteral("Quill"));
        EXPECT_EQ(first->text(), QStringLiteral("Quill"));
        // Back by Tab after the next box: selected again once it holds the placeholder.
        first->setText(QStringLiteral("-empty-"));
        QTest::keyClick(first, Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCoreApplication::processEvents();
        EXPECT_EQ(first->selectedText(), QStringLiteral("-empty-"));
    }
    EXPECT_GE(pages, 2);
}

// Reaching page 4 saves page 3. Its untouched boxes are written with the "-empty-" placeholder as
// it stands.
TEST_F(WizardPagesTest, DetailPagesStoreTheirBoxesAgainOnEveryNext) {
    nextTo(3);
    click(QStringLiteral("Next"));
    for (const char* column : {"SchoolName", "SchoolAddress", "RegNumber", "RegAuthority"})
        EXPECT_EQ(setting(column), QVariant(QStringLiteral("-empty-"))) << column;

    struct Entry {
        const char* box;
        const char* column;
        const char* text;
    };
    // The leading and trailing spaces in " 0123 " and the empty Phone2 check that values are
    // written exactly as typed, with no trimming or placeholder substitution.
    const Entry entries[] = {{"txtPhone1", "Phone1", " 0123 "},
                             {"txtPhone2", "Phone2", ""},
                             {"txtPhone3", "Phone3", "9"},
                             {"txtEMail", "EMail", "a@b.c"},
                             {"txtWebsite", "Website", "www.school.test"}};
    for (const Entry& e : entries)
        box(e.box)->setText(QString::fromLatin1(e.text));
    click(QStringLiteral("Next"));
    for (const Entry& e : entries)
        EXPECT_EQ(setting(e.column).toString(), QString::fromLatin1(e.text)) << e.column;

    // Going Back and then Next again writes "-empty-" into every column. Page 4 therefore comes
    // back showing placeholders rather than the typed values, and each Next overwrites what the
    // previous one stored.
    click(QStringLiteral("Back"));
    click(QStringLiteral("Next"));
    for (const Entry& e : entries)
        EXPECT_EQ(setting(e.column), QVariant(QStringLiteral("-empty-"))) << e.column;
}

// Cancel on page 4 abandons the wizard. Page 3's title was already stored by its Next, but the
// phone typed on page 4 is not written.
TEST_F(WizardPagesTest, CancelClosesThePageAndKeepsWhatWasWritten) {
    QSignalSpy abandoned(&wizard, &SetupWizard::abandoned);
    nextTo(3);
    box("txtTitle")->setText(QStringLiteral("Hill School"));
    click(QStringLiteral("Next"));
    QPointer<SetupPage> fourth = page();
    box("txtPhone1")->setText(QStringLiteral("555"));
    click(QStringLiteral("Cancel"));
    EXPECT_EQ(abandoned.count(), 1);
    EXPECT_EQ(page(), nullptr);
    EXPECT_TRUE(!fourth || !fourth->isVisible());
    EXPECT_EQ(setting("SchoolName"), QVariant(QStringLiteral("Hill School")));
    EXPECT_NE(setting("Phone1"), QVariant(QStringLiteral("555")));
}

TEST_F(WizardPagesTest, LogoPageStoresTheChosenFileAsItIs) {
    const QString chosen = folder.file(QStringLiteral("chosen.png"));
    const QByteArray chosenBytes = test::pngBytes(Qt::red, QSize(4, 3));
    writeFile(chosen, chosenBytes);
    const QString notAPicture = folder.file(QStringLiteral("notes.txt"));
    writeFile(notAPicture, "not a picture");

    // Each case records the bytes expected in the Logo column and in the "log" file, the colour
    // seen on the shown picture, and the messages expected.
    struct Case {
        const char* what;
        QStringList choices; // one per "Select"; empty text cancels
        const QByteArray* stored;
        QColor shown;
        QStringList messages;
    };
    const Case cases[] = {
        {"no select", {}, &npBytes, Qt::gray, {}},
        {"picture chosen", {chosen}, &chosenBytes, Qt::red, {}},
        {"cancelled", {QString()}, &npBytes, Qt::gray, {}},
        {"picture then cancelled", {chosen, QString()}, &chosenBytes, Qt::red, {}},
        {"not a picture",
         {notAPicture},
         &npBytes,
         Qt::gray,
         {QStringLiteral("Unable to load file.")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::messages().clear();
        // Each case starts from a NULL Logo, a RollNoLabel of 'x' and no "log" file. The later
        // checks then prove that this pass's Next wrote all three.
        DbConnection().exec(QStringLiteral("UPDATE basic SET Logo = NULL, RollNoLabel = 'x'"));
        QFile::remove(folder.file(QStringLiteral("log")));
        // The first pass walks from page 1. Later passes start from page 4, where the two Backs at
        // the end of the loop left the wizard.
        nextTo(5);
        auto* picture = page()->findChild<QLabel*>(QStringLiteral("picLogo"));
        for (const QString& choice : c.choices) {
            test::files().queueChoice(choice);
            click(QStringLiteral("Select"));
        }
        // Stretched to the frame once, when chosen; the frame draws it as it is.
        EXPECT_FALSE(picture->hasScaledContents());
        // The pixmap already has the frame's content size. So the scaling happened once, when the
        // picture was set, and hasScaledContents is off.
        EXPECT_EQ(picture->pixmap().deviceIndependentSize().toSize(),
                  picture->contentsRect().size());
        EXPECT_EQ(picture->pixmap().toImage().pixelColor(5, 5), c.shown);
        EXPECT_EQ(test::messages().texts(), c.messages);
        click(QStringLiteral("Next"));
        ASSERT_EQ(pageNumber(), 6);
        // The stored bytes are the file's own bytes, compared byte for byte, not a re-encoded
        // picture. The same bytes are also written to the "log" file in the program folder.
        EXPECT_EQ(setting("Logo").toByteArray(), *c.stored);
        EXPECT_EQ(readFile(folder.file(QStringLiteral("log"))), *c.stored);
        // Next on page 5 also resets RollNoLabel to "Roll No", replacing the 'x' set above.
        EXPECT_EQ(setting("RollNoLabel"), QVariant(QStringLiteral("Roll No")));
        click(QStringLiteral("Back"));
        click(QStringLiteral("Back"));
    }
}

TEST_F(WizardPagesTest, LogoChooserListsEveryPictureAndWarnsOfAnOversizedOne) {
    const QString huge = folder.file(QStringLiteral("huge.png"));
    // One pixel wider than kLargestLogoSide, so it is just past the limit that triggers the
    // warning.
    writeFile(huge, test::pngBytes(Qt::blue, QSize(kLargestLogoSide + 1, 20)));
    nextTo(5);
    test::files().queueChoice(huge);
    click(QStringLiteral("Select"));

    // Exactly one open-file request was made, starting in PictureFolder() and offering all five
    // picture patterns.
    ASSERT_EQ(test::files().asked().size(), 1);
    const test::ChooserRequest& asked = test::files().asked().front();
    EXPECT_EQ(asked.kind, test::ChooserRequest::Kind::OpenFile);
    EXPECT_EQ(asked.startFolder, PictureFolder()); // never the program's own folder
    EXPECT_NE(asked.startFolder, folder.path());
    for (const char* pattern : {"*.png", "*.jpg", "*.jpeg", "*.gif", "*.bmp"})
        EXPECT_TRUE(asked.filter.contains(QLatin1String(pattern))) << pattern;

    // Warned, then taken all the same.
    EXPECT_EQ(test::messages().texts(),
              QStringList{OversizedLogoWarning(QSize(kLargestLogoSide + 1, 20))});
    click(QStringLiteral("Next"));
    // Despite the warning, Next stores the oversized file's bytes unchanged.
    EXPECT_EQ(setting("Logo").toByteArray(), readFile(huge));
}

// Checks the layout of each page: every visible direct child except the side picture lies inside
// the page and does not overlap any other. Each page must have at least four such controls.
TEST_F(WizardPagesTest, EveryPageLaysOutItsControlsInsideTheWindowWithoutOverlap) {
    for (int number = 1; number <= 6; ++number) {
        SCOPED_TRACE(number);
        nextTo(number);
        ASSERT_EQ(pageNumber(), number);
        SetupPage* shown = page();
        const QWidget* side = shown->findChild<QWidget*>(QStringLiteral("sidePicture"));
        QList<QWidget*> controls;
        for (QWidget* child : shown->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (child != side && !child->isHidden())
                controls << child;
        }
        ASSERT_GE(controls.size(), 4);
        for (const QWidget* control : controls) {
            // Unnamed controls are traced by class name so a failing control can still be
            // identified.
            const QString name = control->objectName().isEmpty()
                                     ? QString::fromLatin1(control->metaObject()->className())
                                     : control->objectName();
            SCOPED_TRACE(name.toStdString());
            const QRect r = control->geometry();
            EXPECT_TRUE(shown->rect().contains(r))
                << r.x() << "," << r.y() << " " << r.width() << "x" << r.height() << " in "
                << shown->width() << "x" << shown->height();
            // Controls must start at an x no smaller than the side picture's width, keeping them
            // clear of it.
            EXPECT_GE(control->x(), side->width()); // right of the side picture
            if (const auto* label = qobject_cast<const QLabel*>(control)) {
                // Its whole text shows at the installed fonts.
                EXPECT_LE(label->heightForWidth(label->width()), label->height())
                    << label->text().toStdString();
            }
            for (const QWidget* other : controls) {
                if (other != control) {
                    EXPECT_FALSE(r.intersects(other->geometry()))
                        << other->objectName().toStdString();
                }
            }
        }
    }
}

TEST_F(WizardPagesTest, LogoPageWithoutAReadablePictureKeepsTheStoredLogo) {
    // With "np" removed, the logo page has no readable picture. Next then leaves the existing
    // "old" Logo in place, still sets RollNoLabel and shows no message.
    QFile::remove(folder.file(QStringLiteral("np")));
    DbConnection().exec(QStringLiteral("UPDATE basic SET Logo = ?"), {QByteArray("old")});
    nextTo(6);
    EXPECT_EQ(setting("Logo").toByteArray(), QByteArray("old"));
    EXPECT_EQ(setting("RollNoLabel"), QVariant(QStringLiteral("Roll No")));
    EXPECT_TRUE(test::messages().texts().isEmpty());
}

TEST_F(WizardPagesTest, LogoPageThatCannotSaveSaysWhyAndStays) {
    const QString chosen = folder.file(QStringLiteral("chosen.png"));
    writeFile(chosen, test::pngBytes(Qt::red, QSize(4, 3)));
    DbConnection().exec(QStringLiteral("UPDATE basic SET Logo = ?"), {QByteArray("old")});
    nextTo(5);
    test::files().queueChoice(chosen);
    click(QStringLiteral("Select"));
    // query_only makes SQLite refuse writes on this connection, so the logo save on Next fails
    // with SQLite's "attempt to write a readonly database" text inside the message.
    DbConnection().exec(QStringLiteral("PRAGMA query_only = 1"));
    click(QStringLiteral("Next"));
    // Writes are allowed again before the later Next, which then succeeds with the picture still
    // held by the page.
    DbConnection().exec(QStringLiteral("PRAGMA query_only = 0"));
    EXPECT_EQ(test::messages().texts(),
              QStringList{QStringLiteral("The insignia was not saved. Reason: attempt to write a "
                                         "readonly database. The program's folder is gone or "
                                         "cannot be written to: check that it is there and that "
                                         "you may write in it, then try again.")});
    EXPECT_EQ(pageNumber(), 5);
    // The chosen picture is still the one shown.
    EXPECT_EQ(
        page()->findChild<QLabel*>(QStringLiteral("picLogo"))->pixmap().toImage().pixelColor(1, 1),
        QColor(Qt::red));
    // The failed save left the old Logo untouched.
    EXPECT_EQ(setting("Logo").toByteArray(), QByteArray("old"));
    // Once the database takes it again, Next stores the chosen picture.
    click(QStringLiteral("Next"));
    EXPECT_EQ(pageNumber(), 6);
    EXPECT_EQ(setting("Logo").toByteArray(), readFile(chosen));
}

TEST_F(WizardPagesTest, FinishChecksFocusAndHandsOver) {
    const int savedIterations = PasswordIterations();
    // Two iterations keep the password hashing on Finish fast. The saved count is put back at the
    // end.
    SetPasswordIterationsForTests(2);
    QSignalSpy finished(&wizard, &SetupWizard::finished);
    QSignalSpy abandoned(&wizard, &SetupWizard::abandoned);
    nextTo(6);

    QLineEdit* session = box("txtSession");
    // Only the digit is taken, and it is appended to the default "2009", giving "20091"; "a" and
    // "-" are dropped.
    QTest::keyClicks(session, QStringLiteral("a1-"));
    EXPECT_EQ(session->text(), QStringLiteral("20091"));

    struct Case {
        const char* session;
        const char* user;
        const char* password;
        const char* retype;
        const char* focus;
        const char* message;
    };
    // Boxes are checked in order, and each case leaves exactly the next box unfilled. For example,
    // the third case fills session and user, so the password message appears and the password box
    // gets focus. In the first case the user still holds "-empty-", but the empty session is
    // reported first.
    const Case cases[] = {
        {"", "-empty-", "", "", "txtSession", "Please Provide session name."},
        {"2009", "", "", "", "txtUser", "Please Provide a username."},
        {"2009", "ann", "", "", "txtPassword", "Please enter a Password."},
        {"2009", "ann", "pw", "", "txtRetype", "Please re-enter the Password."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        test::messages().clear();
        session->setText(QString::fromLatin1(c.session));
        box("txtUser")->setText(QString::fromLatin1(c.user));
        box("txtPassword")->setText(QString::fromLatin1(c.password));
        box("txtRetype")->setText(QString::fromLatin1(c.retype));
        click(QStringLiteral("Finish"));
        EXPECT_EQ(test::messages().texts(), QStringList{QString::fromLatin1(c.message)});
        EXPECT_EQ(page()->focusWidget(), box(c.focus));
        EXPECT_EQ(pageNumber(), 6);
    }

    test::messages().clear();
    box("txtRetype")->setText(QStringLiteral("PW"));
    // A mismatch only warns, and it clears neither password box, so the user can correct one.
    click(QStringLiteral("Finish"));
    EXPECT_EQ(test::messages().texts(),
              QStringList{QStringLiteral("Passwords dont match.\r\nPlease try again.")});
    EXPECT_EQ(box("txtPassword")->text(), QStringLiteral("pw"));
    EXPECT_EQ(box("txtRetype")->text(), QStringLiteral("PW"));

    test::messages().clear();
    box("txtRetype")->setText(QStringLiteral("pw"));
    QPointer<SetupPage> last = page();
    // A successful Finish emits finished once and closes the page. It also creates a table named
    // after the session and makes "2009" the current session.
    click(QStringLiteral("Finish"));
    EXPECT_TRUE(test::messages().texts().isEmpty());
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(abandoned.count(), 0);
    EXPECT_EQ(page(), nullptr);
    EXPECT_TRUE(!last || !last->isVisible());
    EXPECT_TRUE(DbConnection().tableExists(QStringLiteral("2009")));
    EXPECT_EQ(Shared().CurrentSession, QStringLiteral("2009"));
    SetPasswordIterationsForTests(savedIterations);
}

} // namespace
} // namespace qm
