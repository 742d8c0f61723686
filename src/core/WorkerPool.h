#pragma once

#include <QtGlobal>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace qm {

// A few worker threads that take tasks in the order they are given.  A task
// that no worker has begun when someone waits for it is done by the waiting
// thread itself, so the work goes on (on fewer threads) even when the system
// gives no thread at all.  The workers keep no state of their own that the C
// library would have to register for their exit: short of memory, that
// registration ends the process.
class WorkerPool {
public:
    class Task;
    using Ticket = std::shared_ptr<Task>;

    // Page crypto and file calls need little stack; a small one keeps a
    // process short of address space able to have its threads.
    static constexpr std::size_t kThreadStackBytes = 512 * 1024;

    // Starts up to `threads` workers, fewer when the system refuses more.
    // `atThreadEnd`, when given, runs on each worker as it ends (to release
    // what the work kept per thread).
    explicit WorkerPool(int threads, std::function<void()> atThreadEnd = {});
    // Lets the workers finish the task each is on; tasks not begun are dropped.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // The workers that were started.
    int threads() const { return int(m_threads.size()); }

    // The processors this process may run on (its affinity, which a
    // process pinned to a few cores has fewer of than the machine), at least
    // 1: more workers than those only take turns on them.
    static unsigned processors();

    // Queues `work`.  Throws std::bad_alloc.
    Ticket submit(std::function<void()> work);
    // Returns once the task is done, doing it on this thread when no worker
    // has begun it; throws what the task threw.
    void wait(const Ticket& ticket);
    // Does the task on this thread when no worker has begun it (what it
    // throws is kept for its waiter); false when one has.
    bool runIfWaiting(const Ticket& ticket);
    // Whether the task has ended.
    static bool done(const Ticket& ticket);

    // Runs work(i) for every i in [0, count) on the workers and this thread,
    // handing out the next i to whoever is free, and returns when all are
    // done.  Once a call returns false no further i is handed out, and the
    // result is false.  Throws the first exception a call threw.
    bool forEach(qint64 count, const std::function<bool(qint64 index)>& work);

private:
    struct Shared;
    static void* workerMain(void* shared);

    std::shared_ptr<Shared> m_shared;
    std::vector<unsigned long> m_threads; // pthread_t
};

// A task on a pool that the scope which made it waits for before it ends,
// however it ends: the task may use what the scope holds.  wait() waits and
// throws what the task threw; the destructor waits and drops it, as whoever
// needed the task's outcome waited for it already.
class AwaitedTask {
public:
    AwaitedTask(WorkerPool& workers, WorkerPool::Ticket ticket)
        : m_workers(workers), m_ticket(std::move(ticket)) {}
    ~AwaitedTask();
    AwaitedTask(const AwaitedTask&) = delete;
    AwaitedTask& operator=(const AwaitedTask&) = delete;
    void wait();

private:
    WorkerPool& m_workers;
    WorkerPool::Ticket m_ticket;
};

} // namespace qm
