#pragma once

#include "core/DbError.h"
#include "core/SharedValues.h"
#include "db/Connection.h"
#include "db/RowSet.h"

#include <optional>

namespace qm {

// The program's one connection; every row set of every window is opened on it.
Connection& DbConnection();

// Opens main.mdb in the program folder with the key, creates the indexes it
// lacks (not in a write-protected file) and loads the school's name and
// address, the current session and the word for the student number from the
// settings row.  Throws DbError naming what failed (a missing file,
// a wrong key, a settings table without a row).
void OpenDatabase();
// The same with page 1 of main.mdb as the caller proved it (CheckFirstPage,
// CompactDatabase): not read and proved again while the file stays as it was.
void OpenDatabase(const FirstPage& proved);
void CloseDatabase();

// The one settings row, writable; DbError(SettingsMissing) when the table is empty.
RowSet OpenSettingsRow(Connection& connection);

// What a compaction on demand found.
struct CompactionReport {
    // Set when the compaction found the database damaged, or holding more
    // than the program writes (DbError Damaged or Unfit): what it said.  The
    // database is not compacted then, and no longer taken as checked: the
    // reopen reads it whole and is open only when that read took it.
    std::optional<DbError> damage;
    // Set when the compaction failed otherwise (its copy, the disk, the
    // memory): its words, "The database could not be compacted: ...".  The
    // database is as it was.
    std::optional<DbError> failure;
    // Set when the database as it was, set aside while its copy took its
    // place, could not take its name back (DbError NotPutBack): what to do.
    // The database is not opened again: main.mdb is missing or not the
    // school's, and the program must not go on in it.
    std::optional<DbError> notPutBack;
};

// Compacts main.mdb with the connection closed and the dashboard paused; the
// database is replaced only by a compaction that succeeded, by a rename
// (PutCompactedCopyInPlace).  Throws DbError when the database could not be
// opened again and the compaction found no damage and put nothing aside.
CompactionReport CompactAndRepair();

// The refresh timer of the dashboard, which the dashboard window supplies.
class DashboardControl {
public:
    virtual ~DashboardControl() = default;
    virtual void setRefreshEnabled(bool enabled) = 0;
};
void SetDashboard(DashboardControl* dashboard);

// Every operation that closes the connection while the program runs holds
// one of these: the dashboard stops refreshing until it is released (or
// resume() is called) after the connection is open again.
class PauseDashboard {
public:
    PauseDashboard();
    ~PauseDashboard();
    PauseDashboard(const PauseDashboard&) = delete;
    PauseDashboard& operator=(const PauseDashboard&) = delete;
    void resume();

private:
    bool m_paused = true;
};

} // namespace qm
