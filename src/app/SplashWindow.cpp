#include "app/SplashWindow.h"

#include "app/ProgramVersion.h"
#include "app/Startup.h"
#include "core/DbError.h"
#include "core/Failures.h"
#include "core/Log.h"
#include "core/Messages.h"
#include "ui/CenterFrame.h"
#include "ui/Colors.h"
#include "ui/Fonts.h"
#include "ui/Keys.h"
#include "ui/PainterThreads.h"
#include "ui/Twips.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QProgressBar>
#include <QWindow>

namespace qm {

SplashWindow::SplashWindow(QWidget* parent)
    : QWidget(parent, Qt::FramelessWindowHint | Qt::Tool), m_title(new QLabel(this)),
      m_version(new QLabel(this)), m_status(new QLabel(this)), m_progress(new QProgressBar(this)),
      m_handOverTimer(new QTimer(this)), m_progressTimer(new QTimer(this)) {
    setObjectName(QStringLiteral("frmSplash"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(twipsToPixels(QSize(8760, 5580)));

    m_title->setText(QStringLiteral("Quillmere"));
    m_title->setFont(designFont(QStringLiteral("Buckingham"), 27.75, true));
    m_title->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg(fromBgr(0x00C0FFC0).name()));
    m_title->setGeometry(twipRect(240, 2160, 4815, 2175));

    m_version->setFont(designFont(QStringLiteral("Verdana"), 9, true));
    m_version->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    m_version->move(twipsToPixels(QPoint(240, 4320)));

    m_status->setObjectName(QStringLiteral("status"));
    m_status->setFont(designFont(QStringLiteral("Verdana"), 9.75, true));
    m_status->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    m_status->setAlignment(Qt::AlignCenter);
    m_status->setGeometry(twipRect(120, 4680, 8460, 480));
    m_status->setVisible(false);

    m_progress->setRange(0, 100);
    m_progress->setTextVisible(false);
    m_progress->setGeometry(twipRect(240, 5160, 8295, 255));

    m_handOverTimer->setObjectName(QStringLiteral("handOverTimer"));
    m_handOverTimer->setInterval(kHandOverMs);
    m_handOverTimer->setSingleShot(true);
    m_progressTimer->setObjectName(QStringLiteral("progressTimer"));
    m_progressTimer->setInterval(kProgressMs);
    connect(m_handOverTimer, &QTimer::timeout, this, &SplashWindow::handOverNow);
    connect(m_progressTimer, &QTimer::timeout, this, &SplashWindow::tick);
    EscCloses(this);
}

bool SplashWindow::start() {
    // Painting the window needs the painter's threads.
    if (!KeepPainterThreads()) {
        Log::write(QStringLiteral("Start-up refused: the painter's threads could not be made."));
        Messages::show(NotEnoughMemoryToStart());
        return false;
    }
    m_version->setText(VersionText());
    m_version->adjustSize();
    m_progress->setEnabled(true);
    m_progress->setValue(0);
    StartupDisplay display;
    // Shown before the work, so that a large database does not mean seconds
    // of nothing; the status line and the bar follow the work.
    display.show = [this] {
        m_status->setVisible(true);
        CentreOnScreen(this);
        show();
        waitUntilPainted();
    };
    display.status = [this](const QString& text) {
        m_statusText = text;
        m_status->setText(text);
        showProgress();
    };
    display.progress = [this](int percent) {
        if (percent == m_progress->value())
            return;
        m_progress->setValue(percent);
        showProgress();
    };
    if (!RunStartupSteps(display)) {
        hide();
        return false;
    }
    m_status->setVisible(false);
    m_progress->setValue(0);
    m_handOverTimer->start();
    m_progressTimer->start();
    return true;
}

void SplashWindow::waitUntilPainted() {
    // The window system maps the window in its own time; the work waits for
    // that briefly, since a window shown but never painted shows nothing.
    QElapsedTimer waited;
    waited.start();
    while (windowHandle() && !windowHandle()->isExposed() && waited.elapsed() < 500)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
    repaint();
    showProgress();
}

void SplashWindow::showProgress() {
    // Only painting and the window system's own events: no key or click can
    // close the window while the work runs.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void SplashWindow::tick() {
    m_progress->setValue(qMin(m_progress->value() + 1, m_progress->maximum()));
    m_status->setText(m_statusText);
}

void SplashWindow::handOverNow() {
    m_progressTimer->stop();
    bool setUp = false;
    try {
        setUp = IsSchoolSetUp();
    } catch (const DbError& error) {
        // Ends start-up like a failed load step: the message, then no hand-over.
        LogFailure(QStringLiteral("The user accounts could not be read at start-up."), error);
        Messages::show(error.message());
        close();
        return;
    }
    Q_EMIT handOver(setUp);
    close();
}

void SplashWindow::paintEvent(QPaintEvent*) {
    // The background picture: a deep green wash under a white line at the top.
    QPainter painter(this);
    QLinearGradient wash(0, 0, 0, height());
    wash.setColorAt(0, fromBgr(0x00004000));
    wash.setColorAt(1, fromBgr(0x00002000));
    painter.fillRect(rect(), wash);
    painter.setPen(Qt::white);
    painter.drawLine(0, 0, twipsToPixels(3720), 0);
}

} // namespace qm
