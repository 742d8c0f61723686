#pragma once

#include "core/DbError.h"
#include "storage/FirstPage.h"

#include <QString>
#include <cstdint>
#include <functional>

namespace qm {

// Receives the share of the compaction done so far, 0 to 100.
using CompactionProgress = std::function<void(int percent)>;

// A compaction that did not make its copy, told as the compaction's own
// failure in plain words ("The database could not be compacted: ...");
// the database is as it was and no copy is left.  code() is SQLITE_FULL when
// the disk had no room for the copy, SQLITE_INTERRUPT when the progress
// display stopped it.
class CompactionFailed : public DbError {
public:
    using DbError::DbError;
};

// Removes a compacted copy that is not to be taken, with its journal; a
// failure to is logged (the next start settles what is left).
void RemoveCompactedCopy(const QString& copy);

// A CompactionFailed of code `code` saying "The database could not be
// compacted: <why>." (`why` as a clause).
CompactionFailed CouldNotCompact(int code, const QString& why);

// Writes a compacted, keyed copy of `source` at `target`, at the current page
// size, with the source's salt, owner and mode, and proves it before it
// returns (CopyProof): every page of the copy read back as it was last
// written there (each way notes what it writes: a page lost, repeated or
// misplaced on its way to the disk, or a page of the source in its place,
// does not match), accounted for, and each table's row count, the user
// version and the application id equal to what the source's account found;
// the copy is then remembered as checked while it stays as it was before the
// proof read it.  Either way writes it under a temporary name beside
// `target` and renames it to `target` only once it is proved, so that a
// compaction stopped part-way never leaves a `target` (the next start removes
// the temporary file).  The caller puts it in place with
// PutCompactedCopyInPlace.
//
// Where the system's SQLite library can be had, it copies the file with
// VACUUM INTO through CipherFileSystem, each page of the source proved and
// decrypted as it is read and each page of the copy encrypted as it is
// written, on a few worker threads, the plaintext only ever in bounded
// buffers.  Any failure of that way (memory, threads, the library, the
// copy's proof) is logged and the encrypted engine exports the file instead,
// once, through NotingFileSystem.
//
// The source is the source's account's alone to call damaged: whatever
// fails of a copy is the copy's (CopyRefused, or what the engine met as it
// copied), and the compaction fails without a word against the source.
// Throws DbError when the target exists, the source is missing, open in this
// program, not a database of its key or holds anything the program does not
// make; CompactionFailed when neither way made a checked copy, its code
// DbError Damaged or Unfit only for the source's own damage.  A source found
// damaged or unfit is no longer taken as checked (ForgetContentChecked).
// `progress`, when given, is called as the work goes on, at most every few
// tens of milliseconds.  Returns page 1 of the copy as its check proved it,
// to be handed on to whoever opens it next (a rename keeps it good).
FirstPage CompactDatabase(const QString& source, const QString& target, const QString& key,
                          const CompactionProgress& progress = {});
// The same for a source whose page 1 the caller proved (CheckFirstPage): it
// is not read and proved again while the file stays as it was then.
FirstPage CompactDatabase(const QString& source, const QString& target, const QString& key,
                          const FirstPage& proved, const CompactionProgress& progress = {});

// The worker threads the second engine's way runs besides the caller's.
unsigned CompactionThreads();

// Whether compaction may take the second engine's way when it can (tests
// compare the two ways); returns the setting before.
bool SetFastCompaction(bool allowed);

// The steps of a compaction, where a test may make it fail.
enum class CompactionStep {
    LoadEngine,    // the second engine is looked for
    StartWorkers,  // the worker threads are started
    DecryptSource, // a piece of the source is read, proved and decrypted (on a worker)
    EncryptCopy,   // a piece of the copy is encrypted (on a worker)
    WriteCopy,     // a piece of the copy is written to its file (on a worker)
    Export,        // the encrypted engine's export begins
    CheckCopy,     // the copy, whole, is about to be checked (either way)
    PutInPlace     // the checked copy is about to be synced and named
};
// Called at each step with the copy's file (where there is one yet); what it
// throws fails that step.  Returns the hook that was set.
using CompactionFault = std::function<void(CompactionStep step, const QString& copy)>;
CompactionFault SetCompactionFault(CompactionFault fault);
// Called with each page of the second engine's copy, encrypted, on its way
// to the copy's file (on a worker): a test may change or clear its bytes as a
// disk that loses or tears a write would.  Returns the hook that was set.
using CopyPageFault = std::function<void(std::uint32_t page, unsigned char* data, int size)>;
CopyPageFault SetCopyPageFault(CopyPageFault fault);

// The free bytes on the disk that holds `folder`, or -1 when unknown.
using FreeSpaceProbe = std::function<qint64(const QString& folder)>;
// Replaces how free space is found (tests); an empty probe restores the
// real one.  Returns the probe that was in use.
FreeSpaceProbe SetFreeSpaceProbe(FreeSpaceProbe probe);

struct CompactionSpace {
    bool enough = true;
    qint64 needed = 0;    // bytes a copy of the source may take
    qint64 available = 0; // free bytes beside the source, -1 when unknown
};

// Whether the disk of `source` has space for its compacted copy: the copy may
// be as large as the source, and a little is left free for the day's work.
CompactionSpace SpaceToCompact(const QString& source);

} // namespace qm
