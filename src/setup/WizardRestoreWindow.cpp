/*
 * A fixed-size tool window that restores the database from a backup file. The user picks a file
 * with the "..." button, and "Restore It" runs RestoreDatabase with m_coder, whose Progress signal
 * drives the bar. While a restore runs, m_restoring makes another click do nothing and turns a
 * close into one that happens when the restore returns. finished is emitted only once, on the
 * first accepted close.
 */
#include "setup/WizardRestoreWindow.h"

#include "core/FileChooser.h"
#include "core/Messages.h"
#include "setup/BackupRestore.h"
#include "setup/BackupWindows.h"
#include "setup/Huffman.h"
#include "ui/Colors.h"
#include "ui/FormParts.h"
#include "ui/Keys.h"
#include "ui/RefusedBox.h"
#include "ui/StyledButton.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

namespace qm {

namespace {

constexpr int kWidth = 8400;
constexpr int kHeight = 4260;
constexpr int kStripWidth = 1215;

QFont verdana(double size, bool bold) {
    return designFont(QStringLiteral("Verdana"), size, bold);
}

} // namespace

WizardRestoreWindow::WizardRestoreWindow(QWidget* parent)
    // A tool window stays out of the task bar.
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      m_coder(new clsHuffman(this)) {
    setObjectName(QStringLiteral("Step1"));
    setWindowTitle(QStringLiteral("Restore Database from Backup"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(twipsToPixels(QSize(kWidth, kHeight)));
    parts::fillBackground(this, colors::kWhite);

    auto* strip = parts::colouredFrame(this, colors::kTextNavy, QStringLiteral("Picture1"));
    parts::placeAt(strip, 0, 0, kStripWidth, kHeight);
    auto* band = parts::colouredFrame(this, colors::kTextGreen, QStringLiteral("Picture2"));
    parts::placeAt(band, kStripWidth, 0, 120, kHeight);

    const QFont bold = verdana(8.25, true);
    QLabel* heading =
        parts::label(this, QStringLiteral("Select your Backup File and clik on 'Restore It'."),
                     verdana(9.75, true), colors::kTextNavy);
    parts::placeAt(heading, 1560, 180, 6600, 375);

    auto* frame = new QGroupBox(QStringLiteral("Select Backup File"), this);
    frame->setObjectName(QStringLiteral("Frame1"));
    frame->setFont(bold);
    parts::placeAt(frame, 1560, 660, 6600, 2640);

    QLabel* prompt = parts::label(frame, QStringLiteral("Selected Back Up File Path"), bold);
    parts::placeAt(prompt, 240, 360, 6120, 255);
    m_path = parts::label(frame, QString(), bold);
    m_path->setObjectName(QStringLiteral("lblPath"));
    m_path->setFrameShape(QFrame::Box);
    parts::placeAt(m_path, 240, 660, 5520, 315);
    m_choose = new QPushButton(QStringLiteral("..."), frame);
    m_choose->setObjectName(QStringLiteral("Command1"));
    parts::placeAt(m_choose, 5820, 660, 495, 315);

    m_bar = WorkProgressBar(frame);
    parts::placeAt(m_bar, 240, 1260, 6075, 255);
    m_status = parts::label(frame, QString(), bold);
    m_status->setObjectName(QStringLiteral("lblStatus"));
    parts::placeAt(m_status, 240, 1620, 6075, 255);

    m_restore = new StyledButton(QStringLiteral("Restore It"), this);
    parts::placeAt(m_restore, 5910, 3480, 2250, 495);

    connect(m_choose, &QPushButton::clicked, this, &WizardRestoreWindow::chooseBackupFile);
    connect(m_restore, &QPushButton::clicked, this, &WizardRestoreWindow::restore);
    connect(m_coder, &clsHuffman::Progress, this, &WizardRestoreWindow::showProgress);
    // Esc is routed through EscCloses, so it also reaches closeEvent, which defers it during a
    // restore.
    EscCloses(this);

    // The window opens at the top-left of the primary screen's available area rather than centred.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().topLeft());
}

void WizardRestoreWindow::chooseBackupFile() {
    // Whatever the chooser returns replaces the shown path. An empty result leaves restore()
    // refusing until a file is chosen.
    m_path->setText(ChooseBackupFile(QStringLiteral("Select Backup File")));
}

void WizardRestoreWindow::restore() {
    // This guard ignores a second request while RestoreDatabase is still running.
    if (m_restoring)
        return;
    if (m_path->text().isEmpty()) {
        RefuseBox(m_choose,
                  MessageRequest{
                      QStringLiteral("Select Backup File Path and then Click Restore Button..."),
                      QStringLiteral("Select Path ..."), MessageIcon::Information});
        return;
    }
    m_restoring = true;
    // Both buttons are disabled for the whole restore, so the path cannot change while it is in
    // use.
    m_restore->setEnabled(false);
    m_choose->setEnabled(false);
    m_bar->show();
    m_status->setText(QStringLiteral("Restoring Database...... Please Wait"));
    // The shared restore reports its own failures and leaves main.mdb as it was.
    const bool restored =
        RestoreDatabase(*m_coder, m_path->text(), QStringLiteral("Master_Database_bk.mdb"));
    // The bar is reset and the flag cleared before either outcome is handled, so a later close is
    // no longer deferred.
    m_bar->setValue(0);
    m_restoring = false;
    if (restored) {
        Messages::show(QStringLiteral("Database Restored.\r\n\r\n"
                                      "Please restart your system for changes to take effect.\r\n"
                                      "Thank You"));
        close();
        return;
    }
    // A close that closeEvent deferred during a failed restore takes effect now. A successful
    // restore closes the window anyway.
    if (m_closeWhenDone) {
        close();
        return;
    }
    // After a failure the window goes back to its idle state, so the user can choose again.
    m_bar->hide();
    m_status->clear();
    m_restore->setEnabled(true);
    m_choose->setEnabled(true);
}

void WizardRestoreWindow::closeEvent(QCloseEvent* event) {
    if (m_restoring) {
        // main.mdb is being replaced: the window goes once that is done.
        m_closeWhenDone = true;
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
    // m_finished ensures that finished is emitted at most once, even if close is called again.
    if (event->isAccepted() && !m_finished) {
        m_finished = true;
        Q_EMIT finished();
    }
}

void WizardRestoreWindow::showProgress(qint16 percent) {
    m_bar->setValue(percent);
    // LetWindowsRepaint is called after each value so the bar's change can be drawn while the
    // restore is running.
    LetWindowsRepaint();
}

} // namespace qm
