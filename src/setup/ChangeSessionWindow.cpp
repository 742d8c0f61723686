/*
 * Builds the window that makes one of the stored sessions current: a framed, non-editable
 * drop-down filled from the database at construction, and a Change button. The button hands the
 * chosen name to ChangeCurrentSession and closes the window only when that returns true. The frame
 * holds every control, so centring it on show and on each resize moves them all together.
 */
#include "setup/ChangeSessionWindow.h"

#include "core/DbError.h"
#include "core/Failures.h"
#include "core/Messages.h"
#include "db/Database.h"
#include "setup/NewSessionWindow.h"
#include "setup/Sessions.h"
#include "ui/CenterFrame.h"
#include "ui/ChildWindow.h"
#include "ui/Fonts.h"
#include "ui/FormParts.h"
#include "ui/StyledButton.h"

#include <QComboBox>
#include <QLabel>

namespace qm {

ChangeSessionWindow::ChangeSessionWindow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Change_session"));
    setWindowTitle(QStringLiteral("Change Default Session"));
    const QFont font = designFont(QStringLiteral("Verdana"), 8.25);
    const QFont bold = designFont(QStringLiteral("Verdana"), 8.25, true);
    setFont(font);
    resize(twipsToPixels(QSize(9000, 6000)));

    // The parent of every control below; CenterFrame moves only this frame.
    m_frame = new QFrame(this);
    m_frame->setObjectName(QStringLiteral("Frame1"));
    m_frame->setFrameShape(QFrame::Box);
    parts::placeAt(m_frame, 0, 0, 5400, 2160);
    QLabel* prompt = parts::label(
        m_frame, QStringLiteral("Please select New Default Session from avalible stored sessions."),
        bold);
    prompt->setWordWrap(true);
    parts::placeAt(prompt, 120, 120, 5160, 495);
    QLabel* nameLabel = parts::label(m_frame, QStringLiteral("Session Name:"), font);
    parts::placeAt(nameLabel, 120, 900, 1335, 255);
    // A drop-down list: only a stored name can be chosen.
    m_sessions = new QComboBox(m_frame);
    m_sessions->setObjectName(QStringLiteral("cboSession"));
    m_sessions->setEditable(false);
    parts::placeAt(m_sessions, 1560, 840, 2400, 315);
    nameLabel->setBuddy(m_sessions);
    auto* change = new StyledButton(QStringLiteral("Change"), m_frame);
    parts::placeAt(change, 3840, 1500, 1440, 495);

    // A read failure is shown to the user and leaves the list empty, and the window still opens.
    try {
        m_sessions->addItems(StoredSessionNames(DbConnection()));
    } catch (const DbError& error) {
        ShowFailure(QStringLiteral("The stored sessions could not be read."), error);
    }
    // No name is selected at the start, so Change does nothing until the user picks one.
    m_sessions->setCurrentIndex(-1);
    connect(change, &QPushButton::clicked, this, &ChangeSessionWindow::change);
}

void ChangeSessionWindow::change() {
    const QString name = m_sessions->currentText();
    // Empty while nothing is chosen, as after setCurrentIndex(-1).
    if (name.isEmpty())
        return;
    // When the change fails, the window stays open for another choice.
    if (ChangeCurrentSession(DbConnection(), name, ShowSessionChange(this)))
        closeWindow(this);
}

void ChangeSessionWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    CenterFrame(this, m_frame, true);
}

void ChangeSessionWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    CenterFrame(this, m_frame, false);
}

} // namespace qm
