#pragma once

#include "core/DbError.h"
#include "schema/ProgramSchema.h"
#include "storage/StoredFile.h"

#include <QList>
#include <QString>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace qm {

class FileCipher;
class WorkerPool;
class WrittenPages;

// A page referred to and not yet taken, with what it is: a page of one of
// the account's trees (its number in the account's own order) or a page of
// an overflow chain.
struct PageRole {
    std::uint32_t page = 0;
    std::uint32_t tree = 0;
    bool overflow = false;
};

// What PageAccount::read() found on one page from its bytes alone, for
// take() to use with the same bytes.  Reused from page to page.
class PageReading {
public:
    PageReading();
    ~PageReading();
    PageReading(PageReading&&) noexcept;
    PageReading& operator=(PageReading&&) noexcept;

    struct Found;

private:
    friend class PageAccount;
    std::unique_ptr<Found> m;
};

// Every page of a database used exactly once: by one tree (a table's or an
// index's interior pages, leaves and the overflow chains of their cells), by
// the free list (trunks and leaves), or not at all (only the lock-byte page
// at 1 GiB; bytes past the last whole page are no page).  Besides: every
// record's header agrees with its payload (serial types 10 and 11 refused,
// header and fields filling the payload exactly), no record holds a NaN
// (which the engine never writes), no table row holds more values than its
// table has columns, and on a file from outside (Limits::Checked) the bounds
// of StoredLimits (texts by column type, sessions) and no value its column's
// affinity rules out (a number in a TEXT column, a text that reads as a
// number in a column of a number affinity: the engine converts either as it
// stores it, and an index then finds the row otherwise than the row holds
// it).  Each table's rows are counted.
//
// A page is taken only after the page that refers to it; what a page is
// (a table's page, an index's, an overflow page, a free-list trunk) follows
// from the page that referred to it, so a page is never judged twice.
class PageAccount {
public:
    // A file from outside: Checked.  A copy the program made of a file an
    // account took: Unchecked, its pages proved and used once, each laid out
    // as the engine lays them out, its overflow chains as long as their rows
    // and its rows counted; but what the account of its source judged of the
    // same records, which the engine copies as it finds them (each record's
    // header against its payload, each value against its column's type,
    // texts and sessions within bounds, each index against its table, keys
    // in order), not judged again.
    enum class Limits { Checked, Unchecked };

    // `schema`: the rows of the schema table (page 1's tree, taken as
    // sqlite_master).  Two rows naming one root, a root outside the file, or
    // more session tables than a school has fail the account at once.
    PageAccount(const StoredFile& file, const QList<SchemaRow>& schema, const QString& path,
                Limits limits);
    ~PageAccount();
    PageAccount(PageAccount&&) noexcept;
    PageAccount& operator=(PageAccount&&) = delete;
    PageAccount(const PageAccount&) = delete;
    PageAccount& operator=(const PageAccount&) = delete;

    // Takes a page's plaintext as PageSource gives it (page 1 with its
    // 100-byte header).  A page taken again is ignored; one nobody referred
    // to yet is kept aside (a bounded number; past that it is dropped and
    // wanted again once referred to).  False once the file is found damaged
    // or unfit; every later call returns false at once.  One thread at a
    // time.
    // `reading`, when given, is what read() found on these same bytes: the
    // page is not read again here.
    bool take(std::uint32_t page, const unsigned char* data, const PageReading* reading = nullptr);
    // Up to `most` pages referred to and neither taken nor handed out
    // before, in the order they were referred to; each page is handed out
    // once, and the one who asked takes it.
    std::vector<std::uint32_t> wanted(std::size_t most);
    // As wanted(), each page with what it is.
    std::vector<PageRole> wantedRoles(std::size_t most);
    // What `page` is when it is referred to and not yet taken; page 0
    // otherwise.  As take(), one thread at a time.
    PageRole roleOf(std::uint32_t page) const;
    // The work on one page that needs nothing but its bytes and what it is:
    // its cells, and the header and texts of every record that lies whole
    // on it.  Any thread, any number at once, also while take() runs.
    void read(const PageRole& role, const unsigned char* data, PageReading& out) const;
    // The bytes of a page the account reads.
    int pageBytes() const;
    // After the trees: reads through `pages` every page referred to and not
    // taken, then the free list's trunks (its leaves are not read), and
    // checks that every page is used exactly once.  A page `pages` cannot
    // give is told by `pages`' owner; here it only fails the account.
    bool finish(PageSource& pages);

    bool failed() const;
    // DbError(Damaged) "The database "<path>" is damaged: ...", or
    // DbError(Unfit) with UnfitDatabaseMessage for texts and sessions past
    // the program's bounds.
    const DbError& problem() const;
    [[noreturn]] void throwProblem() const;
    // For an unfit file, the end of a sentence that begins "The database
    // ...", e.g. "holds more than 1,000 sessions, ..."; else empty.
    const QString& unfitReason() const;

    // Each table's rows, by name, once finish() returned true.
    const std::vector<std::pair<QString, qint64>>& rows() const;

    struct State;

private:
    std::unique_ptr<State> m;
};

} // namespace qm
