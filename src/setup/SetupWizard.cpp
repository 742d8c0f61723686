/*
 * Runs the setup pages one at a time, holding the page on screen in m_current. Each page's next
 * and back signals build the neighbouring page by number. The first page can hand over to a
 * restore and the last page can finish. A page closed while still current emits abandoned.
 */
#include "setup/SetupWizard.h"

#include "ui/FormKeyboard.h"

namespace qm {

SetupWizard::SetupWizard(QObject* parent) : QObject(parent) {}

SetupWizard::~SetupWizard() {
    if (m_current) {
        SetupPage* page = m_current;
        // Cleared first, so any pageClosed reached during the delete does not emit abandoned.
        m_current = nullptr;
        delete page;
    }
}

void SetupWizard::start() {
    showPage(1);
}

void SetupWizard::showPage(int number) {
    // Back from page 1 asks for page 0, which does nothing.
    if (number < 1)
        return;
    SetupPage* page = nullptr;
    switch (number) {
    case 1: {
        auto* first = new SetupPage1;
        connect(first, &SetupPage1::restoreRequested, this,
                [this, first] { leaveFor(first, &SetupWizard::restoreRequested); });
        page = first;
        break;
    }
    case 2:
        page = new SetupPage2;
        break;
    case 3:
        page = new SetupPage3;
        break;
    case 4:
        page = new SetupPage4;
        break;
    case 5:
        page = new SetupPage5;
        break;
    // Any number from 6 up gives the last page.
    default: {
        auto* last = new SetupPage6;
        connect(last, &SetupPage6::finished, this,
                [this, last] { leaveFor(last, &SetupWizard::finished); });
        page = last;
        break;
    }
    }
    connect(page, &SetupPage::nextRequested, this, [this, number] { showPage(number + 1); });
    connect(page, &SetupPage::backRequested, this, [this, number] { showPage(number - 1); });
    connect(page, &SetupPage::closed, this, [this, page] { pageClosed(page); });

    FollowKeyboardConventions(page);
    // m_current moves to the new page before the old one closes, so pageClosed ignores the old
    // page instead of emitting abandoned.
    SetupPage* previous = m_current;
    m_current = page;
    page->show();
    if (previous)
        previous->close();
}

void SetupWizard::leaveFor(SetupPage* page, void (SetupWizard::*signal)()) {
    // Cleared before the signal and the close, so this close is not taken as abandoning.
    m_current = nullptr;
    Q_EMIT(this->*signal)();
    page->close();
}

void SetupWizard::pageClosed(SetupPage* page) {
    if (page != m_current)
        return; // handed over to another page or window
    m_current = nullptr;
    Q_EMIT abandoned();
}

} // namespace qm
