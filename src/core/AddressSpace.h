#pragma once

#include <QtGlobal>

namespace qm {

// The bytes of address space this process may still map before its limit
// (RLIMIT_AS) refuses it, or -1 when there is no limit or it cannot be told.
// Reserved address space counts, used or not: each thread's malloc arena
// takes 64 MiB of it.
qint64 AddressSpaceLeft();

} // namespace qm
