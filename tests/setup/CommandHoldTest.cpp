#include "ScriptedServices.h"
#include "TempProgramFolder.h"
#include "app/MainWindow.h"
#include "core/Clock.h"
#include "core/SharedValues.h"
#include "db/Database.h"
#include "setup/BackupRestore.h"
#include "setup/BackupWindows.h"
#include "setup/Huffman.h"
#include "setup/HuffmanCodec.h"
#include "ui/DataReloadable.h"
#include "ui/StyledButton.h"
#include "ui/WindowRegistry.h"

#include <QFile>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>
#include <memory>

namespace qm {
namespace {

// The day is fixed so that the backup SetUp makes is named after it: backupFile looks for
// "Backup5-1-2010.qbk".
const QDate kDay(2010, 1, 5);

// Another open window with a button of its own; it outlives a restore.
class ExpenseForm : public QWidget, public DataReloadable {
public:
    // There is no data to reload; the override only satisfies DataReloadable.
    void reloadData() override {}
    ExpenseForm() {
        resize(200, 100);
        button = new QPushButton(QStringLiteral("Save"), this);
        // Counts every click that gets through. It must stay 0 while the work runs, and reach 2
        // afterwards from one click() and one mouseClick.
        connect(button, &QPushButton::clicked, this, [this] { ++clicks; });
    }
    QPushButton* button;
    int clicks = 0;
};

// Backup and Restore close their window when they succeed; FailedRestore leaves it open.
enum class Work { Backup, Restore, FailedRestore };

class CommandHoldTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The clock is set before MakeBackup so that the backup's file name carries kDay.
        Clock::setToday(kDay);
        ASSERT_TRUE(backups.isValid());
        main = std::make_unique<MainWindow>(
            [](WindowRegistry& registry) {
                RegisterWindows(registry);
                for (const char* name : {"newstud", "sch", "Stud_fee"})
                    registry.add(QString::fromLatin1(name), WindowKind::Work,
                                 [] { return new QWidget; });
                registry.add(QStringLiteral("Exp"), WindowKind::FixedDialog,
                             [] { return new ExpenseForm; });
            },
            [](MainCommands&) {});
        main->show();
        main->activateWindow();
        // Key clicks such as F6 and F2 reach the main window only once it is active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
        // The cast holds because the "Exp" factory always builds an ExpenseForm.
        expense = static_cast<ExpenseForm*>(main->registry().open(QStringLiteral("Exp")));
        clsHuffman coder;
        MakeBackup(coder, backups.path());
        // Any message shown while the backup was made is cleared, so each case's message count
        // starts at zero.
        test::messages().clear();
    }
    void TearDown() override {
        // The window goes first, while the clock and shared values it may use are still set; then
        // both are reset for the next test.
        main.reset();
        Clock::setToday({});
        Shared() = SharedValues{};
    }

    QString backupFile() const { return backups.filePath(QStringLiteral("Backup5-1-2010.qbk")); }

    // Every way to start a command elsewhere: a menu entry, a shortcut, a
    // tool-bar button, a click in another window.
    void tryOtherCommands() {
        main->menuAction({QStringLiteral("Add"), QStringLiteral("New Student")})->trigger();
        QTest::keyClick(main.get(), Qt::Key_F6);
        main->toolButton(QStringLiteral("Monthly Fee"))->click();
        // Both a programmatic click and a synthesized mouse click are tried, so either path
        // getting through a disabled window would raise clicks.
        expense->button->click();
        QTest::mouseClick(expense->button, Qt::LeftButton);
    }

    // These are the surfaces that must be disabled while work runs: the menu bar, both tool bars
    // and the expense form's MDI subwindow.
    QList<QWidget*> heldElsewhere() const {
        return {main->menuBar(), main->leftToolBar(), main->rightToolBar(),
                main->registry().subWindow(QStringLiteral("Exp"))};
    }

    test::TempProgramFolder folder;
    QTemporaryDir backups;
    std::unique_ptr<MainWindow> main;
    QPointer<ExpenseForm> expense;
};

