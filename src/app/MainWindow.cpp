#include "app/MainWindow.h"

#include "app/MainTitle.h"
#include "app/ProgramVersion.h"
#include "app/ToolBarPictures.h"
#include "core/CaptureHandOver.h"
#include "core/DbError.h"
#include "core/Failures.h"
#include "core/Log.h"
#include "core/Messages.h"
#include "core/ProgramFolder.h"
#include "core/SharedValues.h"
#include "db/Database.h"
#include "db/LeftoverFiles.h"
#include "menus/MenuBarKeys.h"
#include "menus/OwnerDrawnMenus.h"
#include "students/QtCameraSource.h"
#include "ui/Colors.h"
#include "ui/CommandHold.h"
#include "ui/DataReplaced.h"
#include "ui/Fonts.h"
#include "ui/StyledButton.h"
#include "ui/Twips.h"
#include "ui/WindowRegistry.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QShortcut>
#include <QStatusBar>
#include <QToolBar>
#include <algorithm>

namespace qm {

namespace {

const char* const kCaption = "caption";

// Tool-bar rows: a button, then its label, one row every 960 twips.
constexpr int kButtonTop = 240;
constexpr int kLabelTop = 840;
constexpr int kRowStep = 960;
constexpr int kButtonHeight = 615;
constexpr int kLabelHeight = 375;

// "&" marks a mnemonic in an action's text; the captions mean a plain ampersand.
QString actionText(const QString& caption) {
    QString text = caption;
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QString captionOf(const QAction* action) {
    return action->property(kCaption).toString();
}

} // namespace

MainWindow::MainWindow(const WindowRegistration& registerWindows,
                       const CommandRegistration& registerCommands, QWidget* parent)
    : QMainWindow(parent) {
    setObjectName(QStringLiteral("MDIForm1"));
    resize(twipsToPixels(QSize(10365, 8550)));
    setWindowState(Qt::WindowMaximized);

    m_area = new QMdiArea(this);
    m_area->setObjectName(QStringLiteral("MDIClient"));
    m_area->setBackground(colors::kMainBackground);
    setCentralWidget(m_area);
    m_title = new MainTitle(this, m_area);
    m_registry = new WindowRegistry(m_area, this);
    m_previewSink = std::make_unique<WindowPreviewSink>(m_area);
    m_previousSink = ReportControl::setPreviewSink(m_previewSink.get());
    if (registerWindows)
        registerWindows(*m_registry);
    if (registerCommands)
        registerCommands(m_commands);

    buildMenus();
    AttachOwnerDrawnMenus(menuBar());
    FollowMenuBarKeys(menuBar());
    // Ctrl+F4 closes the window in front as its close button does, asking what that asks.
    auto* closeInFront = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F4), this);
    connect(closeInFront, &QShortcut::activated, this, &MainWindow::closeActiveWindow);
    m_left = buildToolBar(QStringLiteral("CoolBar1"), Qt::LeftToolBarArea, 855, 855,
                          CommandTable::leftToolBar(), 0);
    m_right = buildToolBar(QStringLiteral("CoolBar2"), Qt::RightToolBarArea, 960, 975,
                           CommandTable::rightToolBar(), int(CommandTable::leftToolBar().size()));
    buildStatusBar();
    // Windows must not hold on to data of a session or database that was replaced.
    connect(&DataReplaced::notifier(), &DataReplaced::happened, m_registry,
            &WindowRegistry::closeOrReloadHolders);
    // The picture windows' "Take Pic" opens the camera window here.
    m_cameras = std::make_unique<QtCameraSource>();
    Camera::setDefaultSource(m_cameras.get());
    CaptureHandOver::setCameraOpener([this] { openWindow(QStringLiteral("frmImageCapture")); });
    setCurrent(this);
}

MainWindow::~MainWindow() {
    // The frame's last events, as it goes, are no longer the title's business.
    delete m_title;
    ReportControl::setPreviewSink(m_previousSink);
    CaptureHandOver::setCameraOpener({});
    Camera::setDefaultSource(nullptr);
    if (MainFrame::current() == this)
        setCurrent(nullptr);
}

