#include "storage/NotingFileSystem.h"

#include "core/DbError.h"
#include "storage/FileSystemFailure.h"
#include "storage/PassingFileSystem.h"
#include "storage/WrittenPages.h"

#include <QAtomicInteger>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <new>
#include <sqlite3.h>
#include <sys/stat.h>
#include <vector>

namespace qm {

struct NotingFileSystem::Impl {
    Impl(int size, WrittenPages& written, CipherPageFault fault)
        : pageSize(size), notes(written), pageFault(std::move(fault)), scratch(size_t(size)) {}

    PassingFileSystem files;
    QByteArray name;
    dev_t device = 0;
    ino_t inode = 0;
    int pageSize;
    WrittenPages& notes;
    CipherPageFault pageFault;
    FileSystemFailure failure;
    std::vector<unsigned char> scratch; // a page, on the engine's one thread
    int readError = 0;                  // the first failed read's and write's errno
    int writeError = 0;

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

// The system's error number of the base's call that just failed, cleared
// before it (the system's file system leaves it as its system call left
// it), or `otherwise` where the call set none.
int systemError(int otherwise) {
    return errno != 0 ? errno : otherwise;
}

// Whether `page`, as read into `data` (the whole page), is what was last
// written there; a page never written is not asked about.
bool readBack(NotingFileSystem::Impl& noting, std::uint32_t page, const unsigned char* data) {
    if (noting.notes.matches(page, data, noting.pageSize))
        return true;
    noting.failure.note(FileSystemFailure::copyPageWords(page));
    return false;
}

// A read of the copy the disk failed: the copy's own failure, not the
// source's the engine would name.
void noteReadError(NotingFileSystem::Impl& noting) {
    const int error = systemError(EIO);
    if (noting.readError == 0)
        noting.readError = error;
    noting.failure.note(
        QStringLiteral("the copy could not be read back: %1").arg(SystemReason(error)), error);
}

int notedRead(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
    NotingFileSystem::Impl& noting = *notingOf(file);
    errno = 0;
    const int rc = passRead(file, buffer, amount, offset);
    if (rc != SQLITE_OK && rc != SQLITE_IOERR_SHORT_READ) {
        noteReadError(noting);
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
            errno = 0;
            const int whole = passRead(file, noting.scratch.data(), size, start);
            if (whole == SQLITE_IOERR_SHORT_READ) {
                noting.failure.note(FileSystemFailure::copyPageWords(page)); // cut short
                return SQLITE_IOERR_READ;
            }
            if (whole != SQLITE_OK) {
                noteReadError(noting);
                return whole;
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
    errno = 0;
    const int rc = passWrite(file, bytes, amount, offset);
    if (rc != SQLITE_OK) {
        // The engine's code for a full disk carries no error number of its own.
        const int error = systemError(rc == SQLITE_FULL ? ENOSPC : EIO);
        if (noting.writeError == 0)
            noting.writeError = error;
        noting.failure.note(
            QStringLiteral("the copy could not be written: %1").arg(SystemReason(error)), error);
    }
    return rc;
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
    sqlite3_vfs* base = noting.files.base;
    const int rc = base->xOpen(base, name, real, flags, outFlags);
    if (!real->pMethods) {
        file->pMethods = nullptr;
        return rc;
    }
    if (rc == SQLITE_OK && (flags & SQLITE_OPEN_MAIN_DB) && noting.isCopy(name))
        own->noting = &noting;
    file->pMethods = own->noting ? &kNotedMethods : &kPassedMethods;
    return rc;
}

} // namespace

NotingFileSystem::NotingFileSystem(const QString& copy, int pageSize, WrittenPages& notes,
                                   CipherPageFault pageFault)
    : m(std::make_unique<Impl>(pageSize, notes, std::move(pageFault))) {
    static QAtomicInteger<quint64> counter;
    sqlite3_vfs* base = sqlite3_vfs_find(nullptr);
    struct stat info {};
    if (!base || ::stat(QFile::encodeName(copy).constData(), &info) != 0)
        throw DbError(SQLITE_CANTOPEN,
                      QStringLiteral("The file system that notes the copy's pages could not be "
                                     "made."));
    m->device = info.st_dev;
    m->inode = info.st_ino;
    m->name = QByteArrayLiteral("quillmere-noting-") + QByteArray::number(++counter);
    // Each open file is the base's own after this file system's part.
    PassToBase(m->files, base, m->name.constData(), int(sizeof(NotingFile)) + base->szOsFile,
               m.get());
    m->files.vfs.xOpen = notingOpen;
    if (sqlite3_vfs_register(&m->files.vfs, 0) != SQLITE_OK)
        throw DbError(SQLITE_CANTOPEN,
                      QStringLiteral("The file system that notes the copy's pages could not be "
                                     "registered."));
}

NotingFileSystem::~NotingFileSystem() {
    sqlite3_vfs_unregister(&m->files.vfs);
}

const char* NotingFileSystem::name() const {
    return m->name.constData();
}

QString NotingFileSystem::failure() const {
    return m->failure.failed() ? m->failure.what() : QString();
}

int NotingFileSystem::readError() const {
    return m->readError;
}

int NotingFileSystem::writeError() const {
    return m->writeError;
}

} // namespace qm
