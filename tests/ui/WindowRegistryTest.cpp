/*
 * Checks WindowRegistry, which opens named forms as subwindows of a QMdiArea inside a shown main
 * window. Each name is registered with a factory, a WindowKind and, optionally, what data the
 * window holds. open builds a form once per name and afterwards only brings it to the front.
 * Closing a window removes its name from the registry. The kind decides whether a window opens
 * maximised, stays maximised or is a fixed-size dialog. closeOrReloadHolders reacts to replaced
 * data by reloading or closing the windows that hold it. The fixture counts factory calls per name
 * in made, so a test can tell a fresh window from one brought to the front.
 */
#include "ui/WindowRegistry.h"

#include "UiTestUtil.h"
#include "ui/DataReloadable.h"
#include "ui/DataReplaced.h"

#include <QCloseEvent>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <gtest/gtest.h>
#include <memory>

namespace qm {
namespace {

class WindowRegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The main window owns the area once it is set as the central widget, so only the main
        // window needs an owning pointer.
        main = std::make_unique<QMainWindow>();
        area = new QMdiArea;
        main->setCentralWidget(area);
        main->resize(900, 700);
        test::showActive(main.get());
        // registry is declared after main, so it is destroyed first, while the area it was given
        // still exists.
        registry = std::make_unique<WindowRegistry>(area);
        addCounting(QStringLiteral("Stud_fee"), WindowKind::Work);
        addCounting(QStringLiteral("sch"), WindowKind::WorkStaysMaximised);
        addCounting(QStringLiteral("NewClass"), WindowKind::FixedDialog);
    }

    void addCounting(const QString& name, WindowKind kind) {
        // name is captured by value, so each factory counts under its own name; made[name] starts
        // at 0 the first time it is used.
        registry->add(name, kind, [this, name] {
            ++made[name];
            auto* form = new QWidget;
            // A known size lets the fixed-dialog test check that the registry kept it.
            form->resize(300, 200);
            return form;
        });
    }

    std::unique_ptr<QMainWindow> main;
    QMdiArea* area = nullptr;
    std::unique_ptr<WindowRegistry> registry;
    QHash<QString, int> made;
};

TEST_F(WindowRegistryTest, OpensOnceAndBringsTheOpenWindowToTheFront) {
    QWidget* fee = registry->open(QStringLiteral("Stud_fee"));
    ASSERT_NE(fee, nullptr);
    EXPECT_EQ(fee->objectName(), QStringLiteral("Stud_fee"));
    registry->open(QStringLiteral("NewClass"));
    EXPECT_EQ(area->activeSubWindow(), registry->subWindow(QStringLiteral("NewClass")));

    // A second open calls no factory, returns the same form and makes its frame active again,
    // while openWindows keeps the order of first opening.
    EXPECT_EQ(registry->open(QStringLiteral("Stud_fee")), fee);
    EXPECT_EQ(made[QStringLiteral("Stud_fee")], 1);
    EXPECT_EQ(area->activeSubWindow(), registry->subWindow(QStringLiteral("Stud_fee")));
    EXPECT_EQ(area->subWindowList().size(), 2);
    EXPECT_EQ(registry->find(QStringLiteral("Stud_fee")), fee);
    EXPECT_EQ(registry->openWindows(), (QStringList{"Stud_fee", "NewClass"}));
}

TEST_F(WindowRegistryTest, ClosedWindowIsForgottenAndReopensFresh) {
    registry->open(QStringLiteral("Stud_fee"));
    // Closing the frame is enough for find and openWindows to forget the name at once, before the
    // frame itself is deleted.
    registry->subWindow(QStringLiteral("Stud_fee"))->close();
    EXPECT_EQ(registry->find(QStringLiteral("Stud_fee")), nullptr);
    EXPECT_TRUE(registry->openWindows().isEmpty());

    test::settle(); // the closed one is deleted later
    // Deferred deletions are run so the closed frame is really gone; otherwise the area would
    // still list it and the count below would be 2.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_NE(registry->open(QStringLiteral("Stud_fee")), nullptr);
    EXPECT_EQ(made[QStringLiteral("Stud_fee")], 2);
    EXPECT_EQ(area->subWindowList().size(), 1);
}

