/*
 * Builds the window that makes a new session and lists the stored ones, then hands the typed name
 * and the default choice to SessionCreator. ShowSessionChange makes the callback the creator runs
 * after it has saved a new default session: the callback refreshes the main title and, when the
 * shared current session really moved, announces replaced session data from the window that made
 * the change.
 */
#include "setup/NewSessionWindow.h"

#include "core/DbError.h"
#include "core/Failures.h"
#include "core/Messages.h"
#include "core/SharedValues.h"
#include "db/Database.h"
#include "setup/Sessions.h"
#include "ui/ChildWindow.h"
#include "ui/DataReplaced.h"
#include "ui/DigitsOnly.h"
#include "ui/Fonts.h"
#include "ui/FormParts.h"
#include "ui/MainFrame.h"
#include "ui/ReadingOrder.h"
#include "ui/StyledButton.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

namespace qm {

void RefreshMainTitle() {
    // No main frame may exist yet, and then nothing is refreshed.
    if (MainFrame* main = MainFrame::current())
        main->RefreshMainCaption();
}

SessionShown ShowSessionChange(QWidget* changer) {
    // `before` is the current session when the callback is made, not when it runs. CreateSession
    // makes it just before the creator can change the shared value, so the later comparison sees
    // whether the session moved.
    return [changer, before = Shared().CurrentSession] {
        RefreshMainTitle();
        if (Shared().CurrentSession != before)
            AnnounceDataReplaced(ReplacedData::Session, changer);
    };
}

NewSessionWindow::NewSessionWindow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("NewSes"));
    setWindowTitle(QStringLiteral("Create New Session"));
    const QFont font = designFont(QStringLiteral("Verdana"), 8.25);
    const QFont bold = designFont(QStringLiteral("Verdana"), 8.25, true);
    setFont(font);
    resize(twipsToPixels(QSize(7200, 3600)));

    QLabel* instruction = parts::label(
        this, QStringLiteral("Please Enter a Short Name for the New Session e.g 2008"), bold);
    instruction->setWordWrap(true);
    parts::placeAt(instruction, 120, 120, 3840, 495);
    QLabel* nameLabel = parts::label(this, QStringLiteral("Session Name:"), font);
    parts::placeAt(nameLabel, 120, 840, 1335, 255);
    m_name = parts::textBox(this, QStringLiteral("txtName"), font);
    parts::placeAt(m_name, 1560, 780, 2400, 375);
    nameLabel->setBuddy(m_name);
    m_makeDefault = new QCheckBox(QStringLiteral("Set As New Default Session."), this);
    m_makeDefault->setObjectName(QStringLiteral("chkDefault"));
    parts::placeAt(m_makeDefault, 120, 1380, 3840, 255);
    QLabel* restart = parts::label(this, QStringLiteral("(Requires Restart)"), font);
    parts::placeAt(restart, 420, 1680, 2400, 255);
    auto* create = new StyledButton(QStringLiteral("Create"), this);
    parts::placeAt(create, 2520, 2520, 1440, 495);

    QLabel* heading = parts::label(this, QStringLiteral("Existing Sessions"), bold);
    parts::placeAt(heading, 4200, 120, 2880, 255);
    m_sessions = new QListWidget(this);
    m_sessions->setObjectName(QStringLiteral("lstSessions"));
    ShowsOnly(m_sessions);
    parts::placeAt(m_sessions, 4200, 480, 2880, 2535);

    // The box refuses every character but a digit, spaces included.
    DigitsOnly(m_name);
    // A failed read is reported, but the window still opens with an empty list, so a session can
    // still be made.
    try {
        m_sessions->addItems(StoredSessionNames(DbConnection()));
    } catch (const DbError& error) {
        ShowFailure(QStringLiteral("The stored sessions could not be read."), error);
    }
    connect(create, &QPushButton::clicked, this, &NewSessionWindow::CreateSession);
}

void NewSessionWindow::CreateSession() {
    SessionCreator creator(DbConnection(), ShowSessionChange(this));
    // Only a created session closes the window. A refusal or failure has already been shown by the
    // creator, and it leaves the window open with the typed name for another try.
    if (creator.create(m_name->text(), m_makeDefault->isChecked()) ==
        SessionCreator::Result::Created)
        closeWindow(this);
}

} // namespace qm
