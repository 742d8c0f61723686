/*
 * Tests the dashboard window as MainWindow shows it: its placement and frame, how it stacks
 * beneath every other window, its figure labels, its picture strip and its refresh timer. SetUp
 * fixes the clock at 2025-06-14 and creates the 2025 and 2026 session tables. It stores one
 * student with April tuition 1500 and hostel 200, which makes April Totals Total 1700, and a
 * receipt of 80 dated today. Each test then builds the main window and finds the dashboard
 * registered as "info". TearDown destroys the main window and clears the fixed date.
 */
#include "dashboard/DashboardWindow.h"

#include "ScriptedServices.h"
#include "TempProgramFolder.h"
#include "UiTestUtil.h"
#include "app/MainWindow.h"
#include "app/Startup.h"
#include "core/Clock.h"
#include "core/CommandTable.h"
#include "core/SharedValues.h"
#include "db/Database.h"
#include "db/TableCopy.h"
#include "ui/DataReplaced.h"
#include "ui/Twips.h"
#include "ui/WindowRegistry.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace qm {
namespace {

class DashboardWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Fixes today, so that the receipt dated 2025-06-14 counts in Today Income.
        Clock::setToday(QDate(2025, 6, 14));
        Connection& db = DbConnection();
        SelectInto(db, QStringLiteral("2025"), QStringLiteral("SesData"));
        SelectInto(db, QStringLiteral("2026"), QStringLiteral("SesData"));
        db.exec(QStringLiteral(
            "INSERT INTO \"2025\" (vno, inschool, April, HApr) VALUES (1, 1, 1500, 200);"
            "INSERT INTO transactions (TransactionDate, DepositAmount) VALUES ('2025-06-14', 80)"));
        Shared().SchoolName = QStringLiteral("Hill School");
        Shared().CurrentSession = QStringLiteral("2025");
        // The main window is built only after the rows and the shared values are in place, because
        // its first refresh happens before it is shown.
        main = std::make_unique<MainWindow>();
        main->show();
        dashboard = main->registry().find<DashboardWindow>(QStringLiteral("info"));
        ASSERT_NE(dashboard, nullptr);
    }
    void TearDown() override {
        // The window and its dashboard are destroyed first, and only then is the fixed date
        // cleared.
        main.reset();
        Clock::setToday({});
    }

    test::TempProgramFolder folder;
    std::unique_ptr<MainWindow> main;
    DashboardWindow* dashboard = nullptr;
};

TEST_F(DashboardWindowTest, MainWindowShowsItRefreshedBorderlessAtTheTopLeft) {
    // The first refresh ran before it was shown.
    EXPECT_EQ(dashboard->figure(QStringLiteral("April Totals Total")), QStringLiteral("1700"));
    EXPECT_EQ(dashboard->figure(Figure::TodayIncome), QStringLiteral("80"));
    EXPECT_TRUE(dashboard->figure(Figure::DatabaseSize).startsWith("Database Size: "));
    auto* caption = dashboard->findChild<QLabel*>(QStringLiteral("Frame1"));
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->text(), QStringLiteral("Hill School at a Glance"));

    // The frame is borderless, not maximised, sits at the origin and has the size given by
    // twipsToPixels.
    QMdiSubWindow* frame = main->registry().subWindow(QStringLiteral("info"));
    EXPECT_EQ(frame->pos(), QPoint(0, 0));
    EXPECT_FALSE(frame->isMaximized());
    EXPECT_TRUE(frame->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(frame->size(), twipsToPixels(QSize(13620, 9990)));
    // Centred: 142 and 188 twips from the window's edges.
    EXPECT_EQ(caption->parentWidget()->pos(), twipsToPixels(QPoint(142, 188)));
    // Not in the System menu's list of windows.
    EXPECT_FALSE(main->registry().isListed(frame));
    // No window is listed yet. Opening frmAbout adds one entry, which shows the window list is
    // working and simply leaves the dashboard out.
    EXPECT_TRUE(main->windowListActions().isEmpty());
    main->registry().open(QStringLiteral("frmAbout"));
    EXPECT_EQ(main->windowListActions().size(), 1);
}

// QMdiArea::StackingOrder lists windows from the bottom to the top. So each newly opened window
// must come last and the dashboard first.
TEST_F(DashboardWindowTest, EveryOtherWindowOpensAboveIt) {
    // One of each kind: a work window, one that stays maximised, a fixed dialog.
    for (const char* name : {"Exp", "NewBank", "frmAbout"}) {
        SCOPED_TRACE(name);
        main->registry().open(QString::fromLatin1(name));
        QCoreApplication::processEvents();
        const QList<QMdiSubWindow*> stack = main->area()->subWindowList(QMdiArea::StackingOrder);
        ASSERT_FALSE(stack.isEmpty());
        EXPECT_EQ(stack.last(), main->registry().subWindow(QString::fromLatin1(name)));
        EXPECT_EQ(stack.first(), main->registry().subWindow(QStringLiteral("info")));
    }
}

