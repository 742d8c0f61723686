/*
 * Checks that, when a window replaces the current session or restores the whole database, the main
 * window announces it and each open window reloads, closes or stays as it should. Scene builds
 * sessions 2008 and 2009, takes a backup while 2008 is current, then makes 2009 current and adds
 * report type 99, which the backup lacks. It opens a set of windows and records which are open
 * when DataReplaced::happened fires. Each case drives one changing window (Change_session, NewSes
 * or FRM_RESTORE) through its controls. It then compares the messages, the title, the fee window's
 * reloads, the windows still open and that snapshot.
 */
#include "ScriptedServices.h"
#include "TempProgramFolder.h"
#include "app/MainWindow.h"
#include "core/Clock.h"
#include "core/SharedValues.h"
#include "db/Database.h"
#include "db/TableCopy.h"
#include "reports/ReportOptionsWindow.h"
#include "setup/BackupRestore.h"
#include "setup/Huffman.h"
#include "ui/DataReloadable.h"
#include "ui/DataReplaced.h"
#include "ui/StyledButton.h"
#include "ui/WindowRegistry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace qm {
namespace {

// A window with a student loaded: it reloads, and says from which session.
class FeeForm : public QWidget, public DataReloadable {
public:
    // Records the shared session at the moment of the call, so a case sees both that a reload
    // happened and that the shared value was already updated; a change to 2008 leaves {"2008"}.
    void reloadData() override { reloadedFrom.append(Shared().CurrentSession); }
    QStringList reloadedFrom;
};

// Sessions 2008 and 2009, 2009 current; a backup taken while 2008 was current;
// a main window with a reloading fee window, a plain record window, and the
// windows that hold less: About, a new user, Report Options with a type
// chosen, and school information.
class Scene {
public:
    // Order matters: the backup is made while the row says 2008, and only afterwards is 2009 made
    // current and type 99 added. A restore must therefore bring back session 2008 and one report
    // type fewer.
    Scene() {
        // backupFile() expects the backup named after this day, Backup5-1-2010.qbk.
        Clock::setToday(QDate(2010, 1, 5));
        Shared() = SharedValues{};
        Connection& db = DbConnection();
        db.exec(QStringLiteral("INSERT INTO tblsession (sessionName) VALUES ('2008'), ('2009')"));
        // Gives each session a table of its own name; the case whose table is gone drops "2008"
        // again.
        SelectInto(db, QStringLiteral("2008"), QStringLiteral("SesData"));
        SelectInto(db, QStringLiteral("2009"), QStringLiteral("SesData"));
        db.exec(QStringLiteral("UPDATE basic SET SchoolName = 'Hill School', CurrentSession = "
                               "'2008'"));
        clsHuffman coder;
        MakeBackup(coder, backups.path());
        db.exec(QStringLiteral("UPDATE basic SET CurrentSession = '2009'"));
        // A report type the backup does not have.
        db.exec(QStringLiteral("INSERT INTO rpttyp (rpttypid, rptname) VALUES (99, 'Late')"));
        // Mirrors the row written above, so the title starts as "Hill School:  Session 2009".
        Shared().SchoolName = QStringLiteral("Hill School");
        Shared().CurrentSession = QStringLiteral("2009");

        // Stud_fee and Modstud are added after RegisterWindows with test widgets. FeeForm reloads,
        // while the plain QWidget is not DataReloadable and is expected to close on any
        // replacement.
        main = std::make_unique<MainWindow>(
            [](WindowRegistry& registry) {
                RegisterWindows(registry);
                registry.add(QStringLiteral("Stud_fee"), WindowKind::Work,
                             [] { return new FeeForm; });
                registry.add(QStringLiteral("Modstud"), WindowKind::Work,
                             [] { return new QWidget; });
            },
            [](MainCommands&) {});
        main->show();
        // The cast relies on the Stud_fee factory above creating a FeeForm.
        fee = static_cast<FeeForm*>(main->registry().open(QStringLiteral("Stud_fee")));
        main->registry().open(QStringLiteral("Modstud"));
        for (const char* name : {"frmAbout", "NewUser", "SelRpt", "sch"})
            main->registry().open(QString::fromLatin1(name));
        reports = main->registry().find<ReportOptionsWindow>(QStringLiteral("SelRpt"));
        // The second type is chosen so each case can check that the same type stays selected and
        // that the lists keep their counts.
        reports->typeList()->setCurrentRow(1);
        chosenType = reports->typeList()->currentItem()->text();
        reports->chooseType(chosenType);
        templatesShown = reports->templateList()->count();
        typesShown = reports->typeList()->count();
        // Runs after the main window has dealt with its windows.
        QObject::connect(&DataReplaced::notifier(), &DataReplaced::happened, &listener,
                         [this](ReplacedData, QWidget*) {
                             openAtAnnouncement = main->registry().openWindows();
                         });
        // Scene's own setup must not count toward a case's expected messages.
        test::messages().clear();
    }
    // The main window and its windows are destroyed before the shared values and clock are cleared
    // for the next Scene.
    ~Scene() {
        main.reset();
        Shared() = SharedValues{};
        Clock::setToday({});
    }

