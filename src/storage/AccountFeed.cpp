#include "storage/AccountFeed.h"

#include "core/WorkerPool.h"

#include <algorithm>
#include <cstring>

namespace qm {

namespace {

// Pages taken per turn of the task: those it reads on the other workers
// first, when that many have backed up.
constexpr int kTurnPages = 64;

} // namespace

AccountFeed::AccountFeed(PageAccount& account, WorkerPool& workers)
    : m_account(account), m_workers(workers), m_pageBytes(std::max(1, account.pageBytes())),
      m_slots(int(std::max<qsizetype>(kTurnPages, kQueueBytes / m_pageBytes))),
      m_data(qsizetype(m_slots) * m_pageBytes), m_pages(size_t(m_slots)),
      m_roles(size_t(kTurnPages)), m_readings(size_t(kTurnPages)) {}

AccountFeed::~AccountFeed() {
    m_stopped.store(true);
    try {
        drain();
    } catch (...) {
        // Nothing it took is used any more.
    }
}

bool AccountFeed::hand(std::uint32_t page, const unsigned char* data) noexcept {
    if (m_failed.load())
        return false;
    try {
        std::unique_lock lock(m_mutex);
        while (m_count == m_slots && !m_failed.load()) {
            submitOnce();
            if (m_running) {
                m_space.wait(lock);
                continue;
            }
            // No worker has begun the task: this thread takes the queue.
            const WorkerPool::Ticket task = m_task;
            lock.unlock();
            m_workers.wait(task);
            lock.lock();
        }
        if (m_failed.load())
            return false;
        const int slot = (m_head + m_count) % m_slots;
        std::memcpy(m_data.data() + qsizetype(slot) * m_pageBytes, data, size_t(m_pageBytes));
        m_pages[size_t(slot)] = page;
        ++m_count;
        // A turn's pages at a time: a worker woken for each page would cost
        // the reader more than the page.
        if (m_count >= kTurnPages)
            submitOnce();
        return true;
    } catch (...) {
        const std::lock_guard lock(m_mutex);
        if (!m_error)
            m_error = std::current_exception();
        m_failed.store(true);
        return false;
    }
}

void AccountFeed::submitOnce() {
    if (m_pending)
        return;
    m_task = m_workers.submit([this] { run(); });
    m_pending = true;
}

void AccountFeed::run() {
    std::unique_lock lock(m_mutex);
    m_running = true;
    try {
        while (m_count > 0 && !m_stopped.load() && !m_failed.load()) {
            // The slots [first, first + count) are this task's until it
            // gives them back; pages are handed in after them meanwhile.
            const int first = m_head;
            const int count = std::min({m_count, m_slots - first, kTurnPages});
            lock.unlock();
            takeFrom(first, count);
            lock.lock();
            m_head = (first + count) % m_slots;
            m_count -= count;
            m_space.notify_all();
        }
    } catch (...) {
        // Told by drain(); the reader stops.
        if (!lock.owns_lock())
            lock.lock();
        if (!m_error)
            m_error = std::current_exception();
        m_failed.store(true);
    }
    // A failed account takes nothing more.
    m_count = 0;
    m_pending = m_running = false;
    m_space.notify_all();
}

void AccountFeed::takeFrom(int first, int count) {
    const auto bytesOf = [&](int i) { return m_data.data() + qsizetype(first + i) * m_pageBytes; };
    // The pages whose referrers are taken already are read on the workers;
    // the others as they are taken.
    if (count > 1) {
        for (int i = 0; i < count; ++i)
            m_roles[size_t(i)] = m_account.roleOf(m_pages[size_t(first + i)]);
        m_workers.forEach(count, [&](qint64 i) {
            m_account.read(m_roles[size_t(i)], bytesOf(int(i)), m_readings[size_t(i)]);
            return true;
        });
    }
    for (int i = 0; i < count; ++i) {
        if (!m_account.take(m_pages[size_t(first + i)], bytesOf(i),
                            count > 1 ? &m_readings[size_t(i)] : nullptr)) {
            m_failed.store(true);
            return;
        }
    }
}

void AccountFeed::drain() {
    for (;;) {
        std::unique_lock lock(m_mutex);
        if (!m_pending) {
            if (m_count == 0 || m_failed.load() || m_stopped.load())
                break;
            // Pages short of a turn, never given to a task: taken here.
            m_pending = true;
            lock.unlock();
            run();
            continue;
        }
        const WorkerPool::Ticket task = m_task;
        lock.unlock();
        m_workers.wait(task);
    }
    const std::lock_guard lock(m_mutex);
    if (m_error)
        std::rethrow_exception(m_error);
}

} // namespace qm
