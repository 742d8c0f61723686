#include "storage/CipherFileSystem.h"

#include "core/DbError.h"
#include "core/Failures.h"
#include "core/ReadFully.h"
#include "core/WorkerPool.h"
#include "storage/BTreePage.h"
#include "storage/PageSpans.h"
#include "storage/UnsharedFile.h"
#include "storage/WrittenPages.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <new>
#include <openssl/rand.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

// A page whose HMAC is not the key's (the engine's own code since 3.38).
#ifndef SQLITE_IOERR_DATA
#define SQLITE_IOERR_DATA (SQLITE_IOERR | (32 << 8))
#endif

namespace qm {

namespace {

// The source is read ahead in pieces of this size, this many ahead.
constexpr qsizetype kReadPieceBytes = qsizetype(1) << 20;
constexpr int kPiecesAhead = 4;
// Pieces kept: those read ahead of one tree the engine walks stay while it
// walks another for a while, and are there when it comes back.
constexpr int kPieceSlots = 16;
// Reads in order, one after another, before pieces are read ahead: an
// engine that jumps about would leave them unread.
constexpr int kStreakToReadAhead = 8;
// The children an interior page lists are read ahead in groups of this many
// pages, this many groups ahead of the engine's walk.
constexpr int kGroupPages = 32;
constexpr int kGroupsAhead = 6;
// How far past the child it expects the walk may have gone on.
constexpr int kPlanWindow = 8;
// The copy is encrypted and written in batches of this size, this many at
// once on their way.
constexpr qsizetype kWriteBatchBytes = qsizetype(2) << 20;
constexpr int kBatches = 6;
// Everything else the engine keeps in files (a journal, temporary files).
constexpr qsizetype kMemoryFileBytes = qsizetype(16) << 20;

QString systemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

int writeFully(int fd, const unsigned char* data, qsizetype size, qint64 offset) {
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, data, size_t(size), off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return EIO;
        data += n;
        size -= n;
        offset += n;
    }
    return 0;
}

bool isFullDisk(int error) {
    return error == ENOSPC || error == EDQUOT || error == EFBIG;
}

// The first failure of any step, on any thread.
class Failure {
public:
    void note(const QString& what, int error = 0) noexcept {
        m_failed.store(true);
        try {
            const std::lock_guard lock(m_mutex);
            if (m_what.isEmpty()) {
                m_what = what;
                m_error = error;
            }
        } catch (...) {
            // No memory to say why: that it failed is kept all the same.
        }
    }
    void noteCurrentException() noexcept {
        const CaughtFailure caught = CurrentFailure();
        note(caught.reason, caught.error);
    }
    // A page of the source that failed its HMAC check: the database is damaged.
    void noteDamage(qint64 page, const QString& what) noexcept {
        qint64 none = 0;
        m_damagedPage.compare_exchange_strong(none, page);
        note(what);
    }
    qint64 damagedPage() const { return m_damagedPage.load(); }
    // A page of the source its watch refused.
    void noteRefusal(qint64 page) noexcept {
        qint64 none = 0;
        m_refusedPage.compare_exchange_strong(none, page);
        note(QStringLiteral("page %1 of the database was refused as it was read").arg(page));
    }
    qint64 refusedPage() const { return m_refusedPage.load(); }
    bool failed() const { return m_failed.load(); }
    QString what() const {
        const std::lock_guard lock(m_mutex);
        return m_failed.load() && m_what.isEmpty() ? QStringLiteral("an unknown failure") : m_what;
    }
    int error() const {
        const std::lock_guard lock(m_mutex);
        return m_error;
    }
    // The engine's code for it.
    int code() const { return isFullDisk(error()) ? SQLITE_FULL : SQLITE_IOERR_WRITE; }

private:
    std::atomic<bool> m_failed{false};
    std::atomic<qint64> m_damagedPage{0};
    std::atomic<qint64> m_refusedPage{0};
    mutable std::mutex m_mutex;
    QString m_what;
    int m_error = 0;
};

// Proves and decrypts the page at `data` (read from the file) in place.
bool openPage(const FileCipher& cipher, std::uint32_t page, unsigned char* data) {
    if (!cipher.proves(data, page))
        return false;
    cipher.decryptInto(data, page, data);
    if (page == 1)
        std::memcpy(data, FileCipher::kPlainHeader, FileCipher::kSaltSize);
    return true;
}

QString damagedPage(qint64 page, const char* file) {
    return QStringLiteral("page %1 of %2 failed its HMAC check").arg(page).arg(QLatin1String(file));
}

// Makes `buffer` hold `count` pieces of `pieceBytes` each, one for each of
// `pieces` (its `data`), and `tailBytes` after them; returns where those
// begin.
template <typename Piece>
unsigned char* carve(PlainBuffer& buffer, std::vector<Piece>& pieces, int count,
                     qsizetype pieceBytes, qsizetype tailBytes) {
    buffer = PlainBuffer(pieceBytes * count + tailBytes);
    pieces.resize(size_t(count));
    for (size_t i = 0; i < pieces.size(); ++i)
        pieces[i].data = buffer.data() + qsizetype(i) * pieceBytes;
    return buffer.data() + pieceBytes * count;
}

// ---- the source, decrypted as it is read ----

class Reader {
public:
    Reader(int fd, const FileCipher& cipher, WorkerPool& workers, Failure& failure,
           const CipherFileSystem::Fault& fault, const CipherFileSystem::SourceWatch& watch)
        : m_fd(fd), m_cipher(cipher), m_workers(workers), m_failure(failure), m_fault(fault),
          m_watch(watch), m_pageSize(cipher.pageSize()) {
        struct stat info {};
        if (::fstat(fd, &info) != 0)
            throw DbError(
                DbError::FileError,
                QStringLiteral("The database could not be read: %1.").arg(systemReason(errno)));
        // Bytes past the last whole page are no page of the database.
        m_pages = qint64(info.st_size) / m_pageSize;
        m_pagesPerPiece = std::max<qint64>(1, kReadPieceBytes / m_pageSize);
        m_pieces = (m_pages + m_pagesPerPiece - 1) / m_pagesPerPiece;
        m_page = carve(m_buffer, m_slots, kPieceSlots, m_pagesPerPiece * m_pageSize, m_pageSize);
        m_buffer.preferLargePages();
        for (Piece& piece : m_slots)
            piece.states.resize(size_t(m_pagesPerPiece));
        const qsizetype groupBytes = qsizetype(kGroupPages) * m_pageSize;
        // The groups, the sibling's first group, and the sibling.
        m_sibling.first.data =
            carve(m_groupBuffer, m_groups, kGroupsAhead + 1, groupBytes, groupBytes + m_pageSize);
        m_sibling.data = m_sibling.first.data + groupBytes;
    }
    ~Reader() {
        for (Piece& piece : m_slots)
            settle(piece);
        for (Group& group : m_groups)
            settle(group);
        settle(m_sibling);
    }

