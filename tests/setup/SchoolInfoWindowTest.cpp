/*
 * Tests the school information window. It loads the basic row into its boxes and writes the stored
 * logo out to the file log in the program folder. The user picks a new logo through the scripted
 * file chooser, and Update writes the window's own fields while keeping other columns. The fixture
 * clears scripted messages and chooser answers and resets the row to known values with a blue 5x5
 * logo. Helpers click buttons, read boxes, read one column of basic and write picture files into
 * the temporary folder. The cases cover opening by name, saving and cancelling, failed saves, logo
 * scaling, cancelled choices and the chooser's start folder and size warning.
 */
#include "setup/SchoolInfoWindow.h"

#include "ScriptedServices.h"
#include "TempProgramFolder.h"
#include "TestFiles.h"
#include "app/WindowCatalog.h"
#include "db/Database.h"
#include "setup/LogoChooser.h"
#include "ui/PictureFiles.h"
#include "ui/WindowRegistry.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace qm {
namespace {

class SchoolInfoWindowTest : public ::testing::Test {
protected:
    // Phone1 is NULL so tests can check it shows as an empty box and stays empty after saving.
    SchoolInfoWindowTest() {
        test::messages().clear();
        test::files().clear();
        DbConnection().exec(
            QStringLiteral("UPDATE basic SET SchoolName = 'Hill School', Phone1 = NULL, "
                           "RollNoLabel = 'Roll No', LogoFile = 'logo', CurrentSession = '2009', "
                           "RegAuthority = 'Board', Logo = ?"),
            {storedLogo});
    }

