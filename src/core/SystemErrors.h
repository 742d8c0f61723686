#pragma once

#include <QString>

namespace qm {

// The system's words for an error number (errno).
QString SystemReason(int error);

// True for an error number that says the disk is full: no space, the
// account's quota spent, or the file grown to its size limit.
bool IsFullDisk(int error);

} // namespace qm