    QString backupFile() const { return backups.filePath(QStringLiteral("Backup5-1-2010.qbk")); }

    test::TempProgramFolder folder;
    QTemporaryDir backups;
    std::unique_ptr<MainWindow> main;
    QPointer<FeeForm> fee;
    QPointer<ReportOptionsWindow> reports;
    QString chosenType;
    int templatesShown = 0;
    int typesShown = 0;
    // Only a context object for the connection above: destroying it with the Scene removes the
    // lambda that captures this.
    QObject listener;
    QStringList openAtAnnouncement;
};

// findText gives -1 for a name not in the box, which leaves no session selected.
void changeSession(Scene& scene, const QString& name) {
    QWidget* form = scene.main->registry().open(QStringLiteral("Change_session"));
    auto* box = form->findChild<QComboBox*>(QStringLiteral("cboSession"));
    box->setCurrentIndex(box->findText(name));
    form->findChild<StyledButton*>(QStringLiteral("Change"))->click();
}

void newSession(Scene& scene, bool makeDefault) {
    QWidget* form = scene.main->registry().open(QStringLiteral("NewSes"));
    QTest::keyClicks(form->findChild<QLineEdit*>(QStringLiteral("txtName")),
                     QStringLiteral("2010"));
    form->findChild<QCheckBox*>(QStringLiteral("chkDefault"))->setChecked(makeDefault);
    form->findChild<StyledButton*>(QStringLiteral("Create"))->click();
}

// The choice is queued before Command1 is clicked, because the scripted chooser hands back queued
// paths in order when asked.
void restore(Scene& scene, const QString& file) {
    QWidget* form = scene.main->registry().open(QStringLiteral("FRM_RESTORE"));
    test::files().queueChoice(file);
    form->findChild<QPushButton*>(QStringLiteral("Command1"))->click();
    form->findChild<StyledButton*>(QStringLiteral("Restore It !"))->click();
}

TEST(ReplacedDataTest, WindowsReloadOrCloseOnlyWhenSessionOrDatabaseIsReplaced) {
    struct Case {
        const char* name;
        QString changer;
        std::function<void(Scene&)> act;
        // expected: the session the fee window reloaded from, empty when untouched
        QString reloadedFrom;
        // Messages shown; a changing window stays open exactly when it showed at least one.
        int messages;
        // which was replaced, when something was
        std::optional<ReplacedData> replaced;
        // the session the main window's title names afterwards
        const char* titleSession;
    };
    const auto session = ReplacedData::Session;
    const auto database = ReplacedData::Database;
    const Case cases[] = {
        {"change to another session", "Change_session",
         [](Scene& s) { changeSession(s, QStringLiteral("2008")); }, "2008", 0, session, "2008"},
        {"change to the current session",
         "Change_session",
         [](Scene& s) { changeSession(s, QStringLiteral("2009")); },
         "",
         0,
         {},
         "2009"},
        {"change to a session whose table is gone",
         "Change_session",
         [](Scene& s) {
             // With its table gone, the change fails with one message, nothing is announced and
             // the title keeps 2009.
             DbConnection().exec(QStringLiteral("DROP TABLE \"2008\""));
             changeSession(s, QStringLiteral("2008"));
         },
         "",
         1,
         {},
         "2009"},
        {"new session made the default", "NewSes", [](Scene& s) { newSession(s, true); }, "2010", 0,
         session, "2010"},
        {"new session kept aside",
         "NewSes",
         [](Scene& s) { newSession(s, false); },
         "",
         0,
         {},
         "2009"},
        {"restore", "FRM_RESTORE", [](Scene& s) { restore(s, s.backupFile()); }, "2008", 0,
         database, "2008"},
        {"restore of a damaged backup",
         "FRM_RESTORE",
         [](Scene& s) {
             // Overwriting the backup with plain text makes the restore fail with one message and
             // no announcement.
             QFile file(s.backupFile());
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write("not a backup");
             file.close();
             restore(s, s.backupFile());
         },
         "",
         1,
         {},
         "2009"},
    };
    // Each case gets a fresh Scene, so one case's changes never reach the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene;
        c.act(scene);

        EXPECT_EQ(test::messages().shown().size(), c.messages);
        // The caption before any " - [window]" a maximised window adds.
        EXPECT_EQ(scene.main->windowTitle().section(QStringLiteral(" - ["), 0, 0),
                  QStringLiteral("Hill School:  Session ") + QString::fromLatin1(c.titleSession));
        // An empty optional never equals database, so newDatabase is false both when nothing is
        // replaced and when only the session is.
        const bool replaced = c.replaced.has_value();
        const bool newDatabase = c.replaced == database;
        ASSERT_FALSE(scene.fee.isNull());
        EXPECT_TRUE(scene.fee->isVisible());
        // Exactly one reload, from the new session, or none at all.
        EXPECT_EQ(scene.fee->reloadedFrom, replaced ? QStringList{c.reloadedFrom} : QStringList());
        const QStringList open = scene.main->registry().openWindows();
        EXPECT_EQ(open.contains(QStringLiteral("Modstud")), !replaced);
        // School information holds nothing of a session, but the database's settings row.
        EXPECT_EQ(open.contains(QStringLiteral("sch")), !newDatabase);
        // Windows that hold nothing stay as they are; Report Options reads a new database again.
        for (const char* kept : {"frmAbout", "NewUser", "SelRpt"})
            EXPECT_TRUE(open.contains(QString::fromLatin1(kept))) << kept;
        ASSERT_FALSE(scene.reports.isNull());
        EXPECT_EQ(scene.reports->typeList()->currentItem()->text(), scene.chosenType);
        EXPECT_EQ(scene.reports->templateList()->count(), scene.templatesShown);
        // After a restore the type list loses type 99: if six types were shown before, five
        // remain.
        EXPECT_EQ(scene.reports->typeList()->count(), scene.typesShown - (newDatabase ? 1 : 0));
        // The window that made the change is left to finish and close itself.
        // The dashboard, which the main window opened first, reloads too.
        QStringList atAnnouncement{QStringLiteral("info"), QStringLiteral("Stud_fee"),
                                   QStringLiteral("frmAbout"), QStringLiteral("NewUser"),
                                   QStringLiteral("SelRpt")};
        if (!newDatabase)
            atAnnouncement.append(QStringLiteral("sch"));
        atAnnouncement.append(c.changer);
        EXPECT_EQ(scene.openAtAnnouncement, replaced ? atAnnouncement : QStringList());
        // It closes itself after a change it made, and only after one.
        EXPECT_EQ(open.contains(c.changer), c.messages > 0);
    }
}

