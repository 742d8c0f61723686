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

} // namespace qm
