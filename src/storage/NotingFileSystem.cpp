#include "storage/NotingFileSystem.h"

#include "core/DbError.h"
#include "storage/FileSystemFailure.h"
#include "storage/WrittenPages.h"

#include <QAtomicInteger>
#include <QFile>
#include <cstring>
#include <new>
#include <sqlite3.h>
#include <sys/stat.h>
#include <vector>

namespace qm {

struct NotingFileSystem::Impl {
    Impl(int size, WrittenPages& written, CipherPageFault fault)
        : pageSize(size), notes(written), pageFault(std::move(fault)), scratch(size_t(size)) {}

    sqlite3_vfs vfs{};
    sqlite3_vfs* base = nullptr;
    QByteArray name;
    dev_t device = 0;
    ino_t inode = 0;
    int pageSize;
    WrittenPages& notes;
    CipherPageFault pageFault;
    FileSystemFailure failure;
    std::vector<unsigned char> scratch; // a page, on the engine's one thread

    bool isCopy(const char* path) const {
        struct stat info {};
        return path && ::stat(path, &info) == 0 && info.st_dev == device && info.st_ino == inode;
    }
};

namespace {

// The file the engine holds: the system file system's own after it, and the
// file system that noted it, or null for a file only passed through.
struct alignas(16) NotingFile {
    sqlite3_file base;
    NotingFileSystem::Impl* noting;
};

sqlite3_file* realOf(sqlite3_file* file) {
    return reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + sizeof(NotingFile));
}

NotingFileSystem::Impl* notingOf(sqlite3_file* file) {
    return reinterpret_cast<NotingFile*>(file)->noting;
}

const sqlite3_io_methods& realMethods(sqlite3_file* file) {
    return *realOf(file)->pMethods;
}

// ---- every call passed through ----

int passClose(sqlite3_file* file) {
    return realMethods(file).xClose(realOf(file));
}

int passRead(sqlite3_file* file, void* out, int amount, sqlite3_int64 offset) {
    return realMethods(file).xRead(realOf(file), out, amount, offset);
}

int passWrite(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset) {
    return realMethods(file).xWrite(realOf(file), data, amount, offset);
}

int passTruncate(sqlite3_file* file, sqlite3_int64 size) {
    return realMethods(file).xTruncate(realOf(file), size);
}

int passSync(sqlite3_file* file, int flags) {
    return realMethods(file).xSync(realOf(file), flags);
}

int passFileSize(sqlite3_file* file, sqlite3_int64* size) {
    return realMethods(file).xFileSize(realOf(file), size);
}

int passLock(sqlite3_file* file, int level) {
    return realMethods(file).xLock(realOf(file), level);
}

int passUnlock(sqlite3_file* file, int level) {
    return realMethods(file).xUnlock(realOf(file), level);
}

int passCheckReservedLock(sqlite3_file* file, int* reserved) {
    return realMethods(file).xCheckReservedLock(realOf(file), reserved);
}

int passFileControl(sqlite3_file* file, int op, void* argument) {
    return realMethods(file).xFileControl(realOf(file), op, argument);
}

int passSectorSize(sqlite3_file* file) {
    return realMethods(file).xSectorSize(realOf(file));
}

int passDeviceCharacteristics(sqlite3_file* file) {
    return realMethods(file).xDeviceCharacteristics(realOf(file));
}

int passShmMap(sqlite3_file* file, int region, int size, int extend, void volatile** out) {
    if (realMethods(file).iVersion < 2)
        return SQLITE_IOERR_SHMMAP;
    return realMethods(file).xShmMap(realOf(file), region, size, extend, out);
}

int passShmLock(sqlite3_file* file, int offset, int count, int flags) {
    if (realMethods(file).iVersion < 2)
        return SQLITE_IOERR_SHMLOCK;
    return realMethods(file).xShmLock(realOf(file), offset, count, flags);
}

void passShmBarrier(sqlite3_file* file) {
    if (realMethods(file).iVersion >= 2)
        realMethods(file).xShmBarrier(realOf(file));
}

int passShmUnmap(sqlite3_file* file, int remove) {
    if (realMethods(file).iVersion < 2)
        return SQLITE_OK;
    return realMethods(file).xShmUnmap(realOf(file), remove);
}

int passFetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** out) {
    if (realMethods(file).iVersion < 3) {
        *out = nullptr;
        return SQLITE_OK;
    }
    return realMethods(file).xFetch(realOf(file), offset, amount, out);
}

int passUnfetch(sqlite3_file* file, sqlite3_int64 offset, void* mapped) {
    if (realMethods(file).iVersion < 3)
        return SQLITE_OK;
    return realMethods(file).xUnfetch(realOf(file), offset, mapped);
}

