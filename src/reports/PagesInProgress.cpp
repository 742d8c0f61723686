#include "reports/PagesInProgress.h"

#include "core/Messages.h"

#include <QCoreApplication>
#include <QLocale>
#include <QProgressDialog>

namespace qm {

namespace {

int showAfter = 1000;

QString pageText(const QString& doing, int page, int pages) {
    return QStringLiteral("%1 page %2 of %3...")
        .arg(doing, QLocale::c().toString(page), QLocale::c().toString(pages));
}

} // namespace

PagesInProgress::PagesInProgress(QWidget* parent, const QString& doing, int pages)
    : m_doing(doing) {
    // What stood over the window (a file or print dialog just closed) is
    // painted away before the work starts.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    m_dialog = new QProgressDialog(pageText(doing, 1, pages), QStringLiteral("Cancel"), 0, pages,
                                   parent ? parent->window() : nullptr);
    m_dialog->setObjectName(QStringLiteral("PagesInProgress"));
    m_dialog->setWindowTitle(QString::fromLatin1(Messages::kAppTitle));
    m_dialog->setWindowModality(Qt::WindowModal);
    m_dialog->setAutoClose(false);
    m_dialog->setAutoReset(false);
    m_dialog->setMinimumDuration(showAfter);
    m_dialog->setValue(0);
}

PagesInProgress::~PagesInProgress() {
    delete m_dialog;
}

bool PagesInProgress::pageDone(int done, int total) {
    if (!m_dialog)
        return false;
    // Before the dialog shows, the windows are painted here; once it stands,
    // setValue lets every event run, its Cancel button's included.
    if (!m_dialog->isVisible())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (done < total)
        m_dialog->setLabelText(pageText(m_doing, done + 1, total));
    m_dialog->setValue(done);
    return !m_dialog->wasCanceled();
}

int PagesInProgress::setShowAfter(int milliseconds) {
    const int previous = showAfter;
    showAfter = milliseconds;
    return previous;
}

} // namespace qm