TEST_F(CommandHoldTest, NothingElseRunsWhileTheDatabaseIsBackedUpOrRestored) {
    struct Case {
        const char* name;
        Work work;
        QString window;
        QString button;
        bool closesItself;
    };
    // closesItself decides how many windows stay open: 2 when the work window closes itself, 3
    // after the failed restore.
    const Case cases[] = {
        {"backup", Work::Backup, "FRM_BACK_UP", "Create Backup", true},
        {"restore", Work::Restore, "FRM_RESTORE", "Restore It !", true},
        {"failed restore", Work::FailedRestore, "FRM_RESTORE", "Restore It !", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::messages().clear();
        if (c.work == Work::FailedRestore) {
            // Decodes, with progress, into something that is no database.
            QFile file(backups.filePath(QStringLiteral("foreign.qbk")));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            QByteArray text;
            // This builds 20,000 bytes of letters from a to m. The file is long enough that
            // decoding reports progress, yet it decodes into something that is not a database.
            for (int i = 0; i < 20000; ++i)
                text.append(char('a' + i * i % 13));
            file.write(huffman::encode(text));
        }
        QWidget* form = main->registry().open(c.window);
        ASSERT_NE(form, nullptr);
        if (c.work == Work::Backup) {
            static_cast<BackupWindow*>(form)->setBackupFolder(backups.path());
        } else {
            // The choice is queued before Command1 is clicked, because that click asks the file
            // service which file to take.
            test::files().queueChoice(c.work == Work::Restore
                                          ? backupFile()
                                          : backups.filePath(QStringLiteral("foreign.qbk")));
            form->findChild<QPushButton*>(QStringLiteral("Command1"))->click();
        }
        // Guarded pointers are used because a work window that closes itself takes these buttons
        // with it; after the work they are dereferenced only when the window stays open.
        QPointer<StyledButton> start = form->findChild<StyledButton*>(c.button);
        QPointer<QPushButton> choose = form->findChild<QPushButton*>(QStringLiteral("Command1"));
        QSignalSpy loggedOut(main.get(), &MainWindow::loggedOut);

        // depth counts how deep the handler is running. If clicking start again inside it began a
        // second run of the work, Progress would fire before the first handler returned, depth
        // would reach 2, and nested would count it.
        int progressEvents = 0;
        int depth = 0;
        int nested = 0;
        QList<bool> enabledDuring;
        // form is the connection's context, so the lambda is disconnected when the work window is
        // destroyed.
        QObject::connect(form->findChild<clsHuffman*>(), &clsHuffman::Progress, form, [&] {
            ++progressEvents;
            if (++depth > 1)
                ++nested;
            for (QWidget* widget : heldElsewhere())
                enabledDuring.append(widget->isEnabled());
            // The states are recorded before the attempts, so one failed attempt cannot re-enable
            // something before it is checked.
            enabledDuring << start->isEnabled() << choose->isEnabled();
            tryOtherCommands();
            QTest::keyClick(main.get(), Qt::Key_F2); // log out
            main->close();                           // the title bar's close
            start->click();                          // the same work again
            --depth;
        });
        // Every check below runs right after this returns, so the whole work, with all its
        // Progress events, must finish inside this click.
        start->click();

        EXPECT_GT(progressEvents, 0);
        EXPECT_EQ(nested, 0);
        EXPECT_FALSE(enabledDuring.contains(true));
        EXPECT_EQ(loggedOut.count(), 0);
        // The dashboard stays open behind them.
        EXPECT_EQ(main->registry().openWindows().size(), c.closesItself ? 2 : 3);
        EXPECT_EQ(expense->clicks, 0);
        // A successful restore shows nothing; a backup and a failed restore each show exactly one
        // message.
        EXPECT_EQ(test::messages().shown().size(), c.work == Work::Restore ? 0 : 1);
        EXPECT_TRUE(main->isVisible());
        for (QWidget* widget : heldElsewhere())
            EXPECT_TRUE(widget->isEnabled()) << widget->objectName().toStdString();
        if (!c.closesItself) {
            EXPECT_TRUE(start->isEnabled());
            EXPECT_TRUE(choose->isEnabled());
            // The failed restore's window is closed by hand so that the list below matches in
            // every case.
            main->registry().subWindow(c.window)->close();
        }

        // Afterwards every way works again.
        tryOtherCommands();
        EXPECT_EQ(main->registry().openWindows(),
                  (QStringList{"info", "Exp", "newstud", "sch", "Stud_fee"}));
        EXPECT_EQ(expense->clicks, 2);
        for (const char* name : {"newstud", "sch", "Stud_fee"})
            main->registry().subWindow(QString::fromLatin1(name))->close();
        expense->clicks = 0;
    }
}

} // namespace
} // namespace qm
