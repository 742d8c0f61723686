#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace qm {

struct FirstPage;

// Asks for 1024 x 768 on a display narrower than that.  False when start-up
// must end (the mode is not supported); a needed restart is offered and start-up
// goes on at the old resolution when the user declines it.
bool EnsureScreenResolution();

// What a start that cannot have the memory it needs says before it ends.
const QString& NotEnoughMemoryToStart();

// Makes every window possible, for the program's life: the threads each
// needs (the D-Bus connection that Qt's accessibility bridge opens with the
// first widget's text, which Qt waits on for ever when the system refuses
// it, and the painter's), made and kept, and kMemoryMessageBytes set aside
// for the message that the start lacks memory.  False when the system
// refuses them: no window, a message box included, can be shown then.  Done
// on the first call; later calls only tell.
bool PrepareWindows();

// The address space the memory message's box needs, set aside until the
// start's first steps are done.
inline constexpr qint64 kMemoryMessageBytes = qint64(4) << 20;

// Before the first window: the windows are possible, the start's own threads
// can run and the start-up window and the database's first steps have room;
// or the start refuses with NotEnoughMemoryToStart(), shown in the room set
// aside for it, and the result is false.
bool EnsureMemoryToStart();

// Start-up's file step, before anything opens main.mdb: settles a copy left
// by an interrupted compaction (recovered when main.mdb is gone, kept aside
// under another name when it may hold data, and said so), removes the
// program's own temporary files that a crash left, and installs the fresh
// database only when there is no database at all.  Returns the path of the
// copy it kept aside, or empty.  Throws DbError.
QString PrepareDatabaseFiles();

// Compacts main.mdb into ComTemp.mdb, which, checked, then replaces it by a
// rename; copies kept from interrupted compactions are removed then, but for
// `keptNow`, the one this start kept and named (a later start removes it).
// When the compaction fails (the disk has no space for the copy, found before
// or during it, or neither way made a checked copy) it is skipped with one
// message, the start goes on with main.mdb as it was, kept copies stay, and
// the result is false.  Before its copy replaces main.mdb, or where none
// does, main.mdb is judged as the restore judges a backup (JudgeDatabase).
// Throws DbError when main.mdb is missing, damaged, or not one the program
// may run on; main.mdb is as it was then.  `proved`, when given, receives
// page 1 of main.mdb as it was proved (the copy's, once it is in place), for
// the open that follows (OpenDatabase).
bool CompactAtStartup(const std::function<void(int)>& progress = {}, const QString& keptNow = {},
                      FirstPage* proved = nullptr);

// Writes every default report template of the template table into the
// program folder under its file name, exactly its stored bytes.  A row whose
// file name is not one of the program's report files (letter case aside), or
// whose file cannot be written, is skipped; the list says which and why.
QStringList WriteDefaultTemplates();

// The database as it was before the last restore is kept through the first
// start on the restored one; the start after that removes it where possible.
void ForgetDatabaseBeforeRestore();

// After a start that failed with the copy from before a restore still there:
// puts that copy back in place of main.mdb, keeping the restored file aside.
// True when it did (and said so); a failure is shown.
bool PutBackDatabaseBeforeRestore();

// The school counts as set up once a user account exists.
bool IsSchoolSetUp();

// The load steps of start-up, in order; `status` receives the text of each
// step.  Every failure shows a message naming it and returns false, so the
// program ends; a failure after a restore first offers to put back the
// database from before it, and the steps run once more when it was.
bool RunStartupSteps(const std::function<void(const QString&)>& status);

// What the start-up window shows while the load steps work.
struct StartupDisplay {
    // Once the display mode is settled, before the database work begins.
    std::function<void()> show;
    // The text of each step.
    std::function<void(const QString&)> status;
    // The share of the work done, 0 to 100.
    std::function<void(int)> progress;
};
bool RunStartupSteps(const StartupDisplay& display);

} // namespace qm
