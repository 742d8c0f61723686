/*
 * Tests the window that restores the database from a backup file: its initial look, its prompt
 * when no usable file is chosen, a full restore, refusals of damaged or blocked backups, and
 * closing with Escape. The fixture fixes Clock's date at 2010-01-05, so a backup made by
 * MakeBackup into the separate temporary folder is found under the name returned by backupFile().
 * A fresh window is shown for each test and deleted in TearDown. Files are chosen by queuing a
 * path with the scripted chooser and clicking the window's Command1 button.
 */
#include "setup/WizardRestoreWindow.h"

#include "ScriptedServices.h"
#include "TempProgramFolder.h"
#include "TestFiles.h"
#include "core/Clock.h"
#include "core/ProgramFolder.h"
#include "db/Database.h"
#include "setup/BackupRestore.h"
#include "setup/Huffman.h"
#include "ui/StyledButton.h"

#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace qm {
namespace {

using test::readFile;
using test::writeFile;

// Adds a session row, giving the database content that differs before and after a backup.
void addSession(const QString& name) {
    DbConnection().exec(QStringLiteral("INSERT INTO tblsession (sessionName) VALUES (?)"), {name});
}

class WizardRestoreWindowTest : public ::testing::Test {
protected:
    // The date is fixed before MakeBackup runs, since backupFile() expects the backup's name to
    // match it. Without the temporary folder there is nowhere to put backups, so the test stops.
    void SetUp() override {
        Clock::setToday(QDate(2010, 1, 5));
        ASSERT_TRUE(backups.isValid());
        test::messages().clear();
        window = new WizardRestoreWindow;
        window->show();
    }
    void TearDown() override {
        // The window may already have deleted itself after a restore or Escape; then the QPointer
        // is null and delete does nothing.
        delete window;
        // Passes a null date in place of the fixed one, so later tests do not see 2010-01-05.
        Clock::setToday({});
        test::messages().clear();
    }

    QString backupFile() const { return backups.filePath(QStringLiteral("Backup5-1-2010.qbk")); }
    StyledButton* restoreButton() const {
        return window->findChild<StyledButton*>(QStringLiteral("Restore It"));
    }
    QLabel* label(const char* name) const {
        return window->findChild<QLabel*>(QString::fromLatin1(name));
    }
    // The queued path is returned to the window as if the user picked it in the chooser that
    // Command1 opens.
    void chooseFile(const QString& file) {
        test::files().queueChoice(file);
        window->findChild<QPushButton*>(QStringLiteral("Command1"))->click();
    }

    // The program folder comes first, so its database exists before anything uses it. coder is the
    // coder passed to MakeBackup.
    test::TempProgramFolder program;
    QTemporaryDir backups;
    clsHuffman coder;
    QPointer<WizardRestoreWindow> window;
};

TEST_F(WizardRestoreWindowTest, OpensEmptyWithItsTexts) {
    EXPECT_EQ(window->windowTitle(), "Restore Database from Backup");
    EXPECT_TRUE(window->isWindow());
    // Equal minimum and maximum sizes plus no min/max buttons give a fixed-size window.
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMinMaxButtonsHint);
    ASSERT_NE(restoreButton(), nullptr);
    EXPECT_TRUE(label("lblPath")->text().isEmpty());
    EXPECT_TRUE(label("lblStatus")->isVisible());
    EXPECT_TRUE(label("lblStatus")->text().isEmpty());
    EXPECT_FALSE(window->findChild<QProgressBar*>()->isVisible());
    QStringList texts;
    for (const QLabel* shown : window->findChildren<QLabel*>())
        texts << shown->text();
    EXPECT_TRUE(texts.contains("Select your Backup File and clik on 'Restore It'."));
    EXPECT_TRUE(texts.contains("Selected Back Up File Path"));
}

TEST_F(WizardRestoreWindowTest, NoFileChosenAsksForOne) {
    // Covers no choice at all and a chosen path that does not name a backup. Both get the same
    // prompt and leave the window open.
    const QStringList choices[] = {{}, {QStringLiteral("/somewhere/notes.txt")}};
    for (const QStringList& choice : choices) {
        if (!choice.isEmpty())
            chooseFile(choice.front());
        test::messages().clear();
        restoreButton()->click();
        ASSERT_EQ(test::messages().shown().size(), 1);
        EXPECT_EQ(test::messages().shown().front().text,
                  "Select Backup File Path and then Click Restore Button...");
        EXPECT_EQ(test::messages().shown().front().title, "Select Path ...");
        EXPECT_TRUE(window->isVisible());
    }
}

