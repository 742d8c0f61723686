#pragma once

#include "setup/SetupWizardPages.h"

#include <QObject>
#include <QPointer>

namespace qm {

// Leads through the setup pages, one open at a time: a page that leads on
// shows the next page (loaded afresh) and then closes itself.
class SetupWizard : public QObject {
    Q_OBJECT
public:
    explicit SetupWizard(QObject* parent = nullptr);
    ~SetupWizard() override;

    // Shows page 1.
    void start();
    SetupPage* currentPage() const { return m_current; }

Q_SIGNALS:
    // Page 1 chose the restore: show the restore window (page 1 closes next).
    void restoreRequested();
    // "Finish" succeeded: show the main window (page 6 closes next).
    void finished();
    // A page was cancelled or closed by its close box; nothing is open now.
    void abandoned();

private:
    void showPage(int number);
    void leaveFor(SetupPage* page, void (SetupWizard::*signal)());
    void pageClosed(SetupPage* page);

    QPointer<SetupPage> m_current;
};

} // namespace qm
