#include "storage/AccountWalk.h"

#include "core/AddressSpace.h"
#include "core/ReadFully.h"
#include "core/WorkerPool.h"
#include "schema/ProgramSchema.h"
#include "storage/DecryptedPages.h"
#include "storage/FileCipher.h"
#include "storage/FileHeader.h"
#include "storage/FileRefusals.h"
#include "storage/PlainBuffer.h"
#include "storage/SchemaReader.h"
#include "storage/WrittenPages.h"

#include <QFile>
#include <algorithm>
#include <array>
#include <cerrno>
#include <deque>
#include <fcntl.h>
#include <unistd.h>

namespace qm {

PageAccount StartAccount(const QString& path, const FileCipher& cipher, PageAccount::Limits limits,
                         const WrittenPages* written) {
    DecryptedPages pages(path, cipher, written);
    // Nothing of a file whose header the program never writes is read on.
    if (const QString header = HeaderProblem(pages.page(1)); !header.isEmpty())
        throw DbError(DbError::Damaged, DamagedMessage(path, header));
    const QList<SchemaRow> schema = ReadProgramSchema(pages, path);
    return PageAccount(pages.layout(), schema, path, limits);
}

namespace {

// Pages read per task, and tasks under way or ready at most: with 8 KB
// pages, 1 MB of plaintext, a batch for each worker and one more waiting.
// Each page read keeps its cells until it is taken: more ahead would only
// take memory the walk never waits on.
constexpr int kBatchPages = 16;
constexpr std::size_t kBatchesAhead = 8;

// What the workers read from; shared with the tasks, which may outlive the
// walk.
struct WalkFile {
    WalkFile(const QString& path, const FileCipher& key, const WrittenPages* notes)
        : cipher(key), written(notes), file(path) {}
    FileCipher cipher;
    const WrittenPages* written; // what the program has just written, or null
    ReadOnlyFile file;
    std::atomic<bool> stopped{false};
};

struct Batch {
    enum : char { Proved, Unproved, Unread };
    std::vector<PageRole> pages;
    PlainBuffer data;
    std::vector<PageReading> readings;
    std::vector<char> state;
    int error = 0;
    WorkerPool::Ticket ticket;
};

// Reads, proves and decrypts the batch's pages, and reads each as far as
// its bytes alone allow.  Neighbouring pages (a tree the engine wrote in
// order) come in one read; the pages read are proved together, however the
// runs fell.
void readBatch(WalkFile& file, const PageAccount& account, Batch& batch) {
    const int pageSize = file.cipher.pageSize();
    const size_t count = batch.pages.size();
    std::array<std::uint32_t, kBatchPages> numbers{};
    for (size_t begin = 0; begin < count;) {
        if (file.stopped.load()) {
            std::fill(batch.state.begin(), batch.state.end(), Batch::Unread);
            return;
        }
        size_t end = begin + 1;
        while (end < count && batch.pages[end].page == batch.pages[end - 1].page + 1)
            ++end;
        unsigned char* run = batch.data.data() + begin * size_t(pageSize);
        const qint64 got = ReadFully(file.file.fd(), run, qint64(end - begin) * pageSize,
                                     qint64(batch.pages[begin].page - 1) * pageSize);
        if (got < 0)
            batch.error = errno;
        const size_t whole = got < 0 ? 0 : std::min(end - begin, size_t(got / pageSize));
        for (size_t i = begin; i < end; ++i) {
            numbers[i] = batch.pages[i].page;
            // A file cut short under the walk is told as damage.
            batch.state[i] = i - begin < whole ? Batch::Proved
                             : got < 0         ? Batch::Unread
                                               : Batch::Unproved;
        }
        begin = end;
    }
    std::array<bool, kBatchPages> opened{};
    OpenPagesAsWritten(file.cipher, file.written, batch.data.data(), numbers.data(),
                       qsizetype(count), opened.data());
    for (size_t i = 0; i < count; ++i) {
        if (batch.state[i] != Batch::Proved)
            continue;
        if (!opened[i]) {
            batch.state[i] = Batch::Unproved;
            continue;
        }
        account.read(batch.pages[i], batch.data.data() + i * size_t(pageSize), batch.readings[i]);
    }
}

// Waits for the batches still under way as the walk ends, however it ends.
class Batches {
public:
    Batches(WorkerPool& workers, std::shared_ptr<WalkFile> file, const PageAccount& account)
        : m_workers(workers), m_file(std::move(file)), m_account(account),
          m_ahead(batchesAhead(m_file->cipher.pageSize())) {}
    ~Batches() {
        m_file->stopped.store(true);
        for (const auto& batch : m_running) {
            if (!batch->ticket)
                continue;
            try {
                m_workers.wait(batch->ticket);
            } catch (...) {
                // Nothing it read is used any more.
            }
        }
    }
    Batches(const Batches&) = delete;
    Batches& operator=(const Batches&) = delete;

