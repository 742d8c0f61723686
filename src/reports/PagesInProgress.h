#pragma once

#include "reports/ReportPainter.h"

#include <QPointer>
#include <QString>

class QProgressDialog;
class QWidget;

namespace qm {

// The progress of a print or an export, page by page: a dialog over the
// window that asked, shown once the work looks like taking more than about
// a second, with a button that stops it.  Until then, and between pages, the
// program's windows are painted and its timers run; the dialog keeps the
// user's hands off the windows while it stands.
class PagesInProgress {
public:
    // `doing`: "Printing", "Exporting".
    PagesInProgress(QWidget* parent, const QString& doing, int pages);
    ~PagesInProgress();
    PagesInProgress(const PagesInProgress&) = delete;
    PagesInProgress& operator=(const PagesInProgress&) = delete;

    // For ReportPainter: false once the user stopped the work.
    bool pageDone(int done, int total);
    PageProgress callback() {
        return [this](int done, int total) { return pageDone(done, total); };
    }

    // How long the work must look like taking before the dialog shows, in
    // milliseconds (tests show it at once).  Returns the previous value.
    static int setShowAfter(int milliseconds);

private:
    QString m_doing;
    QPointer<QProgressDialog> m_dialog;
};

} // namespace qm
