/*
 * Exercises the chooser of report templates: ReportOptions, which makes one template the default
 * of its type and writes that template's stored file into the program folder, and
 * ReportOptionsWindow, which lists types and templates and shows previews. Before each test the
 * fixture empties and reseeds the rpt and rpttyp tables and clears the recorded messages. Tests
 * then drive the window with simulated clicks and keys, or call setDefault directly, and check the
 * database rows, the files in the folder, the marked list items and the messages shown. The last
 * two tests follow a new default into the next receipt print and check what PrepareReport resets
 * on a control.
 */
#include "reports/ReportOptions.h"

#include "ScriptedServices.h"
#include "TempProgramFolder.h"
#include "UiTestUtil.h"
#include "app/WindowCatalog.h"
#include "core/ProgramFolder.h"
#include "db/Database.h"
#include "db/RowSet.h"
#include "reports/PrepareReport.h"
#include "reports/PrintLog.h"
#include "reports/ReportControl.h"
#include "reports/ReportOptionsWindow.h"
#include "ui/WindowRegistry.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace qm {
namespace {

// Encodes a small red image as PNG in memory, so one template has a preview that really decodes.
// Tests compare the written preview file with a fresh call's bytes, so they rely on each call
// encoding the same image to the same bytes.
QByteArray png() {
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// An unreadable or absent file reads as "<missing>" rather than as an empty array. This keeps a
// missing file from passing for an empty one: Boxed receipt's null preview is expected as
// QByteArray(), which equals an empty file's contents but not the marker.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

class ReportOptionsTest : public ::testing::Test {
protected:
    // The folder member is constructed before SetUp runs. Clearing both tables means every test
    // starts from the same seed, whatever earlier tests stored.
    void SetUp() override {
        Connection& db = DbConnection();
        db.exec("DELETE FROM rpt");
        db.exec("DELETE FROM rpttyp");
        // Neither by number nor by name: the lists must keep the database's order.
        db.exec("INSERT INTO rpttyp (rpttypid, rptname) VALUES (3, 'Register'), (1, 'Receipt'), "
                "(2, 'Empty')");
        // The Receipt type (1) gets three templates sharing the file name receipt.rpt: only Plain
        // receipt is the default and has a real picture, Boxed receipt has a NULL preview, and Alt
        // receipt has bytes that are not an image. Register (3) has one default template, and
        // Empty (2) has none.
        addTemplate(1, "Plain receipt", "R-PLAIN", true, png(), "receipt.rpt");
        addTemplate(1, "Boxed receipt", "R-BOXED", false, QByteArray(), "receipt.rpt");
        addTemplate(1, "Alt receipt", "R-ALT", false, "not a picture", "receipt.rpt");
        addTemplate(3, "Register", "REG", true, png(), "awr.rpt");
        // Seeding may not post messages, but clearing here means each test sees only the messages
        // its own steps caused.
        test::messages().clear();
    }
    // A null preview is bound as an empty QVariant, so the column holds SQL NULL rather than an
    // empty blob. The default flag is stored as 1 or 0 because defaults() matches "default" = 1.
    // The column name is quoted because default is an SQL keyword.
    void addTemplate(qint64 type, const char* name, const QByteArray& file, bool isDefault,
                     const QByteArray& preview, const QString& fileName) {
        DbConnection().exec("INSERT INTO rpt (rpttypid, name, report_file, \"default\", preview, "
                            "file_name) VALUES (?, ?, ?, ?, ?, ?)",
                            {type, QString::fromLatin1(name), file, isDefault ? 1 : 0,
                             preview.isNull() ? QVariant() : QVariant(preview), fileName});
    }
    // The names of the default templates of a type.
    QStringList defaults(qint64 type) {
        // Reads the stored rows directly instead of asking the window, so tests can compare what
        // is saved with what the list shows.
        QStringList names;
        RowSet rows = RowSet::openQuery(
            DbConnection(), "SELECT name FROM rpt WHERE rpttypid = ? AND \"default\" = 1", {type});
        for (; !rows.eof(); rows.moveNext())
            names << rows.text(0);
        return names;
    }
    // ASSERT_* inside this void helper ends only the helper; the calling test carries on, and its
    // later checks report the fallout.
    static void click(QListWidget* list, const QString& text) {
        const auto items = list->findItems(text, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << text.toStdString();
        // The click alone makes it current, as a clerk's does.
        list->scrollToItem(items[0]);
        // Scrolling first keeps the item's visual rect inside the viewport. Without it, a click at
        // the rect's centre could land outside the list and choose nothing.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(items[0]).center());
        ASSERT_EQ(list->currentItem(), items[0]);
    }
    // The templates the list marks as the default.
    static QStringList marked(QListWidget* list) {
        // Uses the window's own test of the default marking, so the result reflects the display
        // and not the database.
        QStringList names;
        for (int i = 0; i < list->count(); ++i) {
            if (ReportOptionsWindow::isMarkedDefault(list->item(i)))
                names << list->item(i)->text();
        }
        return names;
    }
    static QStringList texts(QListWidget* list) {
        QStringList all;
        for (int i = 0; i < list->count(); ++i)
            all << list->item(i)->text();
        return all;
    }

    // Each test gets its own temporary program folder. Files written by the code under test, such
    // as RP and receipt.rpt, are read back through folder.file.
    test::TempProgramFolder folder;
};

// The types were inserted as 3, 1, 2, so the expected order "Register", "Receipt", "Empty" matches
// neither their numbers nor their names.
TEST_F(ReportOptionsTest, ListsFillInDatabaseOrder) {
    ReportOptionsWindow window;
    window.resize(900, 600);
    window.show();
    EXPECT_EQ(texts(window.typeList()), (QStringList{"Register", "Receipt", "Empty"}));
    // No template is current yet, so there is nothing to make the default.
    EXPECT_FALSE(window.setDefaultButton()->isEnabled());

    const struct {
        const char* type;
        QStringList templates;
        const char* number;
        QStringList defaults;
    } cases[] = {
        {"Receipt", {"Plain receipt", "Boxed receipt", "Alt receipt"}, "1", {"Plain receipt"}},
        {"Empty", {}, "2", {}},
        {"Register", {"Register"}, "3", {"Register"}},
    };
    // Each case switches the type with a click and checks the whole template panel. The Empty case
    // shows that a type with no templates gives an empty list.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        click(window.typeList(), QString::fromLatin1(c.type));
        EXPECT_EQ(texts(window.templateList()), c.templates);
        EXPECT_EQ(marked(window.templateList()), c.defaults);
        // lblType shows the rpttypid of the chosen type as text; for example, Register shows "3".
        EXPECT_EQ(window.findChild<QLabel*>("lblType")->text(), QString::fromLatin1(c.number));
        // Choosing a type chooses no template, so the button stays off and no picture is shown.
        EXPECT_FALSE(window.setDefaultButton()->isEnabled());
        EXPECT_TRUE(window.picture()->pixmap().isNull());
    }
}

// Opens the window the way the main window does, through the catalog key "SelRpt" in a registry
// built over a real MDI area.
TEST_F(ReportOptionsTest, OpensFromTheCatalogMaximisedAndCloses) {
    QMdiArea area;
    area.resize(900, 600);
    area.show();
    WindowRegistry registry(&area);
    RegisterWindows(registry);
    auto* window = registry.open<ReportOptionsWindow>("SelRpt");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Select Reports"));
    EXPECT_TRUE(registry.subWindow("SelRpt")->isMaximized());
    QTest::mouseClick(window->findChild<QPushButton*>("Close"), Qt::LeftButton);
    // Lets the events queued by the close run before the registry is asked which windows are still
    // open.
    QCoreApplication::processEvents();
    EXPECT_TRUE(registry.openWindows().isEmpty());
}

// Each template click writes its preview bytes to the file RP in the program folder. The picture
// appears only when those bytes decode as an image. Set Default is offered only for a template
// that is not already the default.
TEST_F(ReportOptionsTest, ClickingATemplateWritesItsPreviewAndOffersSetDefault) {
    ReportOptionsWindow window;
    window.resize(900, 600);
    window.show();
    click(window.typeList(), "Receipt");
    const struct {
        const char* name;
        QByteArray preview;
        bool canSetDefault;
        bool shown;
    } cases[] = {
        {"Plain receipt", png(), false, true}, // already the default
        {"Boxed receipt", QByteArray(), true, false},
        {"Alt receipt", "not a picture", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        click(window.templateList(), QString::fromLatin1(c.name));
        // For Boxed receipt the expected QByteArray() matches an RP file that exists but is empty;
        // a missing RP would read as "<missing>" and fail.
        EXPECT_EQ(readFile(folder.file("RP")), c.preview);
        EXPECT_EQ(window.setDefaultButton()->isEnabled(), c.canSetDefault);
        EXPECT_EQ(!window.picture()->pixmap().isNull(), c.shown);
    }
    // A preview that does not decode is shown as no picture, not as an error message.
    EXPECT_TRUE(test::messages().texts().isEmpty());
}

// Writes 1000 bytes of 'x' to receipt.rpt first. If a write only overwrote the start of the file,
// trailing x's would remain after the 7-byte R-BOXED or 5-byte R-ALT, and the content check would
// fail.
TEST_F(ReportOptionsTest, SetDefaultTwiceLeavesOneDefaultAndTheStoredFile) {
    // A longer file of that name is replaced whole.
    QFile old(folder.file("receipt.rpt"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write(QByteArray(1000, 'x'));
    old.close();

    ReportOptionsWindow window;
    window.resize(900, 600);
    window.show();
    click(window.typeList(), "Receipt");
    // Boxed receipt and then Alt receipt, so the second pass moves the default away from a
    // template this test itself just made the default.
    for (const auto& [name, bytes] :
         {std::pair{"Boxed receipt", "R-BOXED"}, std::pair{"Alt receipt", "R-ALT"}}) {
        SCOPED_TRACE(name);
        click(window.templateList(), QString::fromLatin1(name));
        QTest::mouseClick(window.setDefaultButton(), Qt::LeftButton);
        // Exactly one default remains for type 1; the previous default is cleared in the same
        // step.
        EXPECT_EQ(defaults(1), QStringList{QString::fromLatin1(name)});
        EXPECT_EQ(marked(window.templateList()), QStringList{QString::fromLatin1(name)});
        EXPECT_EQ(readFile(folder.file("receipt.rpt")), QByteArray(bytes));
        EXPECT_FALSE(window.setDefaultButton()->isEnabled());
    }
    // Changing Receipt's default leaves the other type's default alone.
    EXPECT_EQ(defaults(3), QStringList{"Register"});
    EXPECT_EQ(test::messages().texts(),
              (QStringList{"New Report File Selected.", "New Report File Selected."}));
    // A success is reported with no icon and with the program's title, once per Set Default.
    EXPECT_EQ(test::messages().shown()[0].icon, MessageIcon::None);
    EXPECT_EQ(test::messages().shown()[0].title, QStringLiteral("Quillmere"));
}

// Every name here is one the code must refuse: a report file name the program does not have, a
// path climbing out of the folder, absolute paths (including the real location of receipt.rpt),
// the folder's own database and RP file, and an empty name.
TEST_F(ReportOptionsTest, AFileNameOutsideTheReportFilesIsRefusedWithNothingChanged) {
    const QString names[] = {"evil.rpt",
                             "../receipt.rpt",
                             folder.file("receipt.rpt"),
                             "/tmp/receipt.rpt",
                             "main.mdb",
                             "RP",
                             ""};
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        DbConnection().exec("UPDATE rpt SET file_name = ? WHERE name = 'Boxed receipt'", {name});
        // Taken before each attempt, so any file the refused call creates, even one it later
        // renames, shows up as a change in the listing.
        const QStringList before = QDir(folder.path()).entryList(QDir::Files);
        // Comparing the database's bytes catches a refused call that still changed the database
        // file.
        const QByteArray database = readFile(folder.file("main.mdb"));

        const auto outcome = ReportOptions(DbConnection()).setDefault("Boxed receipt");
        EXPECT_FALSE(outcome.ok);
        EXPECT_FALSE(outcome.error.isEmpty());
        EXPECT_EQ(defaults(1), QStringList{"Plain receipt"});
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), before);
        EXPECT_EQ(readFile(folder.file("main.mdb")), database);
    }
    // After all the refusals, receipt.rpt was never created.
    EXPECT_FALSE(QFile::exists(folder.file("receipt.rpt")));
}

// The stored name differs from receipt.rpt only in letter case. The file is expected under the
// program's own spelling, and no upper-case copy is expected.
TEST_F(ReportOptionsTest, AFileNameInOtherLettersIsWrittenUnderTheProgramsSpelling) {
    DbConnection().exec("UPDATE rpt SET file_name = 'RECEIPT.RPT' WHERE name = 'Boxed receipt'");
    const auto outcome = ReportOptions(DbConnection()).setDefault("Boxed receipt");
    EXPECT_TRUE(outcome.ok) << outcome.error.toStdString();
    EXPECT_EQ(defaults(1), QStringList{"Boxed receipt"});
    EXPECT_EQ(readFile(folder.file("receipt.rpt")), QByteArray("R-BOXED"));
    EXPECT_FALSE(QFile::exists(folder.file("RECEIPT.RPT")));
}

TEST_F(ReportOptionsTest, ReadsThatFailSayWhyAndLeaveTheWindowWorking) {
    ReportOptionsWindow window;
    window.resize(900, 600);
    window.show();
    // Renaming the table makes the template query fail in the middle of a live window. It is
    // renamed back straight after the click, so the later checks and the retry can read it again.
    DbConnection().exec("ALTER TABLE rpt RENAME TO aside");
    click(window.typeList(), "Receipt");
    DbConnection().exec("ALTER TABLE aside RENAME TO rpt");
    // The message carries the database's own reason after "Reason:".
    EXPECT_EQ(test::messages().texts(),
              QStringList{"The reports of this type could not be read. Reason: no such table: "
                          "rpt."});
    EXPECT_EQ(window.templateList()->count(), 0);
    // Once the table is back, the same click works.
    test::messages().clear();
    // The second click is on the same type as the first. It must load the templates now that the
    // table is back, so a failed read must not leave the window stuck.
    click(window.typeList(), "Receipt");
    EXPECT_GT(window.templateList()->count(), 0);
    EXPECT_TRUE(test::messages().texts().isEmpty());
}

// The name evil.rpt is refused by setDefault, so pressing the button shows a single Critical
// message instead of the success text.
TEST_F(ReportOptionsTest, RefusalsAreShownAsErrors) {
    DbConnection().exec("UPDATE rpt SET file_name = 'evil.rpt' WHERE name = 'Boxed receipt'");
    ReportOptionsWindow window;
    window.resize(900, 600);
    window.show();
    click(window.typeList(), "Receipt");
    click(window.templateList(), "Boxed receipt");
    QTest::mouseClick(window.setDefaultButton(), Qt::LeftButton);
    ASSERT_EQ(test::messages().shown().size(), 1);
    EXPECT_EQ(test::messages().shown()[0].icon, MessageIcon::Critical);
    EXPECT_NE(test::messages().texts()[0], QStringLiteral("New Report File Selected."));
    // After a refusal the button is off again, as after a success.
    EXPECT_FALSE(window.setDefaultButton()->isEnabled());
}

// By keys alone, in the window as the main window opens it: a type chosen by
// End and by its typed name lists its templates; a template reached by the
// arrows shows its preview and is made the default from the keyboard.
TEST_F(ReportOptionsTest, TypesAndTemplatesAreChosenByKeysAsByClicks) {
    // The area must be the active window before focus checks mean anything; showActive and settle
    // wait for that.
    QMdiArea area;
    area.resize(900, 600);
    test::showActive(&area);
    WindowRegistry registry(&area);
    RegisterWindows(registry);
    auto* window = registry.open<ReportOptionsWindow>("SelRpt");
    ASSERT_NE(window, nullptr);
    test::settle();
    // Sends each key to whatever widget has focus, so every press goes where a real keyboard would
    // send it.
    auto key = [](Qt::Key k) { QTest::keyClick(QApplication::focusWidget(), k); };
    // It opens in the list of types with none chosen.
    ASSERT_EQ(QApplication::focusWidget(), window->typeList());
    EXPECT_EQ(window->typeList()->currentItem(), nullptr);
    EXPECT_EQ(texts(window->templateList()), QStringList());

    // End moves to the last type, Empty (2), which lists nothing.
    key(Qt::Key_End);
    EXPECT_EQ(window->typeList()->currentItem()->text(), QStringLiteral("Empty"));
    EXPECT_EQ(window->findChild<QLabel*>("lblType")->text(), QStringLiteral("2"));
    EXPECT_EQ(texts(window->templateList()), QStringList());
    // Typing "Rec" uses the list's keyboard search to reach Receipt, and the templates follow as
    // they do on a click.
    QTest::keyClicks(window->typeList(), "Rec");
    EXPECT_EQ(window->typeList()->currentItem()->text(), QStringLiteral("Receipt"));
    EXPECT_EQ(texts(window->templateList()),
              (QStringList{"Plain receipt", "Boxed receipt", "Alt receipt"}));

    // Tab goes on to the templates, choosing none of them.
    QWidget* from = QApplication::focusWidget();
    // The limit of five Tabs makes a broken tab order fail at the ASSERT below instead of looping
    // forever.
    for (int tabs = 0; QApplication::focusWidget() != window->templateList() && tabs < 5; ++tabs)
        key(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), window->templateList())
        << from->objectName().toStdString();
    EXPECT_FALSE(window->setDefaultButton()->isEnabled());
    // With no template current, Down makes the first one current: Plain receipt, whose PNG preview
    // is written to RP.
    key(Qt::Key_Down); // the default already
    EXPECT_EQ(readFile(folder.file("RP")), png());
    EXPECT_FALSE(window->setDefaultButton()->isEnabled());
    // End reaches Alt receipt, the last template, which is not the default, so the button turns
    // on.
    key(Qt::Key_End);
    EXPECT_EQ(window->templateList()->currentItem()->text(), QStringLiteral("Alt receipt"));
    EXPECT_EQ(readFile(folder.file("RP")), QByteArray("not a picture"));
    ASSERT_TRUE(window->setDefaultButton()->isEnabled());

    // The same limit of five Tabs, this time until the Set Default button has focus.
    for (int tabs = 0; QApplication::focusWidget() != window->setDefaultButton() && tabs < 5;
         ++tabs)
        key(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), window->setDefaultButton());
    // Space presses the focused push button, just as a click would.
    key(Qt::Key_Space);
    EXPECT_EQ(defaults(1), QStringList{"Alt receipt"});
    EXPECT_EQ(marked(window->templateList()), QStringList{"Alt receipt"});
    EXPECT_EQ(readFile(folder.file("receipt.rpt")), QByteArray("R-ALT"));
    EXPECT_EQ(test::messages().texts(), QStringList{"New Report File Selected."});
}

