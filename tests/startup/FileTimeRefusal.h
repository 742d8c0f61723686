#pragma once

#include <functional>

namespace qm::test {

// From now on, every change of a file's times (utimensat, futimens) that
// `refused` says yes to, given the file's path, fails with EPERM: as for a
// file of another user account, an immutable file, or one on a file system
// that sets no times a program asks for.  An empty one refuses none.  The
// executable exports the calls (FileTimeRefusal.cpp), so that every caller
// meets them.
void RefuseFileTimes(std::function<bool(const char* path)> refused);

} // namespace qm::test