const sqlite3_io_methods kPassedMethods = {
    3,
    passClose,
    passRead,
    passWrite,
    passTruncate,
    passSync,
    passFileSize,
    passLock,
    passUnlock,
    passCheckReservedLock,
    passFileControl,
    passSectorSize,
    passDeviceCharacteristics,
    passShmMap,
    passShmLock,
    passShmBarrier,
    passShmUnmap,
    passFetch,
    passUnfetch,
};

// ---- the copy's pages noted and checked ----

// Whether `page`, as read into `data` (the whole page), is what was last
// written there; a page never written is not asked about.
bool readBack(NotingFileSystem::Impl& noting, std::uint32_t page, const unsigned char* data) {
    if (noting.notes.matches(page, data, noting.pageSize))
        return true;
    noting.failure.note(FileSystemFailure::copyPageWords(page));
    return false;
}

int notedRead(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
    NotingFileSystem::Impl& noting = *notingOf(file);
    const int rc = passRead(file, buffer, amount, offset);
    if (rc != SQLITE_OK && rc != SQLITE_IOERR_SHORT_READ) {
        // The copy's own failure, not the source's the engine would name.
        noting.failure.note(QStringLiteral("the copy could not be read back"));
        return rc;
    }
    const int size = noting.pageSize;
    const auto* out = static_cast<const unsigned char*>(buffer);
    const sqlite3_int64 end = offset + amount;
    for (sqlite3_int64 start = offset - offset % size; start < end; start += size) {
        const auto page = std::uint32_t(start / size + 1);
        if (!noting.notes.noted(page))
            continue;
        const unsigned char* data = out + (start - offset);
        // A part of a page (the header, read on its own) is checked as the
        // whole page it belongs to.
        if (start < offset || start + size > end) {
            if (passRead(file, noting.scratch.data(), size, start) != SQLITE_OK) {
                noting.failure.note(FileSystemFailure::copyPageWords(page));
                return SQLITE_IOERR_READ;
            }
            data = noting.scratch.data();
        }
        if (!readBack(noting, page, data))
            return SQLITE_IOERR_READ;
    }
    return rc;
}

int notedWrite(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset) {
    NotingFileSystem::Impl& noting = *notingOf(file);
    if (noting.failure.failed())
        return SQLITE_IOERR_WRITE;
    // The engine writes whole pages of the size it was given.
    if (amount != noting.pageSize || offset % noting.pageSize != 0) {
        noting.failure.note(QStringLiteral("the engine wrote part of a page of the copy"));
        return SQLITE_IOERR_WRITE;
    }
    const auto page = std::uint32_t(offset / amount + 1);
    const auto* bytes = static_cast<const unsigned char*>(data);
    try {
        noting.notes.note(page, WrittenPages::checkOf(bytes, amount));
        if (noting.pageFault) {
            std::memcpy(noting.scratch.data(), bytes, size_t(amount));
            noting.pageFault(page, noting.scratch.data(), amount);
            bytes = noting.scratch.data();
        }
    } catch (...) {
        // Nothing may be thrown back through the engine.
        noting.failure.noteCurrentException();
        return SQLITE_IOERR_WRITE;
    }
    return passWrite(file, bytes, amount, offset);
}

// The copy is read only through notedRead: never mapped.
int notedFetch(sqlite3_file*, sqlite3_int64, int, void** out) {
    *out = nullptr;
    return SQLITE_OK;
}

int notedUnfetch(sqlite3_file*, sqlite3_int64, void*) {
    return SQLITE_OK;
}

// The same calls as a file passed through, but for its reads and writes.
const sqlite3_io_methods kNotedMethods = [] {
    sqlite3_io_methods methods = kPassedMethods;
    methods.xRead = notedRead;
    methods.xWrite = notedWrite;
    methods.xFetch = notedFetch;
    methods.xUnfetch = notedUnfetch;
    return methods;
}();

// ---- the file system ----

NotingFileSystem::Impl& implOf(sqlite3_vfs* vfs) {
    return *static_cast<NotingFileSystem::Impl*>(vfs->pAppData);
}

int notingOpen(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    NotingFileSystem::Impl& noting = implOf(vfs);
    auto* own = reinterpret_cast<NotingFile*>(file);
    own->noting = nullptr;
    sqlite3_file* real = realOf(file);
    real->pMethods = nullptr;
    const int rc = noting.base->xOpen(noting.base, name, real, flags, outFlags);
    if (!real->pMethods) {
        file->pMethods = nullptr;
        return rc;
    }
    if (rc == SQLITE_OK && (flags & SQLITE_OPEN_MAIN_DB) && noting.isCopy(name))
        own->noting = &noting;
    file->pMethods = own->noting ? &kNotedMethods : &kPassedMethods;
    return rc;
}

