#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <utility>

namespace qm {

class Connection;
struct TableDef;

// Shows the new current session wherever it is on screen (the main window's
// title); called only once the change is saved.
using SessionShown = std::function<void()>;

// Session names in `tblsession`, in table order.
QStringList StoredSessionNames(Connection& connection);

// Opens the next school year: a copy of the current session's fee table
// without dropped students, its payments cleared and every month charged at
// the rates of the students' master rows, plus its `tblsession` row and, when
// asked, the settings row.  All of it is one unit of work; the new session
// becomes current in the shared values only after it is committed.
class SessionCreator {
public:
    enum class Result {
        Created,
        NoName,              // "No name Specified"
        CheckSpelling,       // the name typed is in use or is not digits: "Check Spelling."
        CurrentNameInvalid,  // the current session's name is no session name
        CurrentTableMissing, // the current session has no fee table to copy
        Failed               // a step failed; nothing was written, the reason was shown
    };

    SessionCreator(Connection& connection, SessionShown shown)
        : m_connection(connection), m_shown(std::move(shown)) {}

    // Shows the message of any refusal or failure.
    Result create(const QString& name, bool makeDefault);

private:
    void checkNames(const QString& name, const QString& current);
    void carryStudents(const QString& name, const QString& current, const TableDef& definition);
    void recordSession(const QString& name, bool makeDefault);

    Connection& m_connection;
    SessionShown m_shown;
};

// Makes a stored session current: the settings row first, then the shared
// value and the main window's title.  Returns false, after saying why, when
// the name has no table or the settings row could not be written.
bool ChangeCurrentSession(Connection& connection, const QString& name, const SessionShown& shown);

} // namespace qm