TEST_F(ReportOptionsTest, ARefusedWriteSaysWhatAndWhyWithNothingChanged) {
    DbConnection().exec("PRAGMA query_only = 1");
    const auto outcome = ReportOptions(DbConnection()).setDefault("Boxed receipt");
    DbConnection().exec("PRAGMA query_only = 0");
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.error, QStringLiteral("The default report was not changed. Reason: attempt "
                                            "to write a readonly database. The program's folder "
                                            "is gone or cannot be written to: check that it is "
                                            "there and that you may write in it, then try again."));
    EXPECT_EQ(defaults(1), QStringList{"Plain receipt"});
    EXPECT_FALSE(QFile::exists(folder.file("receipt.rpt")));
}

// The shipped receipt designs: setting one as default is all it takes for the
// next print to use it, and setting the other back restores that one.
TEST(ReportOptionsDefault, TheNextReceiptPrintUsesTheNewDefault) {
    // A local TempProgramFolder holds the shipped templates. The receipt row inserted into
    // tmpRecipt supplies the name "Amy", which every print must contain.
    test::TempProgramFolder folder;
    DbConnection().exec("INSERT INTO tmpRecipt (ReceiptNo, vno, name, Amount) "
                        "VALUES (17, 5, 'Amy', 1500)");
    test::messages().clear();
    PrintLog::clear();
    ReportControl control(QStringLiteral("cr1"));
    // The control is pointed at receipt.rpt once. Each run then prints whatever setDefault last
    // wrote under that name.
    control.setReportFile("receipt.rpt");

    // The compact design is set first and the standard one second, so the second case shows that
    // setting the other design back restores it. Each case names a line that only its own design
    // prints.
    const struct {
        const char* name;
        const char* printed;
        const char* notPrinted;
    } cases[] = {
        {"Fee Receipt (compact, two copies)", "Parent's copy",
         "Please keep this receipt safely; it is your proof of payment."},
        {"Fee Receipt (standard)", "Please keep this receipt safely; it is your proof of payment.",
         "Parent's copy"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto outcome = ReportOptions(DbConnection()).setDefault(QString::fromUtf8(c.name));
        ASSERT_TRUE(outcome.ok) << outcome.error.toStdString();
        ASSERT_TRUE(control.run());
        const QStringList texts = PrintLog::last().texts;
        EXPECT_TRUE(texts.contains(QString::fromUtf8(c.printed)));
        EXPECT_FALSE(texts.contains(QString::fromUtf8(c.notPrinted)));
        EXPECT_TRUE(texts.contains(QStringLiteral("Amy")));
    }
    EXPECT_TRUE(test::messages().texts().isEmpty());
}

// Every property is first set away from the value PrepareReport gives it, so each reset can be
// seen. The boolean option is set to true so that keeping it can be told apart from resetting it.
TEST(PrepareReport, ResetsTheMainControlButKeepsBooleanOption) {
    ReportControl cr1(QStringLiteral("cr1"));
    cr1.setReportFile("awr.rpt");
    cr1.setDataFile(0, "/elsewhere/main.mdb");
    cr1.setLogonUser("Other");
    cr1.setRecordSelection("{school.class} = '1'");
    cr1.setReportHeading("Result for 1");
    cr1.setWindowCaption("Result");
    cr1.zoomPreview(200);
    cr1.setPreviewWindowState(0);
    cr1.setBooleanOption(true);

    PrepareReport(cr1);
    // The data file goes back to the program's database, the text properties are cleared, the
    // logon user becomes "Admin", the zoom becomes 89 and the preview window state becomes 2.
    EXPECT_EQ(cr1.dataFile(0), ProgramFolder::database());
    EXPECT_EQ(cr1.reportFile(), QString());
    EXPECT_EQ(cr1.logonUser(), QStringLiteral("Admin"));
    EXPECT_EQ(cr1.recordSelection(), QString());
    EXPECT_EQ(cr1.reportHeading(), QString());
    EXPECT_EQ(cr1.windowCaption(), QString());
    EXPECT_EQ(cr1.zoom(), 89);
    EXPECT_EQ(cr1.previewWindowState(), 2);
    EXPECT_TRUE(cr1.booleanOption());
}

} // namespace
} // namespace qm