    // An ASSERT inside a void helper only returns from the helper; the calling test goes on.
    static void click(QWidget* window, const char* caption) {
        auto* button = window->findChild<QPushButton*>(QString::fromLatin1(caption));
        ASSERT_NE(button, nullptr) << caption;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    static QLineEdit* box(QWidget* window, const char* name) {
        return window->findChild<QLineEdit*>(QString::fromLatin1(name));
    }
    // The column name is spliced into the SQL text, so callers pass only fixed column names.
    static QVariant setting(const char* column) {
        return DbConnection().scalar(
            QStringLiteral("SELECT %1 FROM basic").arg(QLatin1String(column)));
    }
    // The file the window rewrites with the stored logo each time it opens.
    QByteArray logFile() const { return test::readFile(folder.file(QStringLiteral("log"))); }
    QString writePicture(const char* name, const QByteArray& bytes) const {
        const QString path = folder.file(QString::fromLatin1(name));
        test::writeFile(path, bytes);
        return path;
    }

    test::TempProgramFolder folder;
    // Members are initialized before the constructor body runs, so the constructor can already
    // bind storedLogo.
    const QByteArray storedLogo = test::pngBytes(Qt::blue, QSize(5, 5));
};

TEST_F(SchoolInfoWindowTest, OpensMaximisedInsideTheMainWindowByName) {
    QMdiArea area;
    area.resize(1024, 768);
    area.show();
    WindowRegistry registry(&area);
    RegisterWindows(registry);
    EXPECT_NE(registry.open<SchoolInfoWindow>(QStringLiteral("sch")), nullptr);
    EXPECT_TRUE(registry.subWindow(QStringLiteral("sch"))->isMaximized());
}

// The log file is first filled with a green picture, so matching it afterwards proves opening
// overwrote it with the stored logo.
TEST_F(SchoolInfoWindowTest, OpeningShowsTheRowAndRewritesLog) {
    writePicture("log", test::pngBytes(Qt::green, QSize(9, 9)));
    SchoolInfoWindow window;
    window.show();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Edit School Information"));
    EXPECT_EQ(box(&window, "txtSchoolName")->text(), QStringLiteral("Hill School"));
    EXPECT_EQ(box(&window, "txtPhone1")->text(), QString());
    EXPECT_EQ(box(&window, "txtRegAuthority")->text(), QStringLiteral("Board"));
    EXPECT_EQ(box(&window, "txtRollNoLabel")->text(), QStringLiteral("Roll No"));
    EXPECT_EQ(box(&window, "txtLogoMarker")->text(), QStringLiteral("logo"));
    EXPECT_EQ(logFile(), storedLogo);
    auto* picture = window.findChild<QLabel*>(QStringLiteral("picLogo"));
    // Pixel (20, 20) exists only if the 5x5 logo was enlarged into the pixmap itself, since the
    // label does not scale its contents.
    EXPECT_EQ(picture->pixmap().toImage().pixelColor(20, 20), QColor(Qt::blue));
    EXPECT_FALSE(picture->hasScaledContents());
}

TEST_F(SchoolInfoWindowTest, UpdateAndCancelWriteOnlyWhatTheyShould) {
    const QByteArray newLogo = test::pngBytes(Qt::red, QSize(3, 4));
    const QString newLogoPath = writePicture("new.png", newLogo);
    const QString notes = writePicture("notes.txt", "no picture");
    struct Case {
        const char* what;
        // Each entry answers one New Logo click; an empty path cancels that choice.
        QStringList choices; // one "New Logo" each; empty text cancels
        const char* button;
        bool saved;
        const QByteArray* logo;
        QStringList messages;
    };
    const Case cases[] = {
        {"update only", {}, "Update", true, &storedLogo, {}},
        {"new logo, update", {newLogoPath}, "Update", true, &newLogo, {}},
        {"new logo, cancel", {newLogoPath}, "Cancel", false, &storedLogo, {}},
        {"chooser cancelled", {QString()}, "Update", true, &storedLogo, {}},
        {"new logo then cancelled chooser", {newLogoPath, QString()}, "Update", true, &newLogo, {}},
        {"not a picture",
         {notes},
         "Update",
         true,
         &storedLogo,
         {QStringLiteral("Unable to load file.")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::messages().clear();
        // Reset for each pass, because earlier cases save Vale School or a new logo.
        DbConnection().exec(QStringLiteral("UPDATE basic SET SchoolName = 'Hill School', Logo = ?"),
                            {storedLogo});
        SchoolInfoWindow window;
        window.show();
        box(&window, "txtSchoolName")->setText(QStringLiteral("Vale School"));
        for (const QString& choice : c.choices) {
            test::files().queueChoice(choice);
            click(&window, "New Logo");
        }
        // Another window changes the session meanwhile; this one must not undo it.
        DbConnection().exec(QStringLiteral("UPDATE basic SET CurrentSession = '2010'"));
        click(&window, c.button);
        EXPECT_FALSE(window.isVisible());
        EXPECT_EQ(test::messages().texts(), c.messages);
        EXPECT_EQ(setting("SchoolName").toString(),
                  c.saved ? QStringLiteral("Vale School") : QStringLiteral("Hill School"));
        EXPECT_EQ(setting("Phone1").toString(), QString());
        EXPECT_EQ(setting("Logo").toByteArray(), *c.logo);
        // The log file follows whatever logo ends up stored, including after Cancel.
        EXPECT_EQ(logFile(), *c.logo);
        EXPECT_EQ(setting("LogoFile"), QVariant(QStringLiteral("logo")));
        // Both Update and Cancel must leave the session written meanwhile, 2010, rather than the
        // 2009 loaded when the window opened.
        EXPECT_EQ(setting("CurrentSession"), QVariant(QStringLiteral("2010")));
    }
}

TEST_F(SchoolInfoWindowTest, AFailedUpdateSaysWhyAndKeepsTheWindowAndTheTyping) {
    const QString newLogoPath = writePicture("new.png", test::pngBytes(Qt::red, QSize(3, 4)));
    struct Case {
        const char* what;
        // An empty breakIt deletes the chosen logo file instead of changing the database.
        const char* breakIt; // run after the window has loaded
        const char* mendIt;
        const char* message;
        const char* savedName; // the school name in the database afterwards
    };
    const Case cases[] = {
        {"settings table dropped", "ALTER TABLE basic RENAME TO aside",
         "ALTER TABLE aside RENAME TO basic",
         "The school information was not saved. Reason: no such table: basic.", "Hill School"},
        {"write refused",
         "CREATE TRIGGER refuse BEFORE UPDATE ON basic BEGIN SELECT RAISE(ABORT, "
         "'database or disk is full'); END",
         "DROP TRIGGER refuse",
         "The school information was not saved. Reason: database or disk is full.", "Hill School"},
        {"logo file gone", "", "",
         "The new logo could not be read from \"{logo}\", so the stored logo was kept; the other "
         "details were saved.",
         "Vale School"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::messages().clear();
        // Rewritten each pass so the case that deletes the file cannot affect a later pass.
        writePicture("new.png", test::pngBytes(Qt::red, QSize(3, 4)));
        DbConnection().exec(QStringLiteral("UPDATE basic SET SchoolName = 'Hill School'"));
        SchoolInfoWindow window;
        window.show();
        box(&window, "txtSchoolName")->setText(QStringLiteral("Vale School"));
        test::files().queueChoice(newLogoPath);
        click(&window, "New Logo");
        // The first character decides it: an empty string gives '\0', choosing the file deletion.
        if (*c.breakIt)
            DbConnection().exec(QString::fromLatin1(c.breakIt));
        else
            QFile::remove(newLogoPath);
        click(&window, "Update");
        // Mending lets the checks below read basic again after the table was renamed or the
        // trigger added.
        if (*c.mendIt)
            DbConnection().exec(QString::fromLatin1(c.mendIt));

        // {logo} becomes the chosen path with native separators, such as backslashes on Windows.
        EXPECT_EQ(test::messages().texts(),
                  QStringList{QString::fromUtf8(c.message).replace(
                      QStringLiteral("{logo}"), QDir::toNativeSeparators(newLogoPath))});
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(box(&window, "txtSchoolName")->text(), QStringLiteral("Vale School"));
        EXPECT_EQ(box(&window, "txtLogoMarker")->text(), newLogoPath);
        // The name is saved only when the database write itself worked, as in the deleted-logo
        // case, while the stored logo stays unchanged in all three.
        EXPECT_EQ(setting("SchoolName").toString(), QString::fromLatin1(c.savedName));
        EXPECT_EQ(setting("Logo").toByteArray(), storedLogo);
    }
}

TEST_F(SchoolInfoWindowTest, LogoIsScaledToFitItsBoxKeepingItsProportions) {
    const struct {
        const char* what;
        QSize picture;
    } cases[] = {
        {"wide", QSize(600, 200)},       {"tall", QSize(100, 400)},   {"small", QSize(5, 5)},
        {"box shaped", QSize(137, 161)}, {"one line", QSize(300, 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DbConnection().exec(QStringLiteral("UPDATE basic SET Logo = ?"),
                            {test::pngBytes(Qt::blue, c.picture)});
        SchoolInfoWindow window;
        window.show();
        auto* picture = window.findChild<QLabel*>(QStringLiteral("picLogo"));
        const QSize box = picture->size();
        // The device-independent size keeps the check valid on high-DPI screens, where the pixmap
        // has more device pixels.
        const QSize shown = picture->pixmap().deviceIndependentSize().toSize();
        // KeepAspectRatio can round a thin side to 0. In a 120x100 box, 300x1 gives 120x0, and
        // expandedTo raises it to 120x1.
        EXPECT_EQ(shown, c.picture.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
        // Fills the box one way, fits the other, and stands in its middle.
        EXPECT_TRUE(shown.width() == box.width() || shown.height() == box.height());
        EXPECT_LE(shown.width(), box.width());
        EXPECT_LE(shown.height(), box.height());
        EXPECT_EQ(picture->alignment(), Qt::AlignCenter);
    }
}

// A cancelled chooser leaves whatever was shown last: the stored blue logo and marker "logo", or
// the red pick and its path.
TEST_F(SchoolInfoWindowTest, CancelledChooserKeepsTheLogoShown) {
    const QString red = writePicture("red.png", test::pngBytes(Qt::red, QSize(8, 8)));
    const struct {
        const char* what;
        QStringList choices; // the last is cancelled
        QColor shown;
        QString marker;
    } cases[] = {
        {"before any choice", {QString()}, Qt::blue, QStringLiteral("logo")},
        {"after a choice", {red, QString()}, Qt::red, red},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SchoolInfoWindow window;
        window.show();
        for (const QString& choice : c.choices) {
            test::files().queueChoice(choice);
            click(&window, "New Logo");
        }
        auto* picture = window.findChild<QLabel*>(QStringLiteral("picLogo"));
        EXPECT_EQ(picture->pixmap().toImage().pixelColor(30, 30), c.shown);
        EXPECT_EQ(box(&window, "txtLogoMarker")->text(), c.marker);
    }
}

TEST_F(SchoolInfoWindowTest, LogoChooserStartsInThePicturesAndWarnsOfAnOversizedOne) {
    // Exactly at the limit, so no warning; the second picture is one pixel taller than the limit.
    const QString fits = writePicture(
        "fits.png", test::pngBytes(Qt::red, QSize(kLargestLogoSide, kLargestLogoSide)));
    const QString huge =
        writePicture("huge.png", test::pngBytes(Qt::red, QSize(20, kLargestLogoSide + 1)));
    SchoolInfoWindow window;
    window.show();
    test::files().queueChoice(fits);
    click(&window, "New Logo");
    EXPECT_TRUE(test::messages().texts().isEmpty());
    test::files().queueChoice(huge);
    click(&window, "New Logo");
    EXPECT_EQ(test::messages().texts(),
              QStringList{OversizedLogoWarning(QSize(20, kLargestLogoSide + 1))});
    EXPECT_TRUE(test::messages().texts().constFirst().contains(
        QStringLiteral("20 x %1 pixels").arg(kLargestLogoSide + 1)));

    ASSERT_EQ(test::files().asked().size(), 2);
    for (const test::ChooserRequest& asked : test::files().asked()) {
        EXPECT_EQ(asked.caption, QStringLiteral("Select your School's Insignia File"));
        EXPECT_EQ(asked.startFolder, PictureFolder());
        // Guards against the start folder merely equalling the test's own program folder.
        EXPECT_NE(asked.startFolder, folder.path());
        for (const char* pattern : {"*.png", "*.jpg", "*.gif", "*.bmp", "*.xpm"})
            EXPECT_TRUE(asked.filter.contains(QLatin1String(pattern))) << pattern;
    }
    // The oversized picture is still the new logo, stored as it is.
    click(&window, "Update");
    // The stored bytes equal the file's own, so the oversized logo was stored without rescaling.
    EXPECT_EQ(setting("Logo").toByteArray(), test::readFile(huge));
}

} // namespace
} // namespace qm