    qint64 size() const { return m_pages * m_pageSize; }

    int read(unsigned char* out, int amount, qint64 offset) {
        if (offset % m_pageSize == 0 && amount == m_pageSize)
            return readPage(offset / m_pageSize + 1, out);
        // Part of a page (the header, read on its own) through a page of its own.
        return ReadThroughPages(out, amount, offset, m_pageSize,
                                [this](std::uint32_t page, const unsigned char*& data) {
                                    data = m_page;
                                    return readPage(page, m_page);
                                });
    }

private:
    enum State : unsigned char { Opened, Damaged, Unread };
    struct Piece {
        qint64 index = -1;
        unsigned char* data = nullptr;
        std::vector<unsigned char> states;
        int readError = 0;
        WorkerPool::Ticket ticket;
    };
    struct Group {
        qint64 plan = 0;  // the plan it was read for; 0 for none
        qint64 first = 0; // the plan's index of its first page
        int count = 0;
        std::array<std::uint32_t, kGroupPages> pages{};
        std::array<unsigned char, kGroupPages> states{};
        int readError = 0;
        unsigned char* data = nullptr;
        WorkerPool::Ticket ticket;
    };
    // The next interior page of the plan's parent, read ahead with the first
    // group of the pages it lists: the walk goes on from one interior page to
    // the next without waiting for either.
    // Written by its task; which page it is, is the reader's (m_siblingPage).
    struct Sibling {
        unsigned char state = Unread;
        int readError = 0;
        unsigned char* data = nullptr;
        std::vector<std::uint32_t> children; // empty when it lists none
        Group first;
        WorkerPool::Ticket ticket;
    };

    // Waits for a task of the read-ahead, whatever became of it; false when
    // it failed (the failure is noted).
    bool awaitTask(WorkerPool::Ticket& ticket) noexcept {
        if (!ticket)
            return true;
        bool done = true;
        try {
            m_workers.wait(ticket);
        } catch (...) {
            m_failure.noteCurrentException();
            done = false;
        }
        ticket.reset();
        return done;
    }

    void settle(Piece& piece) noexcept {
        if (!awaitTask(piece.ticket))
            piece.index = -1;
    }

    // On a worker: the piece read, each page proved and decrypted in place.
    void fill(Piece& piece) {
        if (m_fault)
            m_fault(CipherFileSystemStep::DecryptSource);
        const qint64 first = piece.index * m_pagesPerPiece; // 0-based
        const qint64 count = std::min(m_pagesPerPiece, m_pages - first);
        piece.readError = openRun(std::uint32_t(first + 1), count, piece.data, piece.states.data());
    }

    // Reads `count` pages from `first` on in one read into `data`, each
    // proved and decrypted in place, its state in `states`; 0 or the
    // read's errno.
    int openRun(std::uint32_t first, qint64 count, unsigned char* data, unsigned char* states) {
        const qint64 got =
            ReadFully(m_fd, data, count * m_pageSize, qint64(first - 1) * m_pageSize);
        const int error = got < 0 ? errno : 0;
        for (qint64 i = 0; i < count; ++i) {
            if ((i + 1) * m_pageSize > got)
                states[i] = Unread;
            else
                states[i] = openPage(m_cipher, std::uint32_t(first + i), data + i * m_pageSize)
                                ? Opened
                                : Damaged;
        }
        return error;
    }

    Piece* find(qint64 index) {
        for (Piece& piece : m_slots) {
            if (piece.index == index)
                return &piece;
        }
        return nullptr;
    }

    // The pieces after `current` read ahead, in slots no longer needed.
    void readAhead(qint64 current) {
        for (qint64 index = current + 1; index <= current + kPiecesAhead && index < m_pieces;
             ++index) {
            if (find(index))
                continue;
            Piece* free = nullptr;
            for (Piece& piece : m_slots) {
                if (piece.index < current || piece.index > current + kPiecesAhead) {
                    if (!free || piece.index < free->index)
                        free = &piece;
                }
            }
            if (!free)
                return;
            settle(*free);
            free->index = index;
            try {
                free->ticket = m_workers.submit([this, free] { fill(*free); });
            } catch (const std::bad_alloc&) {
                // Read ahead is only a help: the pages are read when asked for.
                free->index = -1;
                return;
            }
        }
    }

    int readPage(qint64 page, unsigned char* out) {
        if (page < 1 || page > m_pages) {
            std::memset(out, 0, size_t(m_pageSize));
            return SQLITE_IOERR_SHORT_READ;
        }
        qint64 planned = -1;
        int rc = fromPlan(page, out, &planned);
        bool sibling = false;
        if (rc == kNotPlanned) {
            rc = fromSibling(page, out);
            sibling = rc != kNotPlanned;
        }
        if (rc == kNotPlanned)
            rc = fromPieces(page, out);
        if (rc != SQLITE_OK)
            return rc;
        if (m_watch && !m_watch(std::uint32_t(page), out)) {
            m_failure.noteRefusal(page);
            return SQLITE_IOERR_READ;
        }
        planChildrenOf(page, out, planned, sibling);
        return rc;
    }