MainWindow* MDIForm1() {
    return dynamic_cast<MainWindow*>(MainFrame::current());
}

void MainWindow::RefreshMainCaption() {
    m_title->setCaption(Shared().SchoolName + QStringLiteral(":  Session ") +
                        Shared().CurrentSession);
}

namespace {

// Menu entries, buttons and subsystems' own slots reach windows and handlers
// through here: nothing they throw may leave the signal that started them.
template <class Work> void guarded(const QString& what, const Work& work) {
    try {
        work();
    } catch (const DbError& error) {
        ShowFailure(what, error);
    } catch (const std::exception& error) {
        Log::write(what + QLatin1Char(' ') + QString::fromUtf8(error.what()));
        Messages::showError(what);
    }
}

} // namespace

void MainWindow::run(const Command& command) {
    // A backup or restore is reading or replacing the database.
    if (CommandHold::active())
        return;
    guarded(QStringLiteral("The command could not be carried out."),
            [this, &command] { dispatch(command); });
}

void MainWindow::dispatch(const Command& command) {
    switch (command.kind) {
    case Command::Kind::Nothing:
        return;
    case Command::Kind::OpenWindow:
        openWindow(command.window);
        return;
    case Command::Kind::Main:
        break;
    }
    switch (command.main) {
    case MainCommand::LogOut:
        logOut();
        return;
    case MainCommand::Exit:
        exitProgram();
        return;
    case MainCommand::CompactAndRepair:
        compactAndRepair();
        return;
    default:
        m_commands.run(*this, command);
        return;
    }
}

QList<QWidget*> MainWindow::commandSurfaces(QWidget* worker) const {
    QList<QWidget*> surfaces{menuBar(), m_left, m_right};
    for (QMdiSubWindow* window : m_area->subWindowList()) {
        if (!worker || !window->isAncestorOf(worker))
            surfaces.append(window);
    }
    return surfaces;
}

void MainWindow::openWindow(const QString& name) {
    if (!m_registry->knows(name)) {
        ShowNotAvailable();
        return;
    }
    guarded(QStringLiteral("The window could not be opened."),
            [this, &name] { m_registry->open(name); });
}

void MainWindow::logOut() {
    Q_EMIT loggedOut();
    // The child windows hide with the frame and come back as they were.
    hide();
}

void MainWindow::closeActiveWindow() {
    // The backdrop has no close button.
    QMdiSubWindow* window = m_area->activeSubWindow();
    if (window && m_registry->isListed(window))
        window->close();
}

void MainWindow::exitProgram() {
    close();
}

void MainWindow::compactAndRepair() {
    PauseDashboard pause;
    try {
        const CompactionReport report = CompactAndRepair();
        if (report.notPutBack) {
            // What lies under main.mdb's name is not the school's database:
            // nothing more is done in it.
            Messages::show(report.notPutBack->message() +
                           QStringLiteral("\r\nThe program closes now."));
            close();
            return;
        }
        if (report.damage) {
            // One message, whether or not the reopen took the file: running
            // on without a word would hide the damage until a query fails.
            Messages::show(report.damage->message() +
                           QStringLiteral("\r\nThe database was not compacted.") +
                           RestoreAdvice(ProgramFolder::databaseFile(), QStringLiteral(" "),
                                         QStringLiteral("Restore Database in the Tools menu.")));
            return;
        }
        // The copy gives new row ids to tables without a key of their own.
        AnnounceDataReplaced(ReplacedData::Database, this);
        if (report.failure) {
            // What to do about the disk or the folder, as a backup says it.
            const QString advice = FileFaultAdvice(*report.failure).trimmed();
            Messages::show(report.failure->message() +
                           QStringLiteral("\r\nThe database is as it was.") +
                           (advice.isEmpty() ? QString() : QStringLiteral("\r\n") + advice));
        }
    } catch (const DbError& error) {
        // The database could not be opened again: say so rather than run on without it.
        ShowFailure(QStringLiteral("The database could not be opened again after compacting it."),
                    error);
    }
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!m_loaded)
        load();
}