TEST_F(WindowRegistryTest, UnknownNameOpensNothing) {
    EXPECT_EQ(registry->open(QStringLiteral("NoSuchWindow")), nullptr);
    EXPECT_EQ(registry->find(QStringLiteral("Stud_fee")), nullptr);
    EXPECT_TRUE(area->subWindowList().isEmpty());
}

TEST_F(WindowRegistryTest, WindowsOpenWithoutBlocking) {
    registry->open(QStringLiteral("Stud_fee"));
    registry->open(QStringLiteral("NewClass"));
    for (QMdiSubWindow* window : area->subWindowList())
        EXPECT_EQ(window->windowModality(), Qt::NonModal);
}

// Both work kinds open maximised. Only WorkStaysMaximised ignores showNormal and showMinimized;
// Stud_fee ends minimised.
TEST_F(WindowRegistryTest, WorkWindowsOpenMaximisedAndOnlySomeStayThatWay) {
    struct Case {
        const char* name;
        bool staysMaximised;
    };
    const Case cases[] = {{"Stud_fee", false}, {"sch", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        registry->open(QString::fromLatin1(c.name));
        QMdiSubWindow* window = registry->subWindow(QString::fromLatin1(c.name));
        EXPECT_TRUE(window->isMaximized());

        window->showNormal();
        test::settle();
        EXPECT_EQ(window->isMaximized(), c.staysMaximised);

        window->showMinimized();
        test::settle();
        EXPECT_EQ(window->isMaximized(), c.staysMaximised);
        EXPECT_EQ(window->isMinimized(), !c.staysMaximised);
        // Closed, so each case's window is checked without the other's frame still open.
        window->close();
    }
}

TEST_F(WindowRegistryTest, FixedDialogKeepsItsSizeAndHasNoMinMaxButtons) {
    QWidget* form = registry->open(QStringLiteral("NewClass"));
    QMdiSubWindow* window = registry->subWindow(QStringLiteral("NewClass"));
    test::settle();
    EXPECT_FALSE(window->isMaximized());
    EXPECT_EQ(form->size(), QSize(300, 200));
    // Equal minimum and maximum sizes leave the frame unable to be resized.
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(window->windowFlags() & Qt::WindowCloseButtonHint);
}

// A dialog opened over a maximised work window stays at its own size and becomes active, and the
// work window stays maximised behind it.
TEST_F(WindowRegistryTest, FixedDialogBesideAMaximisedWorkWindow) {
    registry->open(QStringLiteral("sch"));
    registry->open(QStringLiteral("NewClass"));
    test::settle();
    EXPECT_FALSE(registry->subWindow(QStringLiteral("NewClass"))->isMaximized());
    EXPECT_TRUE(registry->subWindow(QStringLiteral("sch"))->isMaximized());
    EXPECT_EQ(area->activeSubWindow(), registry->subWindow(QStringLiteral("NewClass")));
}

// A window holding data: it may refuse to close, and it may be able to reload.
class DataForm : public QWidget {
public:
    explicit DataForm(bool refusesClose) : m_refusesClose(refusesClose) {}
    int closeAsked = 0;

protected:
    void closeEvent(QCloseEvent* event) override {
        ++closeAsked;
        if (m_refusesClose)
            event->ignore();
    }

private:
    bool m_refusesClose;
};

// Adds DataReloadable, the interface the registry uses to reload instead of close; reloads counts
// the calls.
class ReloadingForm : public DataForm, public DataReloadable {
public:
    using DataForm::DataForm;
    void reloadData() override { ++reloads; }
    int reloads = 0;
};

// Each pass reports replaced data twice, first naming the changer by its form and then by its
// frame, so a window that is reloaded rather than closed counts 2 reloads per pass. For example,
// SelRpt holds database data: a new session leaves it untouched (0), while a new database reloads
// it (2). sch holds database data but cannot reload, so it stays open in the session pass and
// closes in the database pass. Session holders are reloaded or closed in both passes. The changer
// is never touched, and windows holding nothing are never touched.
TEST_F(WindowRegistryTest, ReplacedDataReloadsOrClosesTheWindowsThatHoldIt) {
    struct Case {
        const char* name;
        WindowHolds holds;
        bool reloads;
        bool refusesClose;
        // expected after two announcements of a new session, then of a new database
        bool staysOpen[2];
        int reloaded[2];
    };
    constexpr WindowHolds session = WindowHolds::SessionData;
    constexpr WindowHolds database = WindowHolds::DatabaseData;
    constexpr WindowHolds nothing = WindowHolds::Nothing;
    const Case cases[] = {
        {"Stud_fee", session, true, false, {true, true}, {2, 2}},
        {"Modstud", session, false, false, {false, false}, {0, 0}},
        {"Refuses", session, false, true, {false, false}, {0, 0}}, // goes all the same
        {"RefusingReloader", session, true, true, {true, true}, {2, 2}},
        {"sch", database, false, false, {true, false}, {0, 0}},
        {"SelRpt", database, true, false, {true, true}, {0, 2}},
        {"frmAbout", nothing, false, true, {true, true}, {0, 0}},
        {"NewUser", nothing, true, false, {true, true}, {0, 0}},
        {"Change_session", session, true, false, {true, true}, {0, 0}}, // the changer
    };
    const ReplacedData changes[] = {ReplacedData::Session, ReplacedData::Database};
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "new session" : "new database");
        // QPointer turns null once a form is deleted, which is how the checks below tell closed
        // windows from open ones.
        QHash<QString, QPointer<DataForm>> forms;
        for (const Case& c : cases) {
            const QString name = QString::fromLatin1(c.name);
            registry->add(
                name, WindowKind::Work,
                [c]() -> QWidget* {
                    if (c.reloads)
                        return new ReloadingForm(c.refusesClose);
                    return new DataForm(c.refusesClose);
                },
                c.holds);
            // Every factory in this test builds a DataForm or a ReloadingForm, so the cast holds.
            forms.insert(name, static_cast<DataForm*>(registry->open(name)));
        }
        // A window the registry did not open (a report preview, say) goes as well.
        QPointer<QMdiSubWindow> preview = area->addSubWindow(new QWidget);
        // Deleted on close, so once it is closed, preview turns null.
        preview->setAttribute(Qt::WA_DeleteOnClose);
        preview->show();

        // The changer may be named by its form or by its frame.
        const QString changer = QStringLiteral("Change_session");
        registry->closeOrReloadHolders(changes[pass], forms.value(changer));
        registry->closeOrReloadHolders(changes[pass], registry->subWindow(changer));
        // Closed windows are deleted later; running the deferred deletions now makes their
        // QPointers null before they are checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        QStringList expectedOpen;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const QString name = QString::fromLatin1(c.name);
            DataForm* form = forms.value(name);
            // Stops the pass at the first window whose fate is not the expected one, since the
            // checks after it would read a deleted form.
            ASSERT_EQ(form != nullptr, c.staysOpen[pass]);
            if (!form)
                continue;
            expectedOpen.append(name);
            EXPECT_TRUE(form->isVisible());
            // A window that stays open was never asked to close, not even once and then refused.
            EXPECT_EQ(form->closeAsked, 0);
            if (auto* reloading = dynamic_cast<ReloadingForm*>(form)) {
                EXPECT_EQ(reloading->reloads, c.reloaded[pass]);
            }
        }
        EXPECT_EQ(registry->openWindows(), expectedOpen);
        EXPECT_TRUE(preview.isNull());
        // Equal counts mean the preview and every closed window have left the area, not just the
        // registry.
        EXPECT_EQ(area->subWindowList().size(), expectedOpen.size());

        // The next pass starts with nothing open, refusing windows included.
        qDeleteAll(area->subWindowList());
        ASSERT_TRUE(registry->openWindows().isEmpty());
    }
}

} // namespace
} // namespace qm