    // A page the walk of a tree was expected to ask for, from the group read
    // ahead for it; kNotPlanned for any other page.
    static constexpr int kNotPlanned = -1;
    int fromPlan(qint64 page, unsigned char* out, qint64* planned) {
        const qint64 end = std::min<qint64>(qint64(m_plan.size()), m_planNext + kPlanWindow);
        qint64 at = m_planNext;
        while (at < end && m_plan[size_t(at)] != page)
            ++at;
        if (at >= end)
            return kNotPlanned;
        *planned = at;
        m_planNext = at + 1;
        Group& group = m_groups[size_t((at / kGroupPages) % qint64(m_groups.size()))];
        int rc = kNotPlanned;
        if (group.plan == m_planNumber && group.first == at / kGroupPages * kGroupPages) {
            if (!awaitTask(group.ticket)) {
                group.plan = 0;
                return SQLITE_IOERR_READ;
            }
            rc = served(page, group.states[size_t(at - group.first)], group.readError,
                        group.data + (at - group.first) * m_pageSize, out);
        }
        planAhead();
        return rc;
    }

    // The sibling read ahead, when it is the page asked for.
    int fromSibling(qint64 page, unsigned char* out) {
        if (m_siblingPage != page)
            return kNotPlanned;
        if (!awaitTask(m_sibling.ticket)) {
            m_siblingPage = 0;
            return SQLITE_IOERR_READ;
        }
        return served(page, m_sibling.state, m_sibling.readError, m_sibling.data, out);
    }

    int fromPieces(qint64 page, unsigned char* out) {
        const qint64 index = (page - 1) / m_pagesPerPiece;
        // Where the engine reads on in order.  It walks a tree's pages in
        // order, reading an interior page or another tree's page out of the
        // way now and then: such a read does not move the cursor, a page a
        // little after it does, and so does a page right after the last read
        // (the start of another walk).
        if (page > m_cursor && page - m_cursor <= m_pagesPerPiece) {
            ++m_streak;
            m_cursor = page;
        } else if (page == m_lastPage + 1) {
            m_streak = 2;
            m_cursor = page;
        }
        int rc = SQLITE_OK;
        if (Piece* piece = find(index)) {
            m_workers.wait(piece->ticket);
            const qint64 at = (page - 1) % m_pagesPerPiece;
            rc = served(page, piece->states[size_t(at)], piece->readError,
                        piece->data + at * m_pageSize, out);
        } else {
            rc = readOne(page, out);
        }
        if (m_streak >= kStreakToReadAhead)
            readAhead((m_cursor - 1) / m_pagesPerPiece);
        m_lastPage = page;
        return rc;
    }

    // A page read ahead, as the engine is to have it.
    int served(qint64 page, unsigned char state, int readError, const unsigned char* data,
               unsigned char* out) {
        switch (state) {
        case Opened:
            std::memcpy(out, data, size_t(m_pageSize));
            return SQLITE_OK;
        case Damaged:
            m_failure.noteDamage(page, damagedPage(page, "the database"));
            return SQLITE_IOERR_DATA;
        default:
            m_failure.note(QStringLiteral("the database could not be read: %1")
                               .arg(systemReason(readError ? readError : EIO)),
                           readError);
            return SQLITE_IOERR_READ;
        }
    }

    // An interior page of a tree lists the pages a walk of it asks for
    // next, in order: where trees are interleaved in the file, reading those
    // ahead decrypts the walk's own pages only, where pieces of the file
    // would decrypt the other trees' pages too, and again at their walks.
    // `planned`: its place in the plan that listed it; `sibling`: it was the
    // sibling read ahead.
    void planChildrenOf(qint64 page, const unsigned char* data, qint64 planned, bool sibling) {
        if (page == m_planPage)
            return; // read again while its walk goes on
        std::vector<std::uint32_t> children;
        if (!childrenOf(page, data, &children))
            return;
        if (planned >= 0) {
            // The plan that listed it is its parent.
            m_parent = std::move(m_plan);
            m_parentNext = planned + 1;
        } else if (sibling) {
            ++m_parentNext;
        } else {
            m_parent.clear();
            m_parentNext = 0;
        }
        m_plan = std::move(children);
        m_planNext = 0;
        m_planPage = page;
        ++m_planNumber;
        if (sibling)
            adoptSiblingGroup();
        m_siblingPage = 0; // its task, if any, is settled before the next
        planAhead();
    }

    // The pages an interior page lists, in the order a walk reads them;
    // false for any other page, or one whose list is not sound.
    bool childrenOf(qint64 page, const unsigned char* data,
                    std::vector<std::uint32_t>* children) const {
        return InteriorPageChildren(std::uint32_t(page), data, m_pageSize - FileCipher::kReserve,
                                    m_pages, *children);
    }

    // The sibling's first group, read for the plan it now lists, becomes the
    // plan's first.
    void adoptSiblingGroup() {
        Group& first = m_groups[0];
        if (m_sibling.children != m_plan || m_sibling.first.count == 0)
            return;
        settle(first);
        std::swap(first.data, m_sibling.first.data);
        first.plan = m_planNumber;
        first.first = 0;
        first.count = m_sibling.first.count;
        first.pages = m_sibling.first.pages;
        first.states = m_sibling.first.states;
        first.readError = m_sibling.first.readError;
        m_sibling.first.count = 0;
    }

    // Once the plan's last group is on its way, the parent's next interior
    // page and the first of its children.
    void readSiblingAhead() {
        if (m_parentNext >= qint64(m_parent.size()))
            return;
        const qint64 next = m_parent[size_t(m_parentNext)];
        if (m_siblingPage == next)
            return;
        settle(m_sibling);
        m_siblingPage = next;
        try {
            m_sibling.ticket = m_workers.submit([this, next] { fillSibling(next); });
        } catch (const std::bad_alloc&) {
            m_siblingPage = 0;
        }
    }

    // On a worker: the sibling read, proved and decrypted, and the first
    // group of what it lists.
    void fillSibling(qint64 page) {
        Sibling& sibling = m_sibling;
        sibling.children.clear();
        sibling.first.count = 0;
        if (m_fault)
            m_fault(CipherFileSystemStep::DecryptSource);
        sibling.readError = openRun(std::uint32_t(page), 1, sibling.data, &sibling.state);
        if (sibling.state != Opened || !childrenOf(page, sibling.data, &sibling.children)) {
            sibling.children.clear();
            return;
        }
        sibling.first.count = int(std::min<size_t>(kGroupPages, sibling.children.size()));
        std::copy_n(sibling.children.begin(), sibling.first.count, sibling.first.pages.begin());
        fill(sibling.first);
    }

