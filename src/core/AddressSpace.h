#pragma once

#include <QtGlobal>
#include <cstddef>

namespace qm {

// The bytes of address space this process may still map before its limit
// (RLIMIT_AS) refuses it, or -1 when there is no limit or it cannot be told.
// Reserved address space counts, used or not: each thread's malloc arena
// takes 64 MiB of it.
qint64 AddressSpaceLeft();

// Lets every thread allocate from the one malloc arena of the process's
// start: each further arena the C library would make reserves 64 MiB of
// address space for the process's life, even after its thread ended.  Called
// at the program's start, before any thread.
void ShareOneMallocArena();

// The address space the malloc arenas of `threads` more threads would add
// now: none for those that take an arena an ended thread left (or the one
// arena shared), 64 MiB for each that the C library would make.
qint64 NewArenaBytes(int threads);

// Whether `count` more threads with stacks of `stackBytes` can run at once
// now: they are made, all alive together, then ended.  A process short of
// address space is refused its threads by the system.
bool CanStartThreads(int count, std::size_t stackBytes);

// The stack of a thread made with the process's default attributes, as the
// threads Qt starts for itself get: the size the stack limit (ulimit -s)
// gave at the program's start, unless set below.
std::size_t DefaultThreadStackBytes();

// Gives the threads made from now on with the default attributes stacks of
// `bytes`.  False when the system refuses the size; the default stays then.
bool SetDefaultThreadStackBytes(std::size_t bytes);

// Address space set aside, mapped but never touched, so that what must still
// run once the rest is taken (the message that says so) has it: it counts
// against the process's limit as any mapping does.
class AddressSpaceReserve {
public:
    AddressSpaceReserve() = default;
    ~AddressSpaceReserve() { release(); }
    AddressSpaceReserve(const AddressSpaceReserve&) = delete;
    AddressSpaceReserve& operator=(const AddressSpaceReserve&) = delete;

    // Sets `bytes` aside, the room held before given back first; false when
    // the system refuses them.
    bool hold(std::size_t bytes);
    // Gives the room back to the process.
    void release();
    bool held() const { return m_start != nullptr; }

private:
    void* m_start = nullptr;
    std::size_t m_bytes = 0;
};

} // namespace qm
