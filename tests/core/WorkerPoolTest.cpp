#include "core/WorkerPool.h"

#include "PinnedCores.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace qm;

namespace {

// A call that throws on a worker stops the handing out of the rest, as one
// that returns false does, and its exception is thrown to the caller.
TEST(WorkerPoolTest, ACallThatThrowsOnAWorkerStopsTheOthers) {
    constexpr qint64 kCount = 20'000'000;
    for (const bool throws : {false, true}) {
        SCOPED_TRACE(throws ? "throws" : "returns false");
        WorkerPool workers(2);
        if (workers.threads() == 0)
            GTEST_SKIP() << "no worker could be started";
        const std::thread::id caller = std::this_thread::get_id();
        std::atomic<bool> failed{false};
        std::atomic<qint64> calls{0};
        const auto run = [&] {
            return workers.forEach(kCount, [&](qint64) {
                calls.fetch_add(1);
                if (std::this_thread::get_id() != caller) {
                    if (!failed.exchange(true)) {
                        if (throws)
                            throw std::runtime_error("a worker failed");
                        return false;
                    }
                    return true;
                }
                // The caller waits for a worker to have failed before it goes on.
                const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                while (!failed.load() && std::chrono::steady_clock::now() < limit)
                    std::this_thread::yield();
                return true;
            });
        };
        if (throws)
            EXPECT_THROW(run(), std::runtime_error);
        else
            EXPECT_FALSE(run());
        EXPECT_TRUE(failed.load());
        EXPECT_LT(calls.load(), kCount / 2);
    }
}

TEST(WorkerPoolTest, EveryIndexIsDoneOnceWhenNoneFails) {
    for (const int threads : {0, 3}) {
        WorkerPool workers(threads);
        std::vector<std::atomic<int>> seen(1000);
        EXPECT_TRUE(workers.forEach(qint64(seen.size()), [&](qint64 index) {
            seen[size_t(index)].fetch_add(1);
            return true;
        }));
        for (const auto& times : seen)
            EXPECT_EQ(times.load(), 1);
    }
}

// A task no worker has begun is done by whoever asks first, once; what it
// throws reaches its waiter.
TEST(WorkerPoolTest, ATaskNotBegunIsDoneOnceByWhoeverAsksFirst) {
    WorkerPool workers(0); // no worker: every task waits for a caller
    int runs = 0;
    const WorkerPool::Ticket task = workers.submit([&] {
        ++runs;
        throw std::runtime_error("the task failed");
    });
    EXPECT_FALSE(WorkerPool::done(task));
    EXPECT_TRUE(workers.runIfWaiting(task));
    EXPECT_TRUE(WorkerPool::done(task));
    EXPECT_FALSE(workers.runIfWaiting(task));
    EXPECT_THROW(workers.wait(task), std::runtime_error);
    EXPECT_EQ(runs, 1);
}

// The processors counted are those the process may run on: pinned to a few
// cores (as an office PC has), it is given no more workers than those.
TEST(WorkerPoolTest, TheProcessorsAreThoseTheProcessMayRunOn) {
    const unsigned allowed = WorkerPool::processors();
    for (const int cores : {1, 2}) {
        SCOPED_TRACE(cores);
        unsigned counted = 0;
        {
            const test::PinnedCores pinned(cores);
            if (!pinned.pinned())
                continue;
            counted = WorkerPool::processors();
        }
        EXPECT_EQ(counted, unsigned(cores));
    }
    EXPECT_EQ(WorkerPool::processors(), allowed);
}

} // namespace
