#include "core/WakeWord.h"

#include <climits>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace qm {

static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t) &&
                  std::atomic<std::uint32_t>::is_always_lock_free,
              "the futex waits on the word itself");

void WakeWord::waitWhile(std::uint32_t old) {
    while (m_value.load() == old) {
        // Counted before the word is looked at again: a change made after
        // that look sees the waiter and wakes it, and the system sleeps only
        // while the word is still `old`.
        m_waiters.fetch_add(1);
        if (m_value.load() == old)
            ::syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&m_value), FUTEX_WAIT_PRIVATE,
                      old, nullptr, nullptr, 0);
        m_waiters.fetch_sub(1);
    }
}

void WakeWord::store(std::uint32_t value) {
    m_value.store(value);
    wake(INT_MAX);
}

std::uint32_t WakeWord::add(std::uint32_t delta) {
    const std::uint32_t now = m_value.fetch_add(delta) + delta;
    wake(INT_MAX);
    return now;
}

void WakeWord::takeOne() {
    for (;;) {
        std::uint32_t count = m_value.load();
        while (count > 0) {
            if (m_value.compare_exchange_weak(count, count - 1))
                return;
        }
        waitWhile(0);
    }
}

void WakeWord::give(std::uint32_t count) {
    m_value.fetch_add(count);
    wake(count >= INT_MAX ? INT_MAX : int(count));
}

void WakeWord::wake(int count) {
    if (m_waiters.load() > 0)
        ::syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&m_value), FUTEX_WAKE_PRIVATE, count,
                  nullptr, nullptr, 0);
}

} // namespace qm