// After each case, the window the user was working in must be active and stacked above the
// dashboard. Then every other window is closed, leaving the dashboard alone, and no message may
// have been shown.
TEST_F(DashboardWindowTest, TheWindowWorkedInStaysInFrontWhateverCloses) {
    const auto sub = [this](const char* name) {
        return main->registry().subWindow(QString::fromLatin1(name));
    };
    const auto open = [this](const char* name) {
        return main->registry().open(QString::fromLatin1(name));
    };
    const auto click = [](QWidget* form, const char* button) {
        auto* found = form->findChild<QPushButton*>(QString::fromLatin1(button));
        // ASSERT inside this lambda only leaves the lambda, so a missing button stops the click
        // but does not stop the case.
        ASSERT_NE(found, nullptr) << button;
        found->click();
    };
    struct Case {
        const char* what;
        std::function<void()> act;
        const char* worked; // the window that must be active and above the dashboard
    };
    // Written once before the cases, because the first case prints a preview from
    // MainCommand::TodaysTransactions.
    WriteDefaultTemplates();
    const Case cases[] = {
        {"a preview printed over a work window closes",
         [&] {
             open("Stud_fee");
             main->run(Command::run(MainCommand::TodaysTransactions));
             auto* preview = main->area()->activeSubWindow();
             ASSERT_NE(preview, sub("Stud_fee"));
             click(preview->widget(), "Close");
         },
         "Stud_fee"},
        {"Cancel in the camera window over the admission",
         [&] {
             open("newstud");
             click(open("frmImageCapture"), "Cancel");
         },
         "newstud"},
        {"a work window closes with another behind it",
         [&] {
             open("Exp");
             open("NewBank");
             sub("NewBank")->close();
         },
         "Exp"},
        {"a fixed dialog closes over a work window",
         [&] {
             open("NewStaff");
             open("frmAbout");
             sub("frmAbout")->close();
         },
         "NewStaff"},
        {"the dashboard is clicked while a window is open",
         [&] {
             open("NewStaff");
             main->area()->setActiveSubWindow(sub("info"));
         },
         "NewStaff"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.act();
        // Lets the activations and the closes queued by each case finish before the stack is read.
        test::settle();
        QMdiSubWindow* worked = sub(c.worked);
        ASSERT_NE(worked, nullptr);
        EXPECT_EQ(main->area()->activeSubWindow(), worked);
        const QList<QMdiSubWindow*> stack = main->area()->subWindowList(QMdiArea::StackingOrder);
        ASSERT_FALSE(stack.isEmpty());
        EXPECT_EQ(stack.first(), sub("info"));
        EXPECT_GT(stack.indexOf(worked), stack.indexOf(sub("info")));
        // Closes everything except the dashboard, so each case starts from the same single window.
        for (QMdiSubWindow* window : main->area()->subWindowList()) {
            if (window != sub("info"))
                window->close();
        }
        test::settle();
        EXPECT_EQ(main->area()->subWindowList().size(), 1);
        EXPECT_EQ(test::messages().texts().join(QLatin1Char('|')).toStdString(), "");
    }
}

// Puts the same text into every label. The width of the text in the label's font must fit its
// contents rectangle, and the font may shrink below the design size of 8.25 pt but never grow
// above it. designSize states whether every label could keep 8.25.
TEST_F(DashboardWindowTest, EveryFigureShowsWholeUpToTheLargestAmounts) {
    struct Case {
        const char* text;
        bool designSize; // fits every label in the design font
    };
    const Case cases[] = {
        {"0", true},
        {"1700", true},
        // A year total of a school of thousands of students.
        {"188969500", false},
        // An amount as stored, to fifteen significant digits, below zero.
        {"-99999999999.9999", false},
        // The largest amount the program holds.
        {"-922337203685477.5807", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        FigureTexts texts;
        for (const QString& name : AllFigures())
            texts.insert(name, QString::fromLatin1(c.text));
        dashboard->showFigures(texts);
        bool allDesign = true;
        for (const QString& name : AllFigures()) {
            SCOPED_TRACE(name.toStdString());
            auto* label = dashboard->findChild<QLabel*>(name);
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->text(), QString::fromLatin1(c.text));
            EXPECT_LE(QFontMetricsF(label->font()).horizontalAdvance(label->text()),
                      label->contentsRect().width());
            EXPECT_LE(label->font().pointSizeF(), 8.25);
            allDesign = allDesign && label->font().pointSizeF() == 8.25;
        }
        EXPECT_EQ(allDesign, c.designSize);
    }
    // A figure that fits again is shown in the design size again.
    dashboard->refresh();
    auto* april = dashboard->findChild<QLabel*>(QStringLiteral("April Totals Total"));
    ASSERT_NE(april, nullptr);
    EXPECT_EQ(april->text(), QStringLiteral("1700"));
    EXPECT_EQ(april->font().pointSizeF(), 8.25);
}

// Each photograph's geometry is given in twips relative to the strip. Image1 starts 1800 twips
// left of the strip and Image3 starts 120 twips above it, so both run past the strip's edges.
TEST_F(DashboardWindowTest, PictureStripHoldsThreePhotographsTheMiddleOneOnTop) {
    auto* strip = dashboard->findChild<QWidget*>(QStringLiteral("Frame7"));
    ASSERT_NE(strip, nullptr);
    const struct {
        const char* name;
        QRect twips;
    } boxes[] = {
        {"Image1", QRect(-1800, 0, 8415, 2775)},
        {"Image2", QRect(4320, 0, 4815, 2415)},
        {"Image3", QRect(8520, -120, 4815, 2895)},
    };
    for (const auto& box : boxes) {
        SCOPED_TRACE(box.name);
        auto* picture = strip->findChild<QLabel*>(QLatin1String(box.name));
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->geometry(),
                  twipRect(box.twips.x(), box.twips.y(), box.twips.width(), box.twips.height()));
        // Drawn at the size it is shown, so it fills its box.
        EXPECT_EQ(picture->pixmap().size(), picture->size());
    }
    // The middle photograph is the last child: painted above the others.
    const QList<QLabel*> pictures = strip->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
    ASSERT_FALSE(pictures.isEmpty());
    EXPECT_EQ(pictures.last()->objectName(), QStringLiteral("Image2"));
}