    // The groups of the plan from the walk's place on, read on the workers.
    void planAhead() {
        const qint64 groups = (qint64(m_plan.size()) + kGroupPages - 1) / kGroupPages;
        const qint64 current = m_planNext / kGroupPages;
        if (current + kGroupsAhead >= groups)
            readSiblingAhead();
        for (qint64 index = current; index < std::min(groups, current + kGroupsAhead); ++index) {
            Group& group = m_groups[size_t(index % qint64(m_groups.size()))];
            const qint64 first = index * kGroupPages;
            if (group.plan == m_planNumber && group.first == first)
                continue;
            settle(group);
            group.plan = m_planNumber;
            group.first = first;
            group.count = int(std::min<qint64>(kGroupPages, qint64(m_plan.size()) - first));
            std::copy_n(m_plan.begin() + first, group.count, group.pages.begin());
            try {
                group.ticket = m_workers.submit([this, &group] { fill(group); });
            } catch (const std::bad_alloc&) {
                // Read ahead is only a help: the pages are read when asked for.
                group.plan = 0;
                return;
            }
        }
    }

    // On a worker: the group's pages read, runs of neighbours in one read,
    // each proved and decrypted in place.
    void fill(Group& group) {
        if (m_fault)
            m_fault(CipherFileSystemStep::DecryptSource);
        group.readError = 0;
        for (int begin = 0; begin < group.count;) {
            int end = begin + 1;
            while (end < group.count &&
                   group.pages[size_t(end)] == group.pages[size_t(end - 1)] + 1)
                ++end;
            if (const int error = openRun(group.pages[size_t(begin)], end - begin,
                                          group.data + qsizetype(begin) * m_pageSize,
                                          &group.states[size_t(begin)]))
                group.readError = error;
            begin = end;
        }
    }

    void settle(Sibling& sibling) noexcept {
        awaitTask(sibling.ticket);
        m_siblingPage = 0;
    }

    void settle(Group& group) noexcept {
        awaitTask(group.ticket);
        group.plan = 0;
    }

    int readOne(qint64 page, unsigned char* out) {
        if (m_fault)
            m_fault(CipherFileSystemStep::DecryptSource);
        const qint64 got = ReadFully(m_fd, out, m_pageSize, (page - 1) * m_pageSize);
        const int error = got < 0 ? errno : 0;
        if (got < m_pageSize) {
            m_failure.note(QStringLiteral("the database could not be read: %1")
                               .arg(systemReason(error ? error : EIO)),
                           error);
            return SQLITE_IOERR_READ;
        }
        if (!openPage(m_cipher, std::uint32_t(page), out)) {
            m_failure.noteDamage(page, damagedPage(page, "the database"));
            return SQLITE_IOERR_DATA;
        }
        return SQLITE_OK;
    }

    int m_fd;
    FileCipher m_cipher;
    WorkerPool& m_workers;
    Failure& m_failure;
    const CipherFileSystem::Fault& m_fault;
    const CipherFileSystem::SourceWatch& m_watch;
    int m_pageSize;
    qint64 m_pages = 0;
    qint64 m_pagesPerPiece = 1;
    qint64 m_pieces = 0;
    PlainBuffer m_buffer;
    std::vector<Piece> m_slots;
    unsigned char* m_page = nullptr;
    qint64 m_lastPage = 0;
    qint64 m_cursor = 0;
    int m_streak = 0;
    // The children of the interior page read last, and the groups read ahead.
    std::vector<std::uint32_t> m_plan;
    qint64 m_planNext = 0;
    qint64 m_planPage = 0;
    qint64 m_planNumber = 0;
    PlainBuffer m_groupBuffer;
    std::vector<Group> m_groups;
    // The plan before, when it listed the interior page of this one.
    std::vector<std::uint32_t> m_parent;
    qint64 m_parentNext = 0;
    Sibling m_sibling;
    qint64 m_siblingPage = 0; // what m_sibling holds or is being read for; 0 for none
};

// ---- the copy, encrypted as it is written ----

class Writer {
public:
    Writer(int fd, const FileCipher& cipher, WorkerPool& workers, Failure& failure,
           const CipherFileSystem::Fault& fault, const CipherFileSystem::PageFault& pageFault,
           std::atomic<qint64>& written, WrittenPages* notes)
        : m_fd(fd), m_cipher(cipher), m_workers(workers), m_failure(failure), m_fault(fault),
          m_pageFault(pageFault), m_written(written),
          m_notes(WrittenPages::available() ? notes : nullptr), m_pageSize(cipher.pageSize()),
          m_pagesPerBatch(std::max<qsizetype>(1, kWriteBatchBytes / m_pageSize)) {
        m_page = carve(m_buffer, m_batches, kBatches, m_pagesPerBatch * m_pageSize, m_pageSize);
        m_buffer.preferLargePages();
        for (Batch& batch : m_batches) {
            batch.pages.reserve(size_t(m_pagesPerBatch));
            batch.ivs.resize(size_t(m_pagesPerBatch) * FileCipher::kIvSize);
            if (m_notes)
                batch.checks.resize(size_t(m_pagesPerBatch));
        }
    }
    ~Writer() { flush(); }

    qint64 size() const { return m_size; }

    int write(const unsigned char* data, int amount, qint64 offset) {
        if (m_failure.failed())
            return m_failure.code();
        // The engine writes whole pages of the size it was given.
        if (amount != m_pageSize || offset % m_pageSize != 0) {
            m_failure.note(QStringLiteral("the engine wrote part of a page of the copy"));
            return SQLITE_IOERR_WRITE;
        }
        Batch* batch = &m_batches[size_t(m_current)];
        if (qsizetype(batch->pages.size()) == m_pagesPerBatch) {
            send();
            batch = &m_batches[size_t(m_current)];
            if (m_failure.failed())
                return m_failure.code();
        }
        std::memcpy(batch->data + qsizetype(batch->pages.size()) * m_pageSize, data,
                    size_t(m_pageSize));
        batch->pages.push_back(std::uint32_t(offset / m_pageSize + 1));
        m_size = std::max(m_size, offset + amount);
        return SQLITE_OK;
    }

