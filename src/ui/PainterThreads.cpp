#include "ui/PainterThreads.h"

#include "core/AddressSpace.h"
#include "core/WorkerPool.h"

#include <QSemaphore>
#include <QThreadPool>
#include <memory>

namespace qm {

namespace {

// Two share a window's fills well enough; each more only costs address space.
constexpr int kPainterThreads = 2;
// Made threads wait until all of them run, a refused one for ever: this long
// is beyond any wait of a busy machine.
constexpr int kStartedWithinMs = 60000;

bool keepThreads() {
    // First made and ended here, where a refusal is told: the pool cannot
    // tell one.
    if (!CanStartThreads(kPainterThreads, WorkerPool::kThreadStackBytes))
        return false;
    QThreadPool* pool = QThreadPool::globalInstance();
    pool->setStackSize(uint(WorkerPool::kThreadStackBytes));
    pool->setMaxThreadCount(kPainterThreads);
    pool->setExpiryTimeout(-1);
    // Each task holds its thread until all have begun: the pool makes one
    // thread for each.
    const auto started = std::make_shared<QSemaphore>();
    const auto release = std::make_shared<QSemaphore>();
    for (int i = 0; i < kPainterThreads; ++i) {
        pool->start([started, release] {
            started->release();
            release->acquire();
        });
    }
    const bool running = started->tryAcquire(kPainterThreads, kStartedWithinMs);
    release->release(kPainterThreads);
    return running;
}

} // namespace

bool KeepPainterThreads() {
    static const bool kept = keepThreads();
    return kept;
}

} // namespace qm
