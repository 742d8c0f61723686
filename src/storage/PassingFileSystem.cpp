/*
 * Forwards every call of an engine file system to a base file system, and fills a
 * PassingFileSystem with those forwarding calls. Each forwarder recovers the base through BaseOf
 * from the `vfs` pointer the engine hands it, so it works only on a struct PassToBase has filled.
 * PassToBase must run before the file system is registered; callers then replace the entries they
 * handle themselves.
 */
#include "storage/PassingFileSystem.h"

namespace qm {

namespace {

int passOpen(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    // BaseOf reads `vfs` as a PassingFileSystem, which holds because `vfs` is that struct's first
    // member.
    sqlite3_vfs* base = BaseOf(vfs);
    return base->xOpen(base, name, file, flags, outFlags);
}

int passDelete(sqlite3_vfs* vfs, const char* name, int syncFolder) {
    sqlite3_vfs* base = BaseOf(vfs);
    return base->xDelete(base, name, syncFolder);
}

int passAccess(sqlite3_vfs* vfs, const char* name, int flags, int* result) {
    sqlite3_vfs* base = BaseOf(vfs);
    return base->xAccess(base, name, flags, result);
}

int passFullPathname(sqlite3_vfs* vfs, const char* name, int size, char* out) {
    sqlite3_vfs* base = BaseOf(vfs);
    return base->xFullPathname(base, name, size, out);
}

void* passDlOpen(sqlite3_vfs* vfs, const char* name) {
    sqlite3_vfs* base = BaseOf(vfs);
    return base->xDlOpen(base, name);
}

void passDlError(sqlite3_vfs* vfs, int size, char* message) {
    sqlite3_vfs* base = BaseOf(vfs);
    base->xDlError(base, size, message);
}

void (*passDlSym(sqlite3_vfs* vfs, void* library, const char* symbol))(void) {
    sqlite3_vfs* base = BaseOf(vfs);
    return base->xDlSym(base, library, symbol);
}

void passDlClose(sqlite3_vfs* vfs, void* library) {
    sqlite3_vfs* base = BaseOf(vfs);
    base->xDlClose(base, library);
}

int passRandomness(sqlite3_vfs* vfs, int size, char* out) {
    sqlite3_vfs* base = BaseOf(vfs);
    return base->xRandomness(base, size, out);
}

int passSleep(sqlite3_vfs* vfs, int microseconds) {
    sqlite3_vfs* base = BaseOf(vfs);
    return base->xSleep(base, microseconds);
}

int passCurrentTime(sqlite3_vfs* vfs, double* now) {
    sqlite3_vfs* base = BaseOf(vfs);
    return base->xCurrentTime(base, now);
}

int passGetLastError(sqlite3_vfs* vfs, int size, char* message) {
    sqlite3_vfs* base = BaseOf(vfs);
    // A base without xGetLastError reports 0 and writes no message.
    return base->xGetLastError ? base->xGetLastError(base, size, message) : 0;
}

// A base of the first version tells the time in days only.
int passCurrentTimeInt64(sqlite3_vfs* vfs, sqlite3_int64* now) {
    sqlite3_vfs* base = BaseOf(vfs);
    // Before reading xCurrentTimeInt64, check iVersion, because the field is not part of a
    // first-version struct.
    if (base->iVersion >= 2 && base->xCurrentTimeInt64)
        return base->xCurrentTimeInt64(base, now);
    double days = 0;
    const int rc = base->xCurrentTime(base, &days);
    *now = sqlite3_int64(days * 86400000.0);
    return rc;
}

} // namespace

void PassToBase(PassingFileSystem& into, sqlite3_vfs* base, const char* name, int fileBytes,
                void* appData) {
    into.base = base;
    sqlite3_vfs& vfs = into.vfs;
    // Zeroing first leaves every entry not set below, such as the third version's system-call
    // entries, null.
    vfs = sqlite3_vfs{};
    // The calls of the second version, none of the third (system calls
    // overridden by name), which no file system of the program offers.
    vfs.iVersion = 2;
    // The engine sets aside szOsFile bytes for each open file, so this uses the program's size and
    // not the base's.
    vfs.szOsFile = fileBytes;
    // Copied so path buffers the engine sizes from this hold whatever the base's xFullPathname
    // writes.
    vfs.mxPathname = base->mxPathname;
    vfs.zName = name;
    vfs.pAppData = appData;
    vfs.xOpen = passOpen;
    vfs.xDelete = passDelete;
    vfs.xAccess = passAccess;
    vfs.xFullPathname = passFullPathname;
    vfs.xDlOpen = passDlOpen;
    vfs.xDlError = passDlError;
    vfs.xDlSym = passDlSym;
    vfs.xDlClose = passDlClose;
    vfs.xRandomness = passRandomness;
    vfs.xSleep = passSleep;
    vfs.xCurrentTime = passCurrentTime;
    vfs.xGetLastError = passGetLastError;
    vfs.xCurrentTimeInt64 = passCurrentTimeInt64;
}

} // namespace qm