TEST_F(WizardRestoreWindowTest, AGoodBackupRestoresThenAsksForARestartAndCloses) {
    addSession(QStringLiteral("2010"));
    const QByteArray backedUp = readFile(ProgramFolder::database());
    MakeBackup(coder, backups.path());
    // Adding "2011" after the backup makes the live database differ from the backup. A byte-exact
    // match afterwards then proves the restore replaced it.
    addSession(QStringLiteral("2011"));
    test::messages().clear();
    QSignalSpy finished(window.data(), &WizardRestoreWindow::finished);

    chooseFile(backupFile());
    EXPECT_EQ(label("lblPath")->text(), backupFile());
    restoreButton()->click();

    EXPECT_EQ(test::messages().texts(),
              QStringList{"Database Restored.\r\n\r\n"
                          "Please restart your system for changes to take effect.\r\n"
                          "Thank You"});
    EXPECT_EQ(finished.count(), 1);
    // The window closes by deletion through the event loop, so QTRY_VERIFY keeps processing events
    // until the pointer turns null.
    QTRY_VERIFY(window.isNull());
    // The connection is closed before the database file's bytes are compared.
    CloseDatabase();
    EXPECT_EQ(readFile(ProgramFolder::database()), backedUp);
    // Both temporary files used during the restore are removed afterwards.
    for (const char* temp : {"Main_bk.mdb", "Master_Database_bk.mdb"})
        EXPECT_FALSE(QFile::exists(program.file(QLatin1String(temp)))) << temp;
}

TEST_F(WizardRestoreWindowTest, ADamagedBackupLeavesTheDatabaseAndTheWindow) {
    MakeBackup(coder, backups.path());
    QByteArray damaged = readFile(backupFile());
    // XOR-ing the middle byte changes it whatever its value, so the backup no longer decodes to
    // the original.
    damaged[damaged.size() / 2] = char(damaged[damaged.size() / 2] ^ 0x5A);
    writeFile(backupFile(), damaged);
    const QByteArray before = readFile(ProgramFolder::database());
    test::messages().clear();
    QSignalSpy finished(window.data(), &WizardRestoreWindow::finished);

    chooseFile(backupFile());
    restoreButton()->click();

    ASSERT_EQ(test::messages().shown().size(), 1);
    EXPECT_TRUE(test::messages().shown().front().text.startsWith("The database was not restored."));
    // After the failure, the database file is unchanged, the window stays usable and the status
    // label is cleared.
    EXPECT_EQ(readFile(ProgramFolder::database()), before);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(restoreButton()->isEnabled());
    EXPECT_TRUE(label("lblStatus")->text().isEmpty());
    EXPECT_EQ(finished.count(), 0);
}

// The wizard decodes into its own file: a folder standing in that file's way stops it.
TEST_F(WizardRestoreWindowTest, DecodesIntoTheWizardsOwnTemporaryFile) {
    MakeBackup(coder, backups.path());
    // The folder occupies the path of the temporary file the wizard decodes into, so the restore
    // cannot write there.
    ASSERT_TRUE(QDir(program.path()).mkdir(QStringLiteral("Master_Database_bk.mdb")));
    const QByteArray before = readFile(ProgramFolder::database());
    test::messages().clear();
    chooseFile(backupFile());
    restoreButton()->click();
    ASSERT_EQ(test::messages().shown().size(), 1);
    EXPECT_TRUE(test::messages().shown().front().text.startsWith("The database was not restored."));
    EXPECT_EQ(readFile(ProgramFolder::database()), before);
}

TEST_F(WizardRestoreWindowTest, EscClosesAndFinishes) {
    QSignalSpy finished(window.data(), &WizardRestoreWindow::finished);
    // Escape closes the window and emits finished without any message.
    QTest::keyClick(restoreButton(), Qt::Key_Escape);
    EXPECT_EQ(finished.count(), 1);
    QTRY_VERIFY(window.isNull());
    EXPECT_TRUE(test::messages().texts().isEmpty());
}

} // namespace
} // namespace qm
