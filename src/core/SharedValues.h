#pragma once

#include <QString>

namespace qm {

// What the whole program shares, one instance for the run.  The four values
// from the settings row change only when the database is opened (start-up,
// compaction, restore), when the wizard's last page reloads them, and, for
// the session, when a new default session is made or the session is changed.
struct SharedValues {
    QString SchoolName;
    QString SchoolAddress;
    QString CurrentSession;
    QString RollNoLabel;
    QString LoginUser;     // empty when the wizard opened the main window
    int CaptureTarget = 0; // the window that receives the next camera picture
};

SharedValues& Shared();

} // namespace qm
