#pragma once

#include "db/Connection.h"
#include "storage/DecryptedView.h"
#include "storage/FirstPage.h"

#include <QString>
#include <future>
#include <optional>

namespace qm {

// A database file opened to be judged before the program takes it (a
// restored backup, main.mdb at a start): page 1 proved and as the program
// writes it, and the engine reading the pages the program itself proves and
// decrypts (an empty file, which holds no page, opened keyed); the account
// of every page at hand.
class JudgedFile {
public:
    // `proved`: page 1 as the caller proved it, reused while the file stays
    // as it was.  Throws DbError: as CheckFirstPage, Damaged naming `named`
    // for a header the program never writes (RequireProgramHeader), and as
    // the open.
    JudgedFile(const QString& path, const QString& key, const FirstPage& proved,
               const QString& named);
    JudgedFile(const JudgedFile&) = delete;
    JudgedFile& operator=(const JudgedFile&) = delete;

    Connection& connection() { return m_connection; }
    const FirstPage& first() const { return m_first; }

    // The account of every page (StoredContentProblem): empty, or the end of
    // a sentence that begins "The database ..." for a file that holds more
    // than the program writes; throws DbError(Damaged) for a damaged one.
    // Nothing to account for in an empty file.
    QString contentProblem() const;
    // The same on a thread of its own, beside the engine's reading (on the
    // asking thread when no thread can be had).  The file outlives it.
    std::future<QString> contentProblemBeside() const;
    // What the next compaction leaves out, said in the log.
    void noteUnusedParts() const;

private:
    QString m_path;
    FirstPage m_first;
    std::optional<DecryptedView> m_view; // outlives the connection reading it
    Connection m_connection;
};

} // namespace qm