int notingDelete(sqlite3_vfs* vfs, const char* name, int syncFolder) {
    sqlite3_vfs* base = implOf(vfs).base;
    return base->xDelete(base, name, syncFolder);
}

int notingAccess(sqlite3_vfs* vfs, const char* name, int flags, int* result) {
    sqlite3_vfs* base = implOf(vfs).base;
    return base->xAccess(base, name, flags, result);
}

int notingFullPathname(sqlite3_vfs* vfs, const char* name, int size, char* out) {
    sqlite3_vfs* base = implOf(vfs).base;
    return base->xFullPathname(base, name, size, out);
}

void* notingDlOpen(sqlite3_vfs* vfs, const char* name) {
    sqlite3_vfs* base = implOf(vfs).base;
    return base->xDlOpen(base, name);
}

void notingDlError(sqlite3_vfs* vfs, int size, char* message) {
    sqlite3_vfs* base = implOf(vfs).base;
    base->xDlError(base, size, message);
}

void (*notingDlSym(sqlite3_vfs* vfs, void* library, const char* symbol))(void) {
    sqlite3_vfs* base = implOf(vfs).base;
    return base->xDlSym(base, library, symbol);
}

void notingDlClose(sqlite3_vfs* vfs, void* library) {
    sqlite3_vfs* base = implOf(vfs).base;
    base->xDlClose(base, library);
}

int notingRandomness(sqlite3_vfs* vfs, int size, char* out) {
    sqlite3_vfs* base = implOf(vfs).base;
    return base->xRandomness(base, size, out);
}

int notingSleep(sqlite3_vfs* vfs, int microseconds) {
    sqlite3_vfs* base = implOf(vfs).base;
    return base->xSleep(base, microseconds);
}

int notingCurrentTime(sqlite3_vfs* vfs, double* now) {
    sqlite3_vfs* base = implOf(vfs).base;
    return base->xCurrentTime(base, now);
}

int notingGetLastError(sqlite3_vfs* vfs, int size, char* message) {
    sqlite3_vfs* base = implOf(vfs).base;
    return base->xGetLastError ? base->xGetLastError(base, size, message) : 0;
}

int notingCurrentTimeInt64(sqlite3_vfs* vfs, sqlite3_int64* now) {
    sqlite3_vfs* base = implOf(vfs).base;
    return base->xCurrentTimeInt64(base, now);
}

} // namespace

NotingFileSystem::NotingFileSystem(const QString& copy, int pageSize, WrittenPages& notes,
                                   CipherPageFault pageFault)
    : m(std::make_unique<Impl>(pageSize, notes, std::move(pageFault))) {
    static QAtomicInteger<quint64> counter;
    m->base = sqlite3_vfs_find(nullptr);
    struct stat info {};
    if (!m->base || ::stat(QFile::encodeName(copy).constData(), &info) != 0)
        throw DbError(SQLITE_CANTOPEN,
                      QStringLiteral("The file system that notes the copy's pages could not be "
                                     "made."));
    m->device = info.st_dev;
    m->inode = info.st_ino;
    m->name = QByteArrayLiteral("quillmere-noting-") + QByteArray::number(++counter);
    sqlite3_vfs& vfs = m->vfs;
    vfs.iVersion = 2;
    vfs.szOsFile = int(sizeof(NotingFile)) + m->base->szOsFile;
    vfs.mxPathname = m->base->mxPathname;
    vfs.zName = m->name.constData();
    vfs.pAppData = m.get();
    vfs.xOpen = notingOpen;
    vfs.xDelete = notingDelete;
    vfs.xAccess = notingAccess;
    vfs.xFullPathname = notingFullPathname;
    vfs.xDlOpen = notingDlOpen;
    vfs.xDlError = notingDlError;
    vfs.xDlSym = notingDlSym;
    vfs.xDlClose = notingDlClose;
    vfs.xRandomness = notingRandomness;
    vfs.xSleep = notingSleep;
    vfs.xCurrentTime = notingCurrentTime;
    vfs.xGetLastError = notingGetLastError;
    vfs.xCurrentTimeInt64 = notingCurrentTimeInt64;
    if (sqlite3_vfs_register(&vfs, 0) != SQLITE_OK)
        throw DbError(SQLITE_CANTOPEN,
                      QStringLiteral("The file system that notes the copy's pages could not be "
                                     "registered."));
}

NotingFileSystem::~NotingFileSystem() {
    sqlite3_vfs_unregister(&m->vfs);
}

const char* NotingFileSystem::name() const {
    return m->name.constData();
}

QString NotingFileSystem::failure() const {
    return m->failure.failed() ? m->failure.what() : QString();
}

} // namespace qm
