/*
 * Builds the backup and restore windows and the folder list that serves the backup window. Both
 * work windows use one layout helper, own a clsHuffman coder whose Progress signal drives their
 * bar and status line, and run the coder under a CommandHold on their two buttons. While it runs,
 * LetWindowsRepaint lets the windows repaint but holds back user input. A backup remembers its
 * folder once today's file is there; a restore that succeeded refreshes the main title and
 * announces the replaced data before its window closes.
 */
#include "setup/BackupWindows.h"

#include "core/Clock.h"
#include "core/FileChooser.h"
#include "core/Messages.h"
#include "setup/BackupRestore.h"
#include "setup/Huffman.h"
#include "setup/NewSessionWindow.h"
#include "ui/ChildWindow.h"
#include "ui/Colors.h"
#include "ui/CommandHold.h"
#include "ui/DataReplaced.h"
#include "ui/FormParts.h"
#include "ui/Keys.h"
#include "ui/MainFrame.h"
#include "ui/RefusedBox.h"
#include "ui/RememberedFolders.h"
#include "ui/StyledButton.h"
#include "ui/WindowRegistry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>

namespace qm {

namespace {

// Its height, 3615, is the same design height that layOutFileWork gives the window, so the strip
// runs the window's full height from its top-left corner.
QLabel* pictureStrip(QWidget* window, const QString& name) {
    auto* picture = new QLabel(window);
    picture->setObjectName(name);
    picture->setPixmap(window->style()->standardIcon(QStyle::SP_DriveHDIcon).pixmap(64, 64));
    picture->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    parts::fillBackground(picture, detail::bgr(0x00800000));
    parts::placeAt(picture, 0, 0, 1215, 3615);
    return picture;
}

// The controls the backup and the restore window share.
struct FileWorkParts {
    QPushButton* choose;
    QProgressBar* bar;
    QLabel* status;
    StyledButton* action;
};

// Lays out a backup or restore window around its path box: the picture
// strip, the heading and prompt, the "..." button, the progress bar with its
// status line and the button that starts the work.
FileWorkParts layOutFileWork(QWidget* window, const QString& heading, const QString& prompt,
                             QWidget* path, const QString& action) {
    // The design size goes through twipsToPixels, and the numbers given to placeAt below are on
    // that same design grid, so the controls keep their design places.
    window->resize(twipsToPixels(QSize(7200, 3615)));
    parts::fillBackground(window, colors::kWhite);
    pictureStrip(window, QStringLiteral("Picture1"));

    const QFont bold = designFont(QStringLiteral("Verdana"), 8.25, true);
    parts::placeAt(parts::label(window, heading, bold, detail::bgr(0x00800000)), 1440, 240, 5535,
                   375);
    parts::placeAt(parts::label(window, prompt, bold), 1440, 840, 5535, 255);
    // The path box is a read-only line edit for the backup and a boxed label for the restore;
    // either gets the bold font here.
    path->setFont(bold);
    parts::placeAt(path, 1440, 1140, 4935, 315);

    // Value-initialised, so the four pointers start null before each is set below.
    FileWorkParts made{};
    made.choose = new QPushButton(QStringLiteral("..."), window);
    made.choose->setObjectName(QStringLiteral("Command1"));
    parts::placeAt(made.choose, 6435, 1140, 495, 315);
    made.bar = WorkProgressBar(window);
    parts::placeAt(made.bar, 1440, 1680, 5490, 255);
    made.status = parts::label(window, QString(), bold);
    made.status->setObjectName(QStringLiteral("lblStatus"));
    // Hidden like the bar from WorkProgressBar, until the work shows both.
    made.status->hide();
    parts::placeAt(made.status, 1440, 2010, 5490, 255);
    made.action = new StyledButton(action, window);
    parts::placeAt(made.action, 4680, 2640, 2250, 495);
    EscCloses(window);
    return made;
}

} // namespace

// The coder is a child of the window, so Qt deletes it with the window.
BackupWindow::BackupWindow(QWidget* parent) : QWidget(parent), m_coder(new clsHuffman(this)) {
    setObjectName(QStringLiteral("FRM_BACK_UP"));
    setWindowTitle(QStringLiteral("Back up Database ..."));
    m_path = parts::textBox(this, QStringLiteral("Text1"),
                            designFont(QStringLiteral("Verdana"), 8.25, true));
    // The path comes only through setBackupFolder, from a chooser or the folder window, never from
    // typing.
    m_path->setReadOnly(true);
    const FileWorkParts made =
        layOutFileWork(this, QStringLiteral("Select Path and Click on Create Backup."),
                       QStringLiteral("Select Path Where to Store Backup"), m_path,
                       QStringLiteral("Create Backup"));
    m_choose = made.choose;
    m_bar = made.bar;
    m_status = made.status;
    m_create = made.action;

    connect(m_choose, &QPushButton::clicked, this, &BackupWindow::ChooseBackupFolder);
    connect(m_create, &QPushButton::clicked, this, &BackupWindow::createBackup);
    connect(m_coder, &clsHuffman::Progress, this, &BackupWindow::showProgress);
}

// Starts at the folder already shown, or at the remembered one (else home) when the box is empty;
// a cancelled chooser returns empty and leaves the box unchanged.
void BackupWindow::ChooseBackupFolder() {
    const QString start =
        m_path->text().isEmpty() ? RememberedFolderOrHome(FolderUse::Backup) : m_path->text();
    const QString folder = FileChooser::folder(QStringLiteral("Select Path ..."), start);
    if (!folder.isEmpty())
        setBackupFolder(folder);
}

void BackupWindow::setBackupFolder(const QString& folder) {
    m_path->setText(folder);
}

void BackupWindow::createBackup() {
    // An empty path is refused with a message tied to the "..." button, and nothing else happens.
    if (m_path->text().isEmpty()) {
        RefuseBox(
            m_choose,
            MessageRequest{
                QStringLiteral("Select Backup File Path and then Click Create Backup Button..."),
                QStringLiteral("Select Backup Path ..."), MessageIcon::Information});
        return;
    }
    {
        // No other command may start while main.mdb is being read.
        CommandHold hold(this, {m_create, m_choose});
        m_status->show();
        m_bar->show();
        // MakeBackup shows its own success or failure message and returns nothing, so the check
        // below reads the disk for today's file instead.
        MakeBackup(*m_coder, m_path->text());
        // Reset so that the next run starts from an empty bar.
        m_bar->setValue(0);
        // The next backup, and any restore, start their choosers where this one went.
        if (QFileInfo::exists(BackupFileName(m_path->text(), Clock::today())))
            RememberFolder(FolderUse::Backup, m_path->text());
    }
    // Runs after the hold's scope has ended, and whatever the outcome, since the coder has already
    // told the user.
    closeWindow(this);
}

// The slot for the coder's Progress: the text is reset on every call, so a call with 57 shows
// "Compressing Database" with the bar at 57, and a call with 100 switches to the saving text.
void BackupWindow::showProgress(qint16 percent) {
    m_status->setText(QStringLiteral("Compressing Database"));
    m_bar->setValue(percent);
    if (m_bar->value() == 100)
        m_status->setText(QStringLiteral("Saving Compressed File ..."));
    // The coding runs on this thread, so without this the bar and text would not repaint until it
    // ended.
    LetWindowsRepaint();
}

QString ChooseBackupFile(const QString& caption) {
    const QString file = FileChooser::openFile(caption, QStringLiteral("Backup files (*.qbk)"),
                                               RememberedFolderOrHome(FolderUse::Backup));
    // The suffix is checked without regard to case, so "a.QBK" is returned and "a.zip" becomes
    // empty.
    return file.endsWith(QLatin1String(".qbk"), Qt::CaseInsensitive) ? file : QString();
}

QProgressBar* WorkProgressBar(QWidget* parent) {
    auto* bar = new QProgressBar(parent);
    bar->setObjectName(QStringLiteral("ProgressBar1"));
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->hide();
    return bar;
}

// Repaints only: input waits until the work is done.
void LetWindowsRepaint() {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

FolderChooserWindow::FolderChooserWindow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frm_sel_path"));
    setWindowTitle(QStringLiteral("Select Path ..."));
    resize(twipsToPixels(QSize(4680, 4560)));
    parts::fillBackground(this, colors::kWhite);

    const QFont bold = designFont(QStringLiteral("Verdana"), 8.25, true);
    m_folders = new QListWidget(this);
    m_folders->setObjectName(QStringLiteral("Dir1"));
    parts::placeAt(m_folders, 120, 120, 4335, 2655);
    QLabel* caption = parts::label(this, QStringLiteral("Current Selected Path ..."), bold);
    parts::placeAt(caption, 120, 2880, 4335, 255);
    m_path = parts::label(this, QString(), bold, detail::bgr(0x00800000));
    m_path->setObjectName(QStringLiteral("lblPath"));
    m_path->setWordWrap(true);
    parts::placeAt(m_path, 120, 3180, 4335, 495);
    auto* ok = new StyledButton(QStringLiteral("&Ok"), this);
    parts::placeAt(ok, 3000, 3840, 1455, 495);

    // A double click or Enter, as the desktop opens a folder.
    connect(m_folders, &QListWidget::itemActivated, this, &FolderChooserWindow::enter);
    connect(ok, &QPushButton::clicked, this, &FolderChooserWindow::accept);
    // If the remembered folder cannot be read, moveTo does nothing, and the list starts empty with
    // no folder set.
    moveTo(RememberedFolderOrHome(FolderUse::Backup));
}

void FolderChooserWindow::moveTo(const QString& folder) {
    const QDir dir(folder);
    // An unreadable folder is ignored, so the previous folder, label and list stay as they were.
    if (!dir.isReadable())
        return;
    m_folder = dir.absolutePath();
    m_path->setText(QDir::toNativeSeparators(m_folder));
    m_folders->clear();
    // entryList drops "." and "..", so ".." is added by hand first, except at the root, which has
    // no parent.
    if (!dir.isRoot())
        m_folders->addItem(QStringLiteral(".."));
    // Subfolders only, sorted by name.
    m_folders->addItems(dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name));
}