void MainWindow::load() {
    m_loaded = true;
    RefreshMainCaption();
    // The dashboard is optional: without one registered the frame stays empty.
    const QString dashboard = QStringLiteral("info");
    if (m_registry->knows(dashboard))
        openWindow(dashboard);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // Closing would close the database under a backup or restore.
    if (CommandHold::active()) {
        event->ignore();
        return;
    }
    QList<QPointer<QMdiSubWindow>> open;
    for (QMdiSubWindow* window : m_area->subWindowList())
        open.append(window);
    for (const QPointer<QMdiSubWindow>& window : open) {
        // A window that refuses to close keeps the program running with the database open.
        if (window && !window->close()) {
            event->ignore();
            return;
        }
    }
    CloseDatabase();
    event->accept();
}

void MainWindow::buildMenus() {
    for (const MenuEntry& entry : CommandTable::menus()) {
        QMenu* menu = menuBar()->addMenu(actionText(entry.caption));
        menu->menuAction()->setProperty(kCaption, entry.caption);
        addEntries(menu, entry.entries);
        if (!m_systemMenu)
            m_systemMenu = menu;
    }
    connect(m_systemMenu, &QMenu::aboutToShow, this, &MainWindow::refreshWindowList);
}

void MainWindow::addEntries(QMenu* menu, const QList<MenuEntry>& entries) {
    // Separators around hidden entries stay visible, several in a row included.
    menu->setSeparatorsCollapsible(false);
    for (const MenuEntry& entry : entries) {
        QAction* action = nullptr;
        switch (entry.kind) {
        case MenuEntry::Kind::Separator:
            action = menu->addSeparator();
            break;
        case MenuEntry::Kind::SideBar:
            // Drawn as the popup's side bar by the owner-drawn menus; never an entry.
            action = menu->addAction(entry.caption);
            action->setVisible(false);
            break;
        case MenuEntry::Kind::Popup: {
            QMenu* popup = menu->addMenu(actionText(entry.caption));
            addEntries(popup, entry.entries);
            action = popup->menuAction();
            break;
        }
        case MenuEntry::Kind::Command: {
            action = menu->addAction(actionText(entry.caption));
            if (!entry.shortcut.isEmpty())
                action->setShortcut(QKeySequence(entry.shortcut));
            const Command command = entry.command;
            connect(action, &QAction::triggered, this, [this, command] { run(command); });
            break;
        }
        }
        action->setProperty(kCaption, entry.caption);
        if (entry.hidden)
            action->setVisible(false);
    }
}

QAction* MainWindow::menuAction(const QStringList& captions) const {
    QList<QAction*> actions = menuBar()->actions();
    QAction* found = nullptr;
    for (const QString& caption : captions) {
        found = nullptr;
        for (QAction* action : actions) {
            if (!action->isSeparator() && captionOf(action) == caption) {
                found = action;
                break;
            }
        }
        if (!found)
            return nullptr;
        actions = found->menu() ? found->menu()->actions() : QList<QAction*>();
    }
    return found;
}

void MainWindow::refreshWindowList() {
    for (QAction* action : std::as_const(m_windowList)) {
        m_systemMenu->removeAction(action);
        delete action;
    }
    m_windowList.clear();
    QList<QMdiSubWindow*> windows = m_area->subWindowList();
    windows.removeIf([this](const QMdiSubWindow* window) { return !m_registry->isListed(window); });
    if (windows.isEmpty())
        return;
    m_windowList.append(m_systemMenu->addSeparator());
    for (QMdiSubWindow* window : windows) {
        QAction* action = m_systemMenu->addAction(actionText(window->windowTitle()));
        action->setCheckable(true);
        action->setChecked(window == m_area->activeSubWindow());
        QPointer<QMdiSubWindow> target(window);
        connect(action, &QAction::triggered, this, [this, target] {
            if (!target)
                return;
            if (target->isMinimized())
                target->showNormal();
            m_area->setActiveSubWindow(target);
        });
        m_windowList.append(action);
    }
}