    // Every page written so far on its file; the engine's code for a failure.
    int flush() noexcept {
        send();
        // Oldest first: with no worker, each batch is done by this thread in turn.
        for (size_t i = 0; i < m_batches.size(); ++i)
            settle(m_batches[(size_t(m_current) + i) % m_batches.size()]);
        return m_failure.failed() ? m_failure.code() : SQLITE_OK;
    }

    // A page written before, read back: the engine reads what it spilled.
    int read(unsigned char* out, int amount, qint64 offset) {
        if (m_failure.failed())
            return m_failure.code();
        return ReadThroughPages(out, amount, offset, m_pageSize,
                                [this](std::uint32_t page, const unsigned char*& data) {
                                    return pageBack(page, data);
                                });
    }

    // A page of the copy: still in a batch, or read back from the file.
    int pageBack(std::uint32_t page, const unsigned char*& data) {
        if ((data = unsent(page)))
            return SQLITE_OK;
        if (const int rc = awaitWritten(page))
            return rc;
        data = m_page;
        const qint64 got = ReadFully(m_fd, m_page, m_pageSize, (qint64(page) - 1) * m_pageSize);
        if (got < 0) {
            const int error = errno;
            m_failure.note(
                QStringLiteral("the copy could not be read back: %1").arg(systemReason(error)),
                error);
            return SQLITE_IOERR_READ;
        }
        if (got < m_pageSize) {
            std::memset(m_page, 0, size_t(m_pageSize));
            return SQLITE_IOERR_SHORT_READ;
        }
        if (!openPage(m_cipher, page, m_page)) {
            m_failure.note(damagedPage(page, "the copy"));
            return SQLITE_IOERR_DATA;
        }
        return SQLITE_OK;
    }

    int truncate(qint64 size) {
        if (const int rc = flush())
            return rc;
        if (::ftruncate(m_fd, off_t(size)) != 0) {
            const int error = errno;
            m_failure.note(
                QStringLiteral("the copy could not be shortened: %1").arg(systemReason(error)),
                error);
            return SQLITE_IOERR_TRUNCATE;
        }
        m_size = size;
        return SQLITE_OK;
    }

private:
    struct Batch {
        unsigned char* data = nullptr;
        std::vector<std::uint32_t> pages;
        std::vector<unsigned char> ivs;
        std::vector<WrittenPages::Check> checks;
        WorkerPool::Ticket ticket;
    };

    // The page as last written, when it is still in the batch being filled.
    const unsigned char* unsent(std::uint32_t page) const {
        const Batch& batch = m_batches[size_t(m_current)];
        const auto found = std::find(batch.pages.rbegin(), batch.pages.rend(), page);
        if (found == batch.pages.rend())
            return nullptr;
        return batch.data + qsizetype(batch.pages.rend() - found - 1) * m_pageSize;
    }

    // Returns once the page's last writing is on the file: the batches on
    // their way are written in turn, so the newest that holds it is waited
    // for, and the older ones with it (oldest first: with no worker, each is
    // done by this thread).  The engine's code for a failure.
    int awaitWritten(std::uint32_t page) noexcept {
        const size_t count = m_batches.size();
        size_t newest = 0; // how many batches after the one being filled
        for (size_t after = count - 1; after >= 1 && newest == 0; --after) {
            const Batch& batch = m_batches[(size_t(m_current) + after) % count];
            if (std::find(batch.pages.begin(), batch.pages.end(), page) != batch.pages.end())
                newest = after;
        }
        for (size_t after = 1; after <= newest; ++after)
            settle(m_batches[(size_t(m_current) + after) % count]);
        return m_failure.failed() ? m_failure.code() : SQLITE_OK;
    }

    void settle(Batch& batch) noexcept {
        if (batch.ticket) {
            try {
                m_workers.wait(batch.ticket);
            } catch (...) {
                m_failure.noteCurrentException();
            }
            batch.ticket.reset();
        }
        batch.pages.clear();
    }

    // The batch being filled goes to the workers; the next one is made free.
    void send() noexcept {
        Batch& batch = m_batches[size_t(m_current)];
        if (batch.pages.empty() || batch.ticket)
            return;
        const qint64 sequence = m_sequence++;
        try {
            batch.ticket = m_workers.submit([this, &batch, sequence] { process(batch, sequence); });
        } catch (...) {
            m_failure.noteCurrentException();
            // The batches after it must not wait for its turn.
            m_nextToWrite.store(kAbandoned);
            m_nextToWrite.notify_all();
            return;
        }
        m_current = (m_current + 1) % int(m_batches.size());
        settle(m_batches[size_t(m_current)]);
    }

    // On a worker: encrypted, then written once the batches before it are.
    void process(Batch& batch, qint64 sequence) noexcept {
        const qsizetype count = qsizetype(batch.pages.size());
        try {
            if (!m_failure.failed()) {
                if (m_fault)
                    m_fault(CipherFileSystemStep::EncryptCopy);
                if (RAND_bytes(batch.ivs.data(), int(count * FileCipher::kIvSize)) != 1)
                    throw DbError(DbError::FileError,
                                  QStringLiteral("no random numbers could be had to encrypt "
                                                 "the copy"));
                m_cipher.encryptPagesInPlace(batch.data, batch.pages.data(), count,
                                             batch.ivs.data());
                // What is meant to reach the file, before anything can alter it.
                if (m_notes) {
                    for (qsizetype i = 0; i < count; ++i)
                        batch.checks[size_t(i)] =
                            WrittenPages::checkOf(batch.data + i * m_pageSize, m_pageSize);
                }
                if (m_pageFault) {
                    for (qsizetype i = 0; i < count; ++i)
                        m_pageFault(batch.pages[size_t(i)], batch.data + i * m_pageSize,
                                    m_pageSize);
                }
            }
        } catch (...) {
            m_failure.noteCurrentException();
        }
        for (qint64 turn = m_nextToWrite.load(); turn != sequence && turn < kAbandoned;
             turn = m_nextToWrite.load())
            m_nextToWrite.wait(turn);
        try {
            if (!m_failure.failed()) {
                if (m_fault)
                    m_fault(CipherFileSystemStep::WriteCopy);
                writeOut(batch, count);
            }
        } catch (...) {
            m_failure.noteCurrentException();
        }
        m_nextToWrite.fetch_add(1);
        m_nextToWrite.notify_all();
    }

