#pragma once

#include "core/DbError.h"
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

// The proof of a compacted copy before it takes the place of main.mdb, as
// the program and the encrypted engine read it: page 1 as the program
// writes it, at the page size the program writes (at once), and the engine's
// own reading of its schema and versions (on a worker from then on); every
// page read back and proved (as it was written where `written` noted it,
// else by its HMAC: a page lost, torn or changed on its way to the disk does
// not prove) and accounted for as a copy the program made (finish()), each
// table's rows counted.  Throws CopyRefused when the copy is not so.
class CopyProof {
public:
    CopyProof(const QString& copy, const QString& key, WorkerPool& workers,
              const WrittenPages* written = nullptr);
    CopyProof(const CopyProof&) = delete;
    CopyProof& operator=(const CopyProof&) = delete;

    // The copy's facts, once every page is proved and the engine has read it.
    CopyFacts finish();
    // Page 1 as it was proved, handed on to whoever opens the copy next.
    const FirstPage& first() const { return m_first; }

private:
    QString m_copy;
    QString m_key;
    WorkerPool& m_workers;
    const WrittenPages* m_written;
    FirstPage m_first;
    CopyFacts m_facts;
    std::optional<AwaitedTask> m_opening; // last: waited for before the rest goes
};

// A whole copy that holds other rows, or another user version or
// application id, than `source` (the facts of the file at `path`) was copied
// from a file the engine reads otherwise than its account: throws
// DbError(Damaged) naming `path`.
void JudgeCopy(const CopyFacts& copied, const CopyFacts& source, const QString& path);

} // namespace qm
