#pragma once

#include "core/FileStamp.h"
#include "storage/FileCipher.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

namespace qm {

// What the proved first page of a database says, and of which file as it
// then stood.  Handed on to whoever reads the same file next: a file that
// changed since is proved again (ProvedFirstPage).
struct FirstPage {
    int pageSize = 0;             // 0 for an empty file, which holds nothing yet
    bool writeAheadLog = false;   // the header names the write-ahead log
    bool rollbackJournal = false; // the header names the rollback journal alone
    std::optional<FileCipher> cipher;
    // The file when page 1 was read (StampBeforeReading); none when it
    // changed while it was read, or when its time could not be set: nothing
    // then proves it stays as it was, and whoever reads it next proves it
    // again, once.
    std::optional<FileStamp> stamp;
    // The header's bytes from its byte 16 on, decrypted, as page 1 then held
    // them; empty for an empty file.
    QByteArray header;
};

// Reads page 1 of `path` at each page size this program writes (8 KB, then
// the 1 KB of older files), proves it with the key and accepts it only when
// its header names that same page size and the cipher's reserve.  Throws
// DbError(NotADatabase) for anything else, before the engine ever reads the
// file, and DbError(FileError) when it cannot be read.
FirstPage CheckFirstPage(const QString& path, const QString& key);

// True when `first` was proved on the file at `path` as that file stands now.
bool StillProved(const FirstPage& first, const QString& path);
// `known` when it still holds for `path`, else CheckFirstPage: each file is
// proved once while it stays as it is.  (The key is derived once per salt in
// any case: a compaction's copy, which keeps the salt, reuses it.)
FirstPage ProvedFirstPage(const QString& path, const QString& key, const FirstPage& known);

// Called with the file's path each time page 1 of a file is read and
// proved; for tests that count them.  Returns the watch that was set.
using FirstPageWatch = std::function<void(const QString& path)>;
FirstPageWatch SetFirstPageWatch(FirstPageWatch watch);

// Page 1 of `path` proved with `cipher` alone, at its page size; throws as
// CheckFirstPage.
FirstPage CheckFirstPage(const QString& path, const FileCipher& cipher);

// The page size a decrypted page 1 names (`plain` from the header's byte 16
// on): bytes 16 and 17, big-endian, 1 standing for 65536.
int HeaderPageSize(const QByteArray& plain);

} // namespace qm