    // Runs of pages that follow each other go to the file in one write.
    // Batches are written one at a time, in the order their pages came.
    void writeOut(const Batch& batch, qsizetype count) {
        if (m_notes) {
            for (qsizetype i = 0; i < count; ++i)
                m_notes->note(batch.pages[size_t(i)], batch.checks[size_t(i)]);
        }
        qsizetype begin = 0;
        while (begin < count) {
            qsizetype end = begin + 1;
            while (end < count && batch.pages[size_t(end)] == batch.pages[size_t(end - 1)] + 1)
                ++end;
            const qint64 offset = qint64(batch.pages[size_t(begin)] - 1) * m_pageSize;
            const qsizetype bytes = (end - begin) * m_pageSize;
            if (const int error =
                    writeFully(m_fd, batch.data + begin * m_pageSize, bytes, offset)) {
                m_failure.note(
                    QStringLiteral("the copy could not be written: %1").arg(systemReason(error)),
                    error);
                return;
            }
            // On its way to the disk now: the sync at the end finds little left.
            ::sync_file_range(m_fd, offset, bytes, SYNC_FILE_RANGE_WRITE);
            m_written.fetch_add(bytes);
            begin = end;
        }
    }

    int m_fd;
    FileCipher m_cipher;
    WorkerPool& m_workers;
    Failure& m_failure;
    const CipherFileSystem::Fault& m_fault;
    const CipherFileSystem::PageFault& m_pageFault;
    std::atomic<qint64>& m_written;
    WrittenPages* m_notes; // null where pages are proved by their HMACs
    int m_pageSize;
    qsizetype m_pagesPerBatch;
    PlainBuffer m_buffer;
    std::vector<Batch> m_batches;
    unsigned char* m_page = nullptr;
    int m_current = 0;
    qint64 m_sequence = 0;
    qint64 m_size = 0;
    // The batch whose turn it is to be written; kAbandoned and above once a
    // batch could not be sent, so that none waits for its turn.
    static constexpr qint64 kAbandoned = qint64(1) << 62;
    std::atomic<qint64> m_nextToWrite{0};
};

// ---- what else the engine keeps in files, in memory ----

struct MemoryFile {
    PlainBuffer bytes; // reserved whole, taken from the system as written
    qint64 size = 0;
};

} // namespace

struct CipherFileSystem::Impl {
    Impl(WorkerPool& pool, sqlite3_vfs* baseVfs, Fault faultHook)
        : workers(pool), base(baseVfs), fault(std::move(faultHook)) {}

    WorkerPool& workers;
    sqlite3_vfs* base;
    Fault fault;
    PageFault pageFault;
    SourceWatch watch;
    Failure failure;
    QByteArray vfsName;
    sqlite3_vfs vfs{};
    QByteArray sourceName;
    std::unique_ptr<Reader> reader;
    QByteArray copyName;
    std::unique_ptr<Writer> writer;
    std::atomic<qint64> written{0};
    std::mutex memoryMutex;
    std::map<QByteArray, std::shared_ptr<MemoryFile>> named;
    qint64 memoryUsed = 0;
};