void FolderChooserWindow::enter(QListWidgetItem* item) {
    // cleanPath folds the step: "/home/a" with "..", for example, gives "/home/a/..", which
    // becomes "/home".
    moveTo(QDir::cleanPath(QDir(m_folder).filePath(item->text())));
}

void FolderChooserWindow::accept() {
    // The backup window may have been closed meanwhile; then there is nothing to fill.
    if (MainFrame* main = MainFrame::current()) {
        if (auto* backup = main->registry().find<BackupWindow>(QStringLiteral("FRM_BACK_UP")))
            backup->setBackupFolder(m_folder);
    }
    closeWindow(this);
}

RestoreWindow::RestoreWindow(QWidget* parent) : QWidget(parent), m_coder(new clsHuffman(this)) {
    setObjectName(QStringLiteral("FRM_RESTORE"));
    setWindowTitle(QStringLiteral("Restore Database ...."));
    // A boxed label that cannot be edited: only chooseBackupFile sets its text.
    m_path = parts::label(this, QString(), designFont(QStringLiteral("Verdana"), 8.25, true));
    m_path->setObjectName(QStringLiteral("lblPath"));
    m_path->setFrameShape(QFrame::Box);
    const FileWorkParts made = layOutFileWork(
        this, QStringLiteral("Select Backed Up File and Click on  Restore Button"),
        QStringLiteral("Selected Back Up File Path"), m_path, QStringLiteral("Restore It !"));
    m_choose = made.choose;
    m_bar = made.bar;
    m_status = made.status;
    m_restore = made.action;

    connect(m_choose, &QPushButton::clicked, this, &RestoreWindow::chooseBackupFile);
    connect(m_restore, &QPushButton::clicked, this, &RestoreWindow::restore);
    connect(m_coder, &clsHuffman::Progress, this, &RestoreWindow::showProgress);
}

