#pragma once

#include <QtGlobal>

namespace qm::bench {

// The resident memory of this process, whole (every thread), from
// /proc/self/status: now (VmRSS) and at its peak (VmHWM); -1 when unread.
qint64 residentBytes();
qint64 peakResidentBytes();

// Starts the peak afresh at the resident size of now (writing 5 to
// /proc/self/clear_refs), so that the next reading of the peak covers what
// follows only; false when the system does not allow it (the peak then
// covers the process's whole life).
bool restartPeak();

} // namespace qm::bench