namespace {

using Impl = CipherFileSystem::Impl;

struct OpenFile {
    sqlite3_file base; // first, as the engine expects
    Impl* owner;
    std::shared_ptr<MemoryFile> memory;
    bool readOnly;
};

OpenFile* openFile(sqlite3_file* file) {
    return reinterpret_cast<OpenFile*>(file);
}

Impl* implOf(sqlite3_vfs* vfs) {
    return static_cast<Impl*>(vfs->pAppData);
}

// Runs a call of the engine's; nothing is thrown back through it.
template <typename Call> int guarded(Impl* impl, int failed, Call&& call) noexcept {
    try {
        return call();
    } catch (const std::bad_alloc&) {
        impl->failure.noteCurrentException();
        return SQLITE_NOMEM;
    } catch (...) {
        impl->failure.noteCurrentException();
        return failed;
    }
}

int fileClose(sqlite3_file* file) {
    openFile(file)->~OpenFile();
    return SQLITE_OK;
}

// The source.

int sourceRead(sqlite3_file* file, void* out, int amount, sqlite3_int64 offset) {
    Impl* impl = openFile(file)->owner;
    return guarded(impl, SQLITE_IOERR_READ, [&] {
        return impl->reader->read(static_cast<unsigned char*>(out), amount, offset);
    });
}

int refuseWrite(sqlite3_file*, const void*, int, sqlite3_int64) {
    return SQLITE_READONLY;
}

int refuseTruncate(sqlite3_file*, sqlite3_int64) {
    return SQLITE_READONLY;
}

int sourceSize(sqlite3_file* file, sqlite3_int64* size) {
    *size = openFile(file)->owner->reader->size();
    return SQLITE_OK;
}

// Nothing changes it while it is read (a lock of the encrypted engine's holds
// it), and no journal is found beside it; it is not told the engine as
// immutable all the same: the engine takes such a file for a temporary one,
// whose copy keeps its page size.
int sourceCharacteristics(sqlite3_file*) {
    return 0;
}

// The copy.

int copyRead(sqlite3_file* file, void* out, int amount, sqlite3_int64 offset) {
    Impl* impl = openFile(file)->owner;
    return guarded(impl, SQLITE_IOERR_READ, [&] {
        return impl->writer->read(static_cast<unsigned char*>(out), amount, offset);
    });
}

int copyWrite(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset) {
    Impl* impl = openFile(file)->owner;
    return guarded(impl, SQLITE_IOERR_WRITE, [&] {
        return impl->writer->write(static_cast<const unsigned char*>(data), amount, offset);
    });
}

int copyTruncate(sqlite3_file* file, sqlite3_int64 size) {
    Impl* impl = openFile(file)->owner;
    return guarded(impl, SQLITE_IOERR_TRUNCATE, [&] { return impl->writer->truncate(size); });
}

// Written in order, it is synced once whole, by its owner.
int copySync(sqlite3_file* file, int) {
    return openFile(file)->owner->writer->flush();
}

int copySize(sqlite3_file* file, sqlite3_int64* size) {
    *size = openFile(file)->owner->writer->size();
    return SQLITE_OK;
}

int copyCharacteristics(sqlite3_file*) {
    return 0;
}

// Files in memory.

int memoryRead(sqlite3_file* file, void* out, int amount, sqlite3_int64 offset) {
    const MemoryFile& memory = *openFile(file)->memory;
    const qint64 available = std::clamp<qint64>(memory.size - offset, 0, amount);
    if (available > 0)
        std::memcpy(out, memory.bytes.data() + offset, size_t(available));
    if (available == amount)
        return SQLITE_OK;
    std::memset(static_cast<char*>(out) + available, 0, size_t(amount - available));
    return SQLITE_IOERR_SHORT_READ;
}

int memoryWrite(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset) {
    OpenFile* open = openFile(file);
    if (open->readOnly)
        return SQLITE_READONLY;
    MemoryFile& memory = *open->memory;
    const qint64 end = offset + amount;
    if (end > memory.size) {
        Impl* impl = open->owner;
        const std::lock_guard lock(impl->memoryMutex);
        if (end > memory.bytes.size() ||
            impl->memoryUsed + (end - memory.size) > kMemoryFileBytes) {
            impl->failure.note(QStringLiteral("the engine's temporary files outgrew their "
                                              "bound of %1 MiB")
                                   .arg(kMemoryFileBytes >> 20));
            return SQLITE_FULL;
        }
        impl->memoryUsed += end - memory.size;
        if (offset > memory.size)
            std::memset(memory.bytes.data() + memory.size, 0, size_t(offset - memory.size));
        memory.size = end;
    }
    std::memcpy(memory.bytes.data() + offset, data, size_t(amount));
    return SQLITE_OK;
}

int memoryTruncate(sqlite3_file* file, sqlite3_int64 size) {
    OpenFile* open = openFile(file);
    if (open->readOnly)
        return SQLITE_READONLY;
    MemoryFile& memory = *open->memory;
    if (size < memory.size) {
        const std::lock_guard lock(open->owner->memoryMutex);
        open->owner->memoryUsed -= memory.size - size;
        memory.size = size;
    }
    return SQLITE_OK;
}

int memorySize(sqlite3_file* file, sqlite3_int64* size) {
    *size = openFile(file)->memory->size;
    return SQLITE_OK;
}

int memoryCharacteristics(sqlite3_file*) {
    return 0;
}

int memoryClose(sqlite3_file* file) {
    OpenFile* open = openFile(file);
    Impl* impl = open->owner;
    {
        // A file no name keeps is gone with its last handle.
        const std::lock_guard lock(impl->memoryMutex);
        if (open->memory.use_count() == 1)
            impl->memoryUsed -= open->memory->size;
    }
    return fileClose(file);
}

constexpr sqlite3_io_methods kSourceMethods = {
    1,
    fileClose,
    sourceRead,
    refuseWrite,
    refuseTruncate,
    unshared::sync,
    sourceSize,
    unshared::lock,
    unshared::lock,
    unshared::checkReservedLock,
    unshared::fileControl,
    unshared::sectorSize,
    sourceCharacteristics,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

constexpr sqlite3_io_methods kCopyMethods = {
    1,
    fileClose,
    copyRead,
    copyWrite,
    copyTruncate,
    copySync,
    copySize,
    unshared::lock,
    unshared::lock,
    unshared::checkReservedLock,
    unshared::fileControl,
    unshared::sectorSize,
    copyCharacteristics,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

constexpr sqlite3_io_methods kMemoryMethods = {
    1,
    memoryClose,
    memoryRead,
    memoryWrite,
    memoryTruncate,
    unshared::sync,
    memorySize,
    unshared::lock,
    unshared::lock,
    unshared::checkReservedLock,
    unshared::fileControl,
    unshared::sectorSize,
    memoryCharacteristics,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

int vfsOpen(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    Impl* impl = implOf(vfs);
    file->pMethods = nullptr;
    return guarded(impl, SQLITE_CANTOPEN, [&] {
        const QByteArray wanted = name ? QByteArray(name) : QByteArray();
        const sqlite3_io_methods* methods = &kMemoryMethods;
        std::shared_ptr<MemoryFile> memory;
        bool readOnly = (flags & SQLITE_OPEN_READONLY) != 0;
        if (name && wanted == impl->sourceName && impl->reader) {
            if (!(flags & SQLITE_OPEN_MAIN_DB))
                return SQLITE_CANTOPEN;
            methods = &kSourceMethods;
            readOnly = true;
        } else if (name && wanted == impl->copyName && impl->writer) {
            methods = &kCopyMethods;
        } else if (!name || (flags & SQLITE_OPEN_DELETEONCLOSE)) {
            memory = std::make_shared<MemoryFile>();
            memory->bytes = PlainBuffer(kMemoryFileBytes);
        } else {
            const std::lock_guard lock(impl->memoryMutex);
            auto found = impl->named.find(wanted);
            if (found == impl->named.end()) {
                if (!(flags & SQLITE_OPEN_CREATE))
                    return SQLITE_CANTOPEN;
                auto made = std::make_shared<MemoryFile>();
                made->bytes = PlainBuffer(kMemoryFileBytes);
                found = impl->named.emplace(wanted, std::move(made)).first;
            }
            memory = found->second;
        }
        new (file) OpenFile{{methods}, impl, std::move(memory), readOnly};
        if (outFlags)
            *outFlags = readOnly ? (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) |
                                       SQLITE_OPEN_READONLY
                                 : flags;
        return SQLITE_OK;
    });
}

int vfsDelete(sqlite3_vfs* vfs, const char* name, int) {
    Impl* impl = implOf(vfs);
    const std::lock_guard lock(impl->memoryMutex);
    const auto found = impl->named.find(QByteArray(name));
    if (found != impl->named.end()) {
        if (found->second.use_count() == 1)
            impl->memoryUsed -= found->second->size;
        impl->named.erase(found);
    }
    return SQLITE_OK;
}

int vfsAccess(sqlite3_vfs* vfs, const char* name, int, int* result) {
    Impl* impl = implOf(vfs);
    const std::lock_guard lock(impl->memoryMutex);
    const auto found = impl->named.find(QByteArray(name));
    *result = found != impl->named.end() && found->second->size > 0;
    return SQLITE_OK;
}

int vfsFullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
    const size_t length = std::strlen(name);
    if (length + 1 > size_t(size))
        return SQLITE_CANTOPEN;
    std::memcpy(out, name, length + 1);
    return SQLITE_OK;
}

void* vfsDlOpen(sqlite3_vfs*, const char*) {
    return nullptr;
}
void vfsDlError(sqlite3_vfs*, int size, char* out) {
    if (size > 0)
        out[0] = '\0';
}
void (*vfsDlSym(sqlite3_vfs*, void*, const char*))(void) {
    return nullptr;
}
void vfsDlClose(sqlite3_vfs*, void*) {}

int vfsRandomness(sqlite3_vfs* vfs, int size, char* out) {
    sqlite3_vfs* base = implOf(vfs)->base;
    return base->xRandomness(base, size, out);
}
int vfsSleep(sqlite3_vfs* vfs, int microseconds) {
    sqlite3_vfs* base = implOf(vfs)->base;
    return base->xSleep(base, microseconds);
}
int vfsCurrentTime(sqlite3_vfs* vfs, double* now) {
    sqlite3_vfs* base = implOf(vfs)->base;
    return base->xCurrentTime(base, now);
}
int vfsGetLastError(sqlite3_vfs*, int, char*) {
    return 0;
}
int vfsCurrentTimeInt64(sqlite3_vfs* vfs, sqlite3_int64* now) {
    sqlite3_vfs* base = implOf(vfs)->base;
    if (base->iVersion >= 2 && base->xCurrentTimeInt64)
        return base->xCurrentTimeInt64(base, now);
    double days = 0;
    const int rc = base->xCurrentTime(base, &days);
    *now = sqlite3_int64(days * 86400000.0);
    return rc;
}

} // namespace

PlainBuffer::PlainBuffer(qsizetype size) {
    if (size <= 0)
        return;
    // Reserved, not yet taken: the system gives each page as it is first written.
    void* data = ::mmap(nullptr, size_t(size), PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (data == MAP_FAILED)
        throw std::bad_alloc();
    ::madvise(data, size_t(size), MADV_DONTDUMP);
    m_data = static_cast<unsigned char*>(data);
    m_size = size;
}

void PlainBuffer::preferLargePages() {
    // Only a hint: refused, the buffer is as good.
    if (m_data)
        ::madvise(m_data, size_t(m_size), MADV_HUGEPAGE);
}

PlainBuffer::~PlainBuffer() {
    if (m_data)
        ::munmap(m_data, size_t(m_size));
}

PlainBuffer::PlainBuffer(PlainBuffer&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0)) {}

PlainBuffer& PlainBuffer::operator=(PlainBuffer&& other) noexcept {
    if (this != &other) {
        if (m_data)
            ::munmap(m_data, size_t(m_size));
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
    }
    return *this;
}

CipherFileSystem::CipherFileSystem(WorkerPool& workers, sqlite3_vfs* base, Fault fault)
    : m(std::make_unique<Impl>(workers, base, std::move(fault))) {
    static std::atomic<int> made{0};
    m->vfsName = "quillmere-cipher-" + QByteArray::number(made.fetch_add(1));
    sqlite3_vfs& vfs = m->vfs;
    vfs.iVersion = 2;
    vfs.szOsFile = int(sizeof(OpenFile));
    vfs.mxPathname = 512;
    vfs.zName = m->vfsName.constData();
    vfs.pAppData = m.get();
    vfs.xOpen = vfsOpen;
    vfs.xDelete = vfsDelete;
    vfs.xAccess = vfsAccess;
    vfs.xFullPathname = vfsFullPathname;
    vfs.xDlOpen = vfsDlOpen;
    vfs.xDlError = vfsDlError;
    vfs.xDlSym = vfsDlSym;
    vfs.xDlClose = vfsDlClose;
    vfs.xRandomness = vfsRandomness;
    vfs.xSleep = vfsSleep;
    vfs.xCurrentTime = vfsCurrentTime;
    vfs.xGetLastError = vfsGetLastError;
    vfs.xCurrentTimeInt64 = vfsCurrentTimeInt64;
}

CipherFileSystem::~CipherFileSystem() {
    // Their work on the workers refers to them: they wait for it.
    m->writer.reset();
    m->reader.reset();
}

sqlite3_vfs* CipherFileSystem::vfs() {
    return &m->vfs;
}

void CipherFileSystem::serveSource(const QByteArray& name, int fd, const FileCipher& cipher) {
    m->reader = std::make_unique<Reader>(fd, cipher, m->workers, m->failure, m->fault, m->watch);
    m->sourceName = name;
}

void CipherFileSystem::takeCopy(const QByteArray& name, int fd, const FileCipher& cipher,
                                WrittenPages* written) {
    m->writer = std::make_unique<Writer>(fd, cipher, m->workers, m->failure, m->fault, m->pageFault,
                                         m->written, written);
    m->copyName = name;
}

void CipherFileSystem::alterWrittenPages(PageFault fault) {
    m->pageFault = std::move(fault);
}

void CipherFileSystem::watchSource(SourceWatch watch) {
    m->watch = std::move(watch);
}

void CipherFileSystem::finishCopy() {
    if (m->writer)
        m->writer->flush();
    if (m->failure.failed())
        throw DbError(m->failure.code(), m->failure.what());
}

qint64 CipherFileSystem::copyBytesWritten() const {
    return m->written.load();
}

QString CipherFileSystem::failure() const {
    return m->failure.failed() ? m->failure.what() : QString();
}

int CipherFileSystem::failureErrno() const {
    return m->failure.error();
}

qint64 CipherFileSystem::damagedSourcePage() const {
    return m->failure.damagedPage();
}

qint64 CipherFileSystem::refusedSourcePage() const {
    return m->failure.refusedPage();
}

} // namespace qm