void RestoreWindow::chooseBackupFile() {
    // A cancelled or non-.qbk choice clears the path, so Restore then refuses until a file is
    // chosen.
    m_path->setText(ChooseBackupFile(QStringLiteral("Restore Database ....")));
}

void RestoreWindow::restore() {
    if (m_path->text().isEmpty()) {
        RefuseBox(m_choose,
                  MessageRequest{
                      QStringLiteral("Select Backup File Path and then Click Restore Button..."),
                      QStringLiteral("Select Path ..."), MessageIcon::Information});
        return;
    }
    // Set inside the hold's scope and read after it ends, so the follow-up runs once the hold is
    // gone.
    bool restored = false;
    {
        // No other command may start while main.mdb is closed and replaced.
        CommandHold hold(this, {m_restore, m_choose});
        m_bar->show();
        m_status->show();
        // On failure RestoreDatabase has already shown its message and returns false.
        restored = RestoreDatabase(*m_coder, m_path->text());
        m_bar->setValue(0);
    }
    if (restored) {
        // The restored settings row may name another school or session.
        RefreshMainTitle();
        AnnounceDataReplaced(ReplacedData::Database, this);
        closeWindow(this);
        return;
    }
    // On failure the window stays open with the path kept, so the user can retry or choose another
    // file.
    m_bar->hide();
    m_status->hide();
}

// Same as the backup's showProgress, with the decoding words: at 100 the text switches to
// restoring.
void RestoreWindow::showProgress(qint16 percent) {
    m_status->setText(QStringLiteral("Uncompressing Database"));
    m_bar->setValue(percent);
    if (m_bar->value() == 100)
        m_status->setText(QStringLiteral("Restoring Uncompressed File ..."));
    LetWindowsRepaint();
}

} // namespace qm