QList<QAction*> MainWindow::windowListActions() {
    refreshWindowList();
    QList<QAction*> entries;
    for (QAction* action : std::as_const(m_windowList)) {
        if (!action->isSeparator())
            entries.append(action);
    }
    return entries;
}

QToolBar* MainWindow::buildToolBar(const QString& name, Qt::ToolBarArea where, int widthTwips,
                                   int buttonWidthTwips, const QList<ToolBarButton>& buttons,
                                   int firstPicture) {
    auto* bar = new QToolBar(name, this);
    bar->setObjectName(name);
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setContextMenuPolicy(Qt::PreventContextMenu);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->layout()->setContentsMargins(0, 0, 0, 0);
    bar->layout()->setSpacing(0);

    auto* band = new QWidget(bar);
    band->setObjectName(name + QStringLiteral("Band"));
    const int rows = int(buttons.size());
    band->setFixedSize(twipsToPixels(QSize(std::max(widthTwips, buttonWidthTwips),
                                           kLabelTop + kRowStep * (rows - 1) + kLabelHeight)));

    const QFont labelFont = designFont(QStringLiteral("Tahoma"), 8.25, true);
    for (int k = 0; k < rows; ++k) {
        const ToolBarButton& entry = buttons.at(k);
        auto* button = new StyledButton(QString(), band);
        button->setObjectName(entry.label);
        // The label keeps its caption; the key is told where the pointer rests.
        button->setToolTip(entry.label + QStringLiteral(" (") +
                           entry.keys.toString(QKeySequence::NativeText) + QLatin1Char(')'));
        button->setFocusPolicy(Qt::NoFocus);
        button->setGeometry(
            twipRect(0, kButtonTop + kRowStep * k, buttonWidthTwips, kButtonHeight));
        button->setFaceColor(colors::kButtonFace);
        button->setCaptionColor(entry.label == QStringLiteral("Transaction Reports")
                                    ? colors::kBlack
                                    : colors::kTextDarkGreen);
        button->setPicture(ToolBarPicture(firstPicture + k));
        const Command command = entry.command;
        connect(button, &StyledButton::clicked, this, [this, command] { run(command); });
        // The button takes no focus: its key reaches it from any window inside.
        auto* key = new QShortcut(entry.keys, this);
        key->setObjectName(QStringLiteral("key ") + entry.label);
        connect(key, &QShortcut::activated, this, [this, command] { run(command); });

        auto* label = new QLabel(entry.label, band);
        label->setObjectName(QStringLiteral("label ") + entry.label);
        label->setGeometry(twipRect(0, kLabelTop + kRowStep * k, buttonWidthTwips, kLabelHeight));
        label->setFont(labelFont);
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        // Tool bars paint in the button roles; the labels keep their own.
        label->setBackgroundRole(QPalette::Window);
        label->setForegroundRole(QPalette::WindowText);
        label->setAutoFillBackground(true);
        QPalette palette = label->palette();
        palette.setColor(QPalette::Window, colors::kTextDarkGreen);
        palette.setColor(QPalette::WindowText, colors::kWhite);
        label->setPalette(palette);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    bar->addWidget(band);
    bar->setFixedWidth(band->width());
    addToolBar(where, bar);
    return bar;
}

StyledButton* MainWindow::toolButton(const QString& label) const {
    for (QToolBar* bar : {m_left, m_right}) {
        if (auto* button = bar->findChild<StyledButton*>(label))
            return button;
    }
    return nullptr;
}

void MainWindow::buildStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar1"));
    bar->setSizeGripEnabled(false);
    const QString panels[] = {
        QStringLiteral("Quillmere"),
        VersionText(),
        QStringLiteral("F2: Log out"),
        QStringLiteral("F3: Exit"),
    };
    int index = 1;
    for (const QString& text : panels) {
        auto* panel = new QLabel(text, bar);
        panel->setObjectName(QStringLiteral("Panel%1").arg(index++));
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(QFrame::Sunken);
        panel->setContentsMargins(4, 0, 4, 0);
        bar->addWidget(panel, index == 2 ? 1 : 0);
    }
}

} // namespace qm
