#pragma once

#include "core/DbError.h"
#include "core/FileStamp.h"
#include "core/WorkerPool.h"
#include "storage/FirstPage.h"

#include <QString>
#include <optional>
#include <utility>
#include <vector>

namespace qm {

class Connection;
class WrittenPages;

// What a compacted copy is held against: each table's rows, by name, as an
// account counted them in the table's own tree, and page 1's user version
// and application id as the engine reads them.
struct CopyFacts {
    std::vector<std::pair<QString, qint64>> rows;
    qint64 userVersion = 0;
    qint64 applicationId = 0;
};

// The user version and the application id of the file open on `connection`.
void ReadVersions(Connection& connection, CopyFacts& facts);

// A copy that did not pass its proof: another way may still make one.  Its
// message reads "the copy did not pass its check: ...".
class CopyRefused : public DbError {
public:
    using DbError::DbError;
};

// "the copy did not pass its check: <why>", the words of a copy refused for
// the reason `why` ("it changed while it was checked").
QString CopyRefusal(const QString& why);
// Throws CopyRefused with CopyRefusal(why): the copy is not what was
// written, or not what its source holds.
[[noreturn]] void RefuseCopy(const QString& why);
// "it could not be read back from the disk": why a copy the disk failed to
// read is refused.  The copy is named as such, never by its temporary file,
// which is gone by the time anyone reads the words.
QString CopyUnreadable();

// The proof of a compacted copy before it takes the place of main.mdb, as
// the program and the encrypted engine read it: page 1 as the program
// writes it, at the page size the program writes (at once), and the engine's
// own reading of its schema and versions (on a worker from then on); every
// page read back as it was last written (`written`: a page lost, torn,
// repeated or misplaced on its way to the disk, or one of another file of the
// same key, is not) and accounted for as a copy the program made, each
// table's rows counted (finish()).  The copy is held against the file it was
// copied from and, unchanged since the proof began, remembered as checked.
// Throws CopyRefused when the copy is not so: the copy's own failure.
class CopyProof {
public:
    // The copy's stamp is taken before anything of it is read; a copy whose
    // time cannot be set, so that no stamp holds it, is refused.
    CopyProof(const QString& copy, const QString& key, WorkerPool& workers,
              const WrittenPages& written);
    CopyProof(const CopyProof&) = delete;
    CopyProof& operator=(const CopyProof&) = delete;

    // Once every page is proved and the engine has read it: the copy holds
    // each table's rows, the user version and the application id that
    // `source` (the facts of the file it was copied from, each table's rows
    // as that file's account counted them) holds, and has not changed since
    // the proof began; it is then remembered as checked
    // (RememberContentChecked) while it stays as it was.
    void finish(const CopyFacts& source);
    // Page 1 as it was proved, handed on to whoever opens the copy next.
    const FirstPage& first() const { return m_first; }

private:
    QString m_copy;
    QString m_key;
    WorkerPool& m_workers;
    const WrittenPages& m_written;
    std::optional<FileStamp> m_stamp;
    FirstPage m_first;
    CopyFacts m_facts;
    std::optional<AwaitedTask> m_opening; // last: waited for before the rest goes
};

} // namespace qm
