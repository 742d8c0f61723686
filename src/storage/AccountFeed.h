#pragma once

#include "core/WorkerPool.h"
#include "storage/PageAccount.h"
#include "storage/PlainBuffer.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <vector>

namespace qm {

// Pages handed to a PageAccount by a reader that must not wait for it (the
// second engine, as it copies a file): each page is copied into a bounded
// queue, and a task on the workers (one at a time, begun once a turn's pages
// are in) takes them into the account in the order they were handed, the
// pages that have backed up read on the other workers meanwhile.
class AccountFeed {
public:
    AccountFeed(PageAccount& account, WorkerPool& workers);
    // Stops and waits for the task under way.
    ~AccountFeed();
    AccountFeed(const AccountFeed&) = delete;
    AccountFeed& operator=(const AccountFeed&) = delete;

    // Copies the page (PageAccount::take's bytes) to be taken; waits only
    // while the queue is full.  False once the account has failed, or the
    // feed could not go on (drain() throws why).  Never throws.  One thread.
    bool hand(std::uint32_t page, const unsigned char* data) noexcept;
    // Returns once every page handed is taken; the account's own verdict is
    // then in it.  Throws what stopped the feed (std::bad_alloc).
    void drain();

    // The bytes held for pages in the queue at most: of 8 KB pages, two
    // turns, one taken while the next is handed.  A longer queue only leaves
    // more of the account to be done once the engine has finished (measured
    // slower on two cores), in memory first written as it is used.
    static constexpr qsizetype kQueueBytes = qsizetype(1) << 20;

private:
    void submitOnce(); // with m_mutex held
    void run();
    void takeFrom(int first, int count);

    PageAccount& m_account;
    WorkerPool& m_workers;
    const int m_pageBytes;
    const int m_slots;
    PlainBuffer m_data;
    std::vector<std::uint32_t> m_pages;
    std::vector<PageRole> m_roles;
    std::vector<PageReading> m_readings;

    std::mutex m_mutex;
    std::condition_variable m_space;
    int m_head = 0;         // the oldest page not taken
    int m_count = 0;        // pages handed and not taken
    bool m_pending = false; // a task was given the queue and has not ended
    bool m_running = false; // ... and has begun
    WorkerPool::Ticket m_task;
    std::exception_ptr m_error;
    std::atomic<bool> m_failed{false};
    std::atomic<bool> m_stopped{false};
};

} // namespace qm
