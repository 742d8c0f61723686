#pragma once

#include <sqlite3.h> // the file system's types, the same in every release of the engine

namespace qm {

// A file system for a database engine that passes every call it does not
// make its own to a base file system (the engine's default): the program's
// file systems are made by PassToBase, then given the calls they make their
// own, so that each holds only those.  The engine hands `vfs` back to each
// call; `base` follows it.
struct PassingFileSystem {
    sqlite3_vfs vfs{}; // first
    sqlite3_vfs* base = nullptr;
};

// Fills `into` as a file system named `name` (kept by the caller) whose
// every call goes to `base`, whose open files take `fileBytes` bytes, and
// whose own data (pAppData) is `appData`.
void PassToBase(PassingFileSystem& into, sqlite3_vfs* base, const char* name, int fileBytes,
                void* appData);

// The base of a file system PassToBase filled.
inline sqlite3_vfs* BaseOf(sqlite3_vfs* vfs) {
    return reinterpret_cast<PassingFileSystem*>(vfs)->base;
}

} // namespace qm
