#pragma once

#include "setup/Sessions.h"

#include <QWidget>

class QCheckBox;
class QLineEdit;
class QListWidget;

namespace qm {

// The main window's title shows the session; refreshed when one exists.
void RefreshMainTitle();
// What follows a change of the current session made in `changer`: the title
// is refreshed and, when another session became current, the open windows
// are told that their data was replaced.
SessionShown ShowSessionChange(QWidget* changer);

// NewSes: opens the next school year from the current session.
class NewSessionWindow : public QWidget {
    Q_OBJECT
public:
    explicit NewSessionWindow(QWidget* parent = nullptr);

    void CreateSession();

private:
    QLineEdit* m_name = nullptr;
    QCheckBox* m_makeDefault = nullptr;
    QListWidget* m_sessions = nullptr;
};

} // namespace qm
