#pragma once

#include <functional>
#include <sys/types.h>

namespace qm::crash {

// Every file-writing step the process takes, counted where it meets the C
// library: data written to a regular file, a truncation, a sync, a rename, a
// link, a removal, a copy between files.  This covers SQLite's own writes as
// much as the program's, whatever part of the program makes them.
enum class Fault {
    Kill, // the process dies before the step, as in a crash or power cut
    Fail  // the step fails (EIO) and the program goes on
};

// From now on, count steps; the step numbered `step` (1-based) meets `fault`.
// Step 0 never comes: the steps are only counted.
void armFault(long step, Fault fault);
// Stops counting; returns the number of steps taken since armFault.
long disarmFault();

// Called before each rename with its two paths, as a disk would see it: a
// test may change the file first.  An empty watch stops watching.
void watchRenames(std::function<void(const char* from, const char* to)> watch);
// Asked before each read of a regular file at `offset` (pread, pread64),
// with the file's path; true fails the read (EIO), as a failing disk would.
// An empty one stops asking.
void failReads(std::function<bool(const char* path, off_t offset)> fails);

// Asked after the watch before each rename; true fails it (EIO) and leaves
// both names as they are.  An empty one stops asking.
void failRenames(std::function<bool(const char* from, const char* to)> fails);

// From now on, every hard link is refused with `error` (EPERM: a file system
// that has none, as a stick formatted for other systems); 0 allows them again.
void refuseLinks(int error);

} // namespace qm::crash