    // No batch more now: as many as the walk keeps ahead are under way, or
    // the system has no memory for one more beside those that are.
    bool full() {
        if (m_running.size() >= m_ahead)
            return true;
        if (!m_spare.empty())
            return false;
        try {
            m_spare.push_back({PlainBuffer(qsizetype(kBatchPages) * m_file->cipher.pageSize()),
                               std::vector<PageReading>(kBatchPages)});
        } catch (const std::bad_alloc&) {
            if (m_running.empty())
                throw;
            return true;
        }
        return false;
    }
    bool empty() const { return m_running.empty(); }

    void submit(std::vector<PageRole> pages) {
        // A spare buffer is there: full() made one.
        auto batch = std::make_shared<Batch>();
        batch->pages = std::move(pages);
        batch->data = std::move(m_spare.back().data);
        batch->readings = std::move(m_spare.back().readings);
        m_spare.pop_back();
        batch->state.assign(batch->pages.size(), Batch::Unread);
        // The account outlives the walk, which waits for every batch.
        batch->ticket =
            m_workers.submit([file = m_file, &account = m_account, batch = batch.get()] {
                readBatch(*file, account, *batch);
            });
        m_running.push_back(std::move(batch));
    }

    // The oldest batch, read.  While a worker reads it, this thread reads
    // the newest batch no worker has begun rather than wait.
    Batch& front() {
        Batch& batch = *m_running.front();
        while (!WorkerPool::done(batch.ticket) && helpWithOne()) {
        }
        m_workers.wait(batch.ticket);
        batch.ticket.reset();
        return batch;
    }
    void pop() {
        Batch& batch = *m_running.front();
        m_spare.push_back({std::move(batch.data), std::move(batch.readings)});
        m_running.pop_front();
    }

private:
    // A process short of address space keeps fewer batches ahead: what the
    // account itself takes as it goes must still find room.
    static std::size_t batchesAhead(int pageSize) {
        const qint64 left = AddressSpaceLeft();
        if (left < 0)
            return kBatchesAhead;
        const qint64 batchBytes = qint64(kBatchPages) * pageSize;
        return std::size_t(std::clamp<qint64>(left / 4 / batchBytes, 1, kBatchesAhead));
    }

    bool helpWithOne() {
        for (auto later = m_running.rbegin(); later != m_running.rend(); ++later) {
            if ((*later)->ticket && m_workers.runIfWaiting((*later)->ticket))
                return true;
        }
        return false;
    }

    struct Spare {
        PlainBuffer data;
        std::vector<PageReading> readings;
    };
    WorkerPool& m_workers;
    std::shared_ptr<WalkFile> m_file;
    const PageAccount& m_account;
    const std::size_t m_ahead;
    std::deque<std::shared_ptr<Batch>> m_running;
    std::vector<Spare> m_spare;
};

void walk(PageAccount& account, const QString& path, const FileCipher& cipher, WorkerPool& workers,
          const WrittenPages* written) {
    auto file = std::make_shared<WalkFile>(path, cipher, written);
    if (!file->file.isOpen())
        ThrowUnreadable(path, file->file);
    const int pageSize = cipher.pageSize();
    Batches batches(workers, file, account);
    while (!account.failed()) {
        while (!batches.full()) {
            std::vector<PageRole> pages = account.wantedRoles(kBatchPages);
            if (pages.empty())
                break;
            batches.submit(std::move(pages));
        }
        if (batches.empty())
            break;
        Batch& batch = batches.front();
        for (size_t i = 0; i < batch.pages.size(); ++i) {
            if (batch.state[size_t(i)] == Batch::Unread)
                ThrowUnreadable(path, batch.error);
            if (batch.state[size_t(i)] == Batch::Unproved)
                throw DbError(DbError::Damaged, DamagedPageMessage(path, batch.pages[i].page));
            if (!account.take(batch.pages[i].page, batch.data.data() + i * size_t(pageSize),
                              &batch.readings[i]))
                return;
        }
        batches.pop();
    }
    if (account.failed())
        return;
    DecryptedPages pages(path, cipher, written);
    if (!account.finish(pages))
        pages.throwIfUnread();
}

} // namespace

void WalkEveryPage(PageAccount& account, const QString& path, const FileCipher& cipher,
                   WorkerPool& workers, std::atomic<bool>* failed, const WrittenPages* written) {
    try {
        walk(account, path, cipher, workers, written);
    } catch (...) {
        if (failed)
            failed->store(true);
        throw;
    }
    if (failed && account.failed())
        failed->store(true);
}

int AccountWorkers() {
    return int(std::min(4u, std::max(2u, WorkerPool::processors()) - 1));
}

PageAccount AccountEveryPage(const QString& path, const FileCipher& cipher, WorkerPool& workers,
                             PageAccount::Limits limits, const WrittenPages* written) {
    PageAccount account = StartAccount(path, cipher, limits, written);
    if (!account.failed())
        WalkEveryPage(account, path, cipher, workers, nullptr, written);
    if (account.failed())
        account.throwProblem();
    return account;
}

} // namespace qm