// The restored database names its own school: the title and the dashboard's
// caption both name it.
TEST(ReplacedDataTest, RestoreNamesTheRestoredSchoolInTheTitleAndTheDashboard) {
    // Name and title are first moved to Valley School by hand, so a restore that brought back Hill
    // School is visible in both.
    Scene scene;
    DbConnection().exec(QStringLiteral("UPDATE basic SET SchoolName = 'Valley School'"));
    Shared().SchoolName = QStringLiteral("Valley School");
    scene.main->RefreshMainCaption();
    QWidget* dashboard = scene.main->registry().find(QStringLiteral("info"));
    ASSERT_NE(dashboard, nullptr);
    // A dashboard that is not DataReloadable makes this reference cast throw std::bad_cast.
    dynamic_cast<DataReloadable&>(*dashboard).reloadData();
    const auto caption = [dashboard] {
        return dashboard->findChild<QLabel*>(QStringLiteral("Frame1"))->text();
    };
    ASSERT_EQ(caption(), QStringLiteral("Valley School at a Glance"));

    restore(scene, scene.backupFile());
    EXPECT_EQ(test::messages().shown().size(), 0);
    EXPECT_EQ(scene.main->windowTitle().section(QStringLiteral(" - ["), 0, 0),
              QStringLiteral("Hill School:  Session 2008"));
    EXPECT_EQ(caption(), QStringLiteral("Hill School at a Glance"));
}

} // namespace
} // namespace qm
