#pragma once

#include <atomic>
#include <cstdint>

namespace qm {

// A word that threads wait on for it to change, through the system's futex:
// a waiter sleeps at once rather than spinning and yielding the processor
// first, and a change wakes anyone only where someone waits, without a
// system call otherwise.  Hand-offs between the workers of a copy come by
// the thousand; each spin and yield of the standard library's waits is a
// system call of its own.
class WakeWord {
public:
    explicit WakeWord(std::uint32_t value = 0) : m_value(value) {}
    WakeWord(const WakeWord&) = delete;
    WakeWord& operator=(const WakeWord&) = delete;

    std::uint32_t load() const { return m_value.load(); }
    // Returns once the word is seen to be other than `old` (at once when it is).
    void waitWhile(std::uint32_t old);
    // Sets the word and wakes every waiter.
    void store(std::uint32_t value);
    // Adds to the word and wakes every waiter; returns the new value.
    std::uint32_t add(std::uint32_t delta);
    // Takes one from a word that counts something (as a semaphore does),
    // waiting while it is 0.
    void takeOne();
    // Adds `count` to such a word and wakes as many waiters.
    void give(std::uint32_t count);

private:
    void wake(int count);

    std::atomic<std::uint32_t> m_value;
    std::atomic<std::uint32_t> m_waiters{0};
};

} // namespace qm
