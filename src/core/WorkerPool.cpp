#include "core/WorkerPool.h"

#include "core/WakeWord.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <exception>
#include <mutex>
#include <pthread.h>
#include <sched.h>
#include <thread>
#include <utility>

namespace qm {

// Waiting and waking go through the system's futex (WakeWord): a condition
// variable's signal may itself wait for woken threads that a busy machine has
// not run yet.
class WorkerPool::Task {
public:
    explicit Task(std::function<void()> work) : m_work(std::move(work)) {}

    // True for the one caller that may run it.
    bool take() { return !m_taken.exchange(true); }
    void run() {
        try {
            m_work();
        } catch (...) {
            m_failure = std::current_exception();
        }
        m_work = nullptr;
        m_done.store(1);
    }
    void waitDone() { m_done.waitWhile(0); }
    bool finished() const { return m_done.load() != 0; }
    const std::exception_ptr& failure() const { return m_failure; }

private:
    std::function<void()> m_work;
    std::atomic<bool> m_taken{false};
    WakeWord m_done{0};
    std::exception_ptr m_failure;
};

struct WorkerPool::Shared {
    std::mutex mutex;
    std::deque<Ticket> queue;
    WakeWord queued{0}; // one for each task queued, and for each worker at the end
    bool stopping = false;
    std::function<void()> atThreadEnd;
};

void* WorkerPool::workerMain(void* argument) {
    auto* shared = static_cast<Shared*>(argument);
    for (;;) {
        shared->queued.takeOne();
        Ticket task;
        {
            const std::lock_guard lock(shared->mutex);
            if (shared->stopping)
                break;
            task = std::move(shared->queue.front());
            shared->queue.pop_front();
        }
        // A task its waiter took first is done already, or being done.
        if (task->take())
            task->run();
    }
    if (shared->atThreadEnd)
        shared->atThreadEnd();
    return nullptr;
}

WorkerPool::WorkerPool(int threads, std::function<void()> atThreadEnd)
    : m_shared(std::make_shared<Shared>()) {
    m_shared->atThreadEnd = std::move(atThreadEnd);
    m_threads.reserve(size_t(std::max(0, threads)));
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
        return;
    pthread_attr_setstacksize(&attributes, kThreadStackBytes);
    for (int i = 0; i < threads; ++i) {
        pthread_t thread;
        // Refused (no memory, no threads left): the waiters do the work.
        if (pthread_create(&thread, &attributes, &WorkerPool::workerMain, m_shared.get()) != 0)
            break;
        m_threads.push_back(static_cast<unsigned long>(thread));
    }
    pthread_attr_destroy(&attributes);
}

WorkerPool::~WorkerPool() {
    {
        const std::lock_guard lock(m_shared->mutex);
        m_shared->stopping = true;
    }
    m_shared->queued.give(std::uint32_t(m_threads.size()));
    for (const unsigned long thread : m_threads)
        pthread_join(static_cast<pthread_t>(thread), nullptr);
}

unsigned WorkerPool::processors() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0)
        return unsigned(CPU_COUNT(&allowed));
    return std::max(1u, std::thread::hardware_concurrency());
}

WorkerPool::Ticket WorkerPool::submit(std::function<void()> work) {
    auto task = std::make_shared<Task>(std::move(work));
    if (m_threads.empty())
        return task; // done by its waiter
    {
        const std::lock_guard lock(m_shared->mutex);
        m_shared->queue.push_back(task);
    }
    m_shared->queued.give(1);
    return task;
}

void WorkerPool::wait(const Ticket& ticket) {
    if (ticket->take())
        ticket->run();
    else
        ticket->waitDone();
    if (ticket->failure())
        std::rethrow_exception(ticket->failure());
}

bool WorkerPool::runIfWaiting(const Ticket& ticket) {
    if (!ticket->take())
        return false;
    ticket->run();
    return true;
}

bool WorkerPool::done(const Ticket& ticket) {
    return ticket->finished();
}

bool WorkerPool::forEach(qint64 count, const std::function<bool(qint64 index)>& work) {
    std::atomic<qint64> next{0};
    std::atomic<bool> stopped{false};
    const auto loop = [&] {
        for (;;) {
            const qint64 index = next.fetch_add(1);
            if (index >= count || stopped.load())
                return;
            // A call that throws stops the others as one that returns false.
            bool goOn = false;
            try {
                goOn = work(index);
            } catch (...) {
                stopped.store(true);
                throw;
            }
            if (!goOn)
                stopped.store(true);
        }
    };
    std::vector<Ticket> helpers;
    const qint64 wanted = std::min<qint64>(threads(), count - 1);
    std::exception_ptr failure;
    try {
        helpers.reserve(size_t(std::max<qint64>(0, wanted)));
        for (qint64 i = 0; i < wanted; ++i)
            helpers.push_back(submit(loop));
    } catch (const std::bad_alloc&) {
        // Fewer helpers: this thread does the rest.
    }
    try {
        loop();
    } catch (...) {
        stopped.store(true);
        failure = std::current_exception();
    }
    for (const Ticket& helper : helpers) {
        try {
            wait(helper);
        } catch (...) {
            stopped.store(true);
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
    return !stopped.load();
}

AwaitedTask::~AwaitedTask() {
    if (!m_ticket)
        return;
    try {
        m_workers.wait(m_ticket);
    } catch (...) {
        // Its failure was told by whoever waited first, or no longer matters.
    }
}

void AwaitedTask::wait() {
    WorkerPool::Ticket ticket = std::exchange(m_ticket, nullptr);
    m_workers.wait(ticket);
}

} // namespace qm
