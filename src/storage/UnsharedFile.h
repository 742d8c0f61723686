#pragma once

#include <sqlite3.h>

namespace qm::unshared {

// File methods for a file that no other process or connection opens and
// whose writes need not outlast the process (it is read only, or kept in
// memory): the program's own file systems, the decrypted view and the files
// kept in memory, share them.

inline int sync(sqlite3_file*, int) {
    return SQLITE_OK;
}

// No other process or connection opens the file, so there is nothing to lock.
inline int lock(sqlite3_file*, int) {
    return SQLITE_OK;
}

inline int checkReservedLock(sqlite3_file*, int* reserved) {
    *reserved = 0;
    return SQLITE_OK;
}

inline int fileControl(sqlite3_file*, int, void*) {
    return SQLITE_NOTFOUND;
}

inline int sectorSize(sqlite3_file*) {
    return 4096;
}

} // namespace qm::unshared