// A PauseDashboard stops the scheduled refresh for as long as it exists, and ending it schedules
// the refresh again. If resume finds the connection closed, the refresh stays stopped.
TEST_F(DashboardWindowTest, PauseStopsTheRefreshAndReleaseStartsAFreshInterval) {
    EXPECT_TRUE(dashboard->refreshScheduled());
    {
        PauseDashboard pause;
        EXPECT_FALSE(dashboard->refreshScheduled());
    }
    EXPECT_TRUE(dashboard->refreshScheduled());
    // A pause while the connection stays closed keeps it stopped.
    {
        PauseDashboard pause;
        CloseDatabase();
        pause.resume();
        EXPECT_FALSE(dashboard->refreshScheduled());
        OpenDatabase();
    }
}

TEST_F(DashboardWindowTest, EachTickRefreshesAndStartsAFreshInterval) {
    auto* timer = dashboard->findChild<QTimer*>(QStringLiteral("Timer1"));
    ASSERT_NE(timer, nullptr);
    // Timer1 is single-shot, so each tick has to start the next interval itself.
    EXPECT_EQ(timer->interval(), DashboardWindow::kRefreshInterval);
    EXPECT_TRUE(timer->isSingleShot());
    DbConnection().exec(QStringLiteral("UPDATE \"2025\" SET April = 1600"));
    // Firing after 1 ms runs a tick at once, and the wait ends when the updated April value of
    // 1600 appears.
    timer->start(1);
    EXPECT_TRUE(QTest::qWaitFor(
        [this] { return dashboard->figure(QStringLiteral("April Tuition Total")) == "1600"; }));
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), DashboardWindow::kRefreshInterval);
    // The time left is more than a second short of the full interval only if the timer was started
    // anew after the tick, not left running from before.
    EXPECT_GT(timer->remainingTime(), DashboardWindow::kRefreshInterval - 1000);
}

TEST_F(DashboardWindowTest, ReloadsWhenTheSessionChangesAndDetachesWhenDestroyed) {
    Shared().CurrentSession = QStringLiteral("2026");
    // After the session change is announced, the same window object is still registered as "info",
    // and it now shows the empty 2026 session as zeros.
    AnnounceDataReplaced(ReplacedData::Session, nullptr);
    ASSERT_EQ(main->registry().find(QStringLiteral("info")), dashboard);
    EXPECT_EQ(dashboard->figure(QStringLiteral("April Totals Total")), QStringLiteral("0"));
    EXPECT_EQ(dashboard->figure(QStringLiteral("April Hostel Total")), QStringLiteral("0"));

    main->registry().subWindow(QStringLiteral("info"))->close();
    // Runs the deferred deletion, so the dashboard is actually destroyed before the pause below is
    // created. The pause must then work without touching it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    PauseDashboard pause; // reaches no window once it is gone
}

} // namespace
} // namespace qm
