#include "storage/SourceReader.h"

#include "core/DbError.h"
#include "core/ReadFully.h"
#include "core/WorkerPool.h"
#include "storage/BTreePage.h"
#include "storage/FileCipher.h"
#include "storage/FileSystemFailure.h"
#include "storage/PageSpans.h"
#include "storage/PlainBuffer.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <vector>

namespace qm {

namespace {

// The source is read ahead in pieces of this size, this many ahead.  Most
// pages come by the interior pages' plans; a run of small trees read in
// order starts a read ahead that a large piece would mostly waste.
constexpr qsizetype kReadPieceBytes = qsizetype(256) << 10;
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

} // namespace

class SourceReader::Impl {
public:
    Impl(int fd, const FileCipher& cipher, WorkerPool& workers, FileSystemFailure& failure,
         const CipherStepFault& fault, const CipherSourceWatch& watch)
        : m_fd(fd), m_cipher(cipher), m_workers(workers), m_failure(failure), m_fault(fault),
          m_watch(watch), m_pageSize(cipher.pageSize()) {
        struct stat info {};
        if (::fstat(fd, &info) != 0)
            throw DbError(
                DbError::FileError,
                QStringLiteral("The database could not be read: %1.").arg(SystemReason(errno)));
        // Bytes past the last whole page are no page of the database.
        m_pages = qint64(info.st_size) / m_pageSize;
        m_pagesPerPiece = std::max<qint64>(1, kReadPieceBytes / m_pageSize);
        m_pieces = (m_pages + m_pagesPerPiece - 1) / m_pagesPerPiece;
        m_page =
            CarvePieces(m_buffer, m_slots, kPieceSlots, m_pagesPerPiece * m_pageSize, m_pageSize);
        m_buffer.preferLargePages();
        for (Piece& piece : m_slots)
            piece.states.resize(size_t(m_pagesPerPiece));
        const qsizetype groupBytes = qsizetype(kGroupPages) * m_pageSize;
        // The groups, the sibling's first group, and the sibling.
        m_sibling.first.data = CarvePieces(m_groupBuffer, m_groups, kGroupsAhead + 1, groupBytes,
                                           groupBytes + m_pageSize);
        m_sibling.data = m_sibling.first.data + groupBytes;
    }
    ~Impl() {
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
    // Opened: proved and decrypted where it lies; Proved: proved, decrypted
    // only as it is served, straight into the engine's room.
    enum State : unsigned char { Opened, Proved, Damaged, Unread };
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

    // On a worker: the piece read, each page proved.
    void fill(Piece& piece) {
        if (m_fault)
            m_fault(CipherFileSystemStep::DecryptSource);
        const qint64 first = piece.index * m_pagesPerPiece; // 0-based
        const qint64 count = std::min(m_pagesPerPiece, m_pages - first);
        piece.readError =
            openRun(std::uint32_t(first + 1), count, piece.data, piece.states.data(), false);
    }

    // Reads `count` pages from `first` on in one read into `data`, each
    // proved (and decrypted in place where `decrypt`), its state in
    // `states`; 0 or the read's errno.
    int openRun(std::uint32_t first, qint64 count, unsigned char* data, unsigned char* states,
                bool decrypt) {
        const int error = readRun(first, count, data, states);
        std::array<std::uint32_t, kGroupPages> pages{};
        for (qint64 begin = 0; begin < count; begin += kGroupPages) {
            const qint64 now = std::min<qint64>(kGroupPages, count - begin);
            for (qint64 i = 0; i < now; ++i)
                pages[size_t(i)] = std::uint32_t(first + begin + i);
            openRead(pages.data(), now, data + begin * m_pageSize, states + begin, decrypt);
        }
        return error;
    }

    // Reads `count` pages from `first` on in one read into `data`, marking
    // those read Proved (to be proved yet) and the others Unread; 0 or the
    // read's errno.
    int readRun(std::uint32_t first, qint64 count, unsigned char* data, unsigned char* states) {
        const qint64 got =
            ReadFully(m_fd, data, count * m_pageSize, qint64(first - 1) * m_pageSize);
        const int error = got < 0 ? errno : 0;
        const qint64 whole = got < 0 ? 0 : std::min(count, got / m_pageSize);
        for (qint64 i = 0; i < count; ++i)
            states[i] = i < whole ? Proved : Unread;
        return error;
    }

    // Proves the pages read (at most kGroupPages, laid out one after another
    // from `data`, page i numbered `pages[i]`), all of them together: the
    // HMACs go two at a time however the runs fell.  Where `decrypt`, each
    // page that proves is decrypted where it lies (Opened); otherwise it is
    // decrypted as it is served, straight into the engine's room, rather
    // than here and copied there after.
    void openRead(const std::uint32_t* pages, qint64 count, unsigned char* data,
                  unsigned char* states, bool decrypt) {
        std::array<bool, kGroupPages> proved{};
        m_cipher.provePages(data, pages, count, proved.data());
        for (qint64 i = 0; i < count; ++i) {
            if (states[i] != Proved)
                continue;
            if (!proved[size_t(i)]) {
                states[i] = Damaged;
            } else if (decrypt) {
                m_cipher.openProvedInPlace(data + i * m_pageSize, pages[i]);
                states[i] = Opened;
            }
        }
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
        case Proved:
            m_cipher.openProvedInto(data, std::uint32_t(page), out);
            return SQLITE_OK;
        case Damaged:
            m_failure.noteDamage(page, FileSystemFailure::pageWords(page, "the database"));
            return SQLITE_IOERR_DATA;
        default:
            m_failure.note(QStringLiteral("the database could not be read: %1")
                               .arg(SystemReason(readError ? readError : EIO)),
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
        // Decrypted here: what it lists is read at once.
        sibling.readError = openRun(std::uint32_t(page), 1, sibling.data, &sibling.state, true);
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
    // each proved.
    void fill(Group& group) {
        if (m_fault)
            m_fault(CipherFileSystemStep::DecryptSource);
        group.readError = 0;
        for (int begin = 0; begin < group.count;) {
            int end = begin + 1;
            while (end < group.count &&
                   group.pages[size_t(end)] == group.pages[size_t(end - 1)] + 1)
                ++end;
            if (const int error = readRun(group.pages[size_t(begin)], end - begin,
                                          group.data + qsizetype(begin) * m_pageSize,
                                          &group.states[size_t(begin)]))
                group.readError = error;
            begin = end;
        }
        openRead(group.pages.data(), group.count, group.data, group.states.data(), false);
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
                               .arg(SystemReason(error ? error : EIO)),
                           error);
            return SQLITE_IOERR_READ;
        }
        if (!m_cipher.openInPlace(out, std::uint32_t(page))) {
            m_failure.noteDamage(page, FileSystemFailure::pageWords(page, "the database"));
            return SQLITE_IOERR_DATA;
        }
        return SQLITE_OK;
    }

    int m_fd;
    FileCipher m_cipher;
    WorkerPool& m_workers;
    FileSystemFailure& m_failure;
    const CipherStepFault& m_fault;
    const CipherSourceWatch& m_watch;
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

SourceReader::SourceReader(int fd, const FileCipher& cipher, WorkerPool& workers,
                           FileSystemFailure& failure, const CipherStepFault& fault,
                           const CipherSourceWatch& watch)
    : m(std::make_unique<Impl>(fd, cipher, workers, failure, fault, watch)) {}

SourceReader::~SourceReader() = default;

qint64 SourceReader::size() const {
    return m->size();
}

int SourceReader::read(unsigned char* out, int amount, qint64 offset) {
    return m->read(out, amount, offset);
}

} // namespace qm
