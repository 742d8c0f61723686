#pragma once

// This thread pinned to the first `cores` processors it may run on, for as
// long as the object lives; what it was allowed before is restored after.
#include <sched.h>

namespace qm::test {

class PinnedCores {
public:
    explicit PinnedCores(int cores) {
        CPU_ZERO(&m_before);
        if (::sched_getaffinity(0, sizeof m_before, &m_before) != 0 || CPU_COUNT(&m_before) < cores)
            return;
        cpu_set_t pinned;
        CPU_ZERO(&pinned);
        for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < cores; ++cpu) {
            if (CPU_ISSET(cpu, &m_before)) {
                CPU_SET(cpu, &pinned);
                ++taken;
            }
        }
        m_pinned = ::sched_setaffinity(0, sizeof pinned, &pinned) == 0;
    }
    ~PinnedCores() {
        if (m_pinned)
            ::sched_setaffinity(0, sizeof m_before, &m_before);
    }
    PinnedCores(const PinnedCores&) = delete;
    PinnedCores& operator=(const PinnedCores&) = delete;

    // False where the process may not run on that many, or may not be pinned.
    bool pinned() const { return m_pinned; }

private:
    cpu_set_t m_before;
    bool m_pinned = false;
};

} // namespace qm::test
