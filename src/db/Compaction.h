#pragma once

#include <QString>
#include <functional>

namespace qm {

// Receives the share of the compaction done so far, 0 to 100.
using CompactionProgress = std::function<void(int percent)>;

// Writes a compacted, keyed copy of `source` at `target`, at the current page
// size, with the source's salt: the caller puts it in place with replaceFile,
// which syncs it before the rename.  Where the system's SQLite library is
// present, every page is proved and decrypted in memory, rebuilt there by that
// engine and encrypted again, the plaintext never leaving memory; otherwise
// the encrypted engine exports the file in one transaction without syncs.
// Fails (DbError) when the target exists, the source is open in this program,
// holds anything the program does not make or a page its key does not prove;
// a failure leaves no target behind that it made itself.  `progress`, when
// given, is called as the work goes on, at most every few tens of
// milliseconds.
void CompactDatabase(const QString& source, const QString& target, const QString& key,
                     const CompactionProgress& progress = {});

// Whether compaction may rebuild in memory when it can (tests compare the two
// ways); returns the setting before.
bool SetCompactionInMemory(bool allowed);

// True when the file opens with the key, passes the engine's integrity check
// and holds the settings table.
bool IsCompleteDatabase(const QString& path, const QString& key);

// The free bytes on the disk that holds `folder`, or -1 when unknown.
using FreeSpaceProbe = std::function<qint64(const QString& folder)>;
// Replaces how free space is found (tests); an empty probe restores the
// real one.  Returns the probe that was in use.
FreeSpaceProbe SetFreeSpaceProbe(FreeSpaceProbe probe);

struct CompactionRoom {
    bool enough = true;
    qint64 needed = 0;    // bytes a copy of the source may take
    qint64 available = 0; // free bytes beside the source, -1 when unknown
};

// Whether the disk of `source` has room for its compacted copy: the copy may
// be as large as the source, and a little room is left for the day's work.
CompactionRoom RoomToCompact(const QString& source);

} // namespace qm
