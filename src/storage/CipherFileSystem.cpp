/*
 * Implements the engine's file-system interface so that one named file is served read-only through
 * a SourceReader, one named file is written through a CopyWriter, and every other file lives in
 * process memory. Each handle the engine opens is an OpenFile built inside the engine's own
 * sqlite3_file storage. Its method table decides which of the three kinds it is, and all three
 * reach the shared Impl through `owner`. The reader's and writer's exceptions are caught by
 * guarded, noted in FileSystemFailure and handed back as engine codes. serveSource and takeCopy
 * must come before the engine opens those names: vfsOpen matches a name only while its reader or
 * writer exists, and any other name becomes a memory file.
 */
#include "storage/CipherFileSystem.h"

#include "core/DbError.h"
#include "core/WorkerPool.h"
#include "storage/CopyWriter.h"
#include "storage/FileSystemFailure.h"
#include "storage/PassingFileSystem.h"
#include "storage/PlainBuffer.h"
#include "storage/SourceReader.h"
#include "storage/UnsharedFile.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <utility>

namespace qm {

namespace {

// Everything else the engine keeps in files (a journal, temporary files) is
// kept in memory, within this bound.
constexpr qsizetype kMemoryFileBytes = qsizetype(16) << 20;

// A memory file's `size` is its logical length. Its buffer keeps the capacity of kMemoryFileBytes
// it was made with, so one file can never grow past that bound.
struct MemoryFile {
    PlainBuffer bytes; // reserved whole, taken from the system as written
    qint64 size = 0;
};

} // namespace

// State shared by every handle of one file system; implOf reads it back from the vfs's pAppData.
struct CipherFileSystem::Impl {
    Impl(WorkerPool& pool, Fault faultHook) : workers(pool), fault(std::move(faultHook)) {}

    WorkerPool& workers;
    PassingFileSystem files;
    Fault fault;
    PageFault pageFault;
    SourceWatch watch;
    FileSystemFailure failure;
    QByteArray vfsName;
    QByteArray sourceName;
    std::unique_ptr<SourceReader> reader;
    QByteArray copyName;
    std::unique_ptr<CopyWriter> writer;
    // Atomic because copyBytesWritten may be read from any thread while the copy is written.
    std::atomic<qint64> written{0};
    // Guards `named` and `memoryUsed`, and each memory file's growth past its size.
    std::mutex memoryMutex;
    // Memory files opened by name, kept after their handles close until vfsDelete, so a journal
    // reopened by name finds its bytes again.
    std::map<QByteArray, std::shared_ptr<MemoryFile>> named;
    // The summed sizes of all live memory files, held within kMemoryFileBytes by memoryWrite.
    qint64 memoryUsed = 0;
};

namespace {

using Impl = CipherFileSystem::Impl;

// Built with placement new in the engine's storage, whose size is given as sizeof(OpenFile). It is
// torn down only by an explicit destructor call, because the engine owns the memory.
struct OpenFile {
    sqlite3_file base; // first, as the engine expects
    Impl* owner;
    std::shared_ptr<MemoryFile> memory;
    bool readOnly;
};

// Valid only because `base` is the first member, at the same address as the OpenFile.
OpenFile* openFile(sqlite3_file* file) {
    return reinterpret_cast<OpenFile*>(file);
}

Impl* implOf(sqlite3_vfs* vfs) {
    return static_cast<Impl*>(vfs->pAppData);
}

// Runs a call of the engine's; nothing is thrown back through it.
template <typename Call> int guarded(Impl* impl, int failed, Call&& call) noexcept {
    try {
        return call();
    } catch (const std::bad_alloc&) {
        impl->failure.noteCurrentException();
        return SQLITE_NOMEM;
    } catch (...) {
        impl->failure.noteCurrentException();
        return failed;
    }
}

int fileClose(sqlite3_file* file) {
    // Runs only the destructor, which drops this handle's share of a memory file; the storage
    // stays the engine's.
    openFile(file)->~OpenFile();
    return SQLITE_OK;
}

// The source.

int sourceRead(sqlite3_file* file, void* out, int amount, sqlite3_int64 offset) {
    Impl* impl = openFile(file)->owner;
    return guarded(impl, SQLITE_IOERR_READ, [&] {
        return impl->reader->read(static_cast<unsigned char*>(out), amount, offset);
    });
}

// Writing or truncating the source is always refused, since it is served read-only.
int refuseWrite(sqlite3_file*, const void*, int, sqlite3_int64) {
    return SQLITE_READONLY;
}

int refuseTruncate(sqlite3_file*, sqlite3_int64) {
    return SQLITE_READONLY;
}

int sourceSize(sqlite3_file* file, sqlite3_int64* size) {
    *size = openFile(file)->owner->reader->size();
    return SQLITE_OK;
}

// Nothing changes it while it is read (a lock of the encrypted engine's holds
// it), and no journal is found beside it; it is not told the engine as
// immutable all the same: the engine takes such a file for a temporary one,
// whose copy keeps its page size.
int sourceCharacteristics(sqlite3_file*) {
    return 0;
}

// The copy.

int copyRead(sqlite3_file* file, void* out, int amount, sqlite3_int64 offset) {
    Impl* impl = openFile(file)->owner;
    return guarded(impl, SQLITE_IOERR_READ, [&] {
        return impl->writer->read(static_cast<unsigned char*>(out), amount, offset);
    });
}

int copyWrite(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset) {
    Impl* impl = openFile(file)->owner;
    return guarded(impl, SQLITE_IOERR_WRITE, [&] {
        return impl->writer->write(static_cast<const unsigned char*>(data), amount, offset);
    });
}

int copyTruncate(sqlite3_file* file, sqlite3_int64 size) {
    Impl* impl = openFile(file)->owner;
    return guarded(impl, SQLITE_IOERR_TRUNCATE, [&] { return impl->writer->truncate(size); });
}

// Written in order, it is synced once whole, by its owner.
int copySync(sqlite3_file* file, int) {
    // The writer's flush result goes straight back to the engine as its code.
    return openFile(file)->owner->writer->flush();
}

int copySize(sqlite3_file* file, sqlite3_int64* size) {
    *size = openFile(file)->owner->writer->size();
    return SQLITE_OK;
}

int copyCharacteristics(sqlite3_file*) {
    return 0;
}

// Files in memory.

int memoryRead(sqlite3_file* file, void* out, int amount, sqlite3_int64 offset) {
    const MemoryFile& memory = *openFile(file)->memory;
    // For example, with size 100, offset 90 and amount 20, available is 10: ten bytes are copied
    // and ten are zeroed. An offset past the end clamps to 0 and the whole buffer is zeroed.
    const qint64 available = std::clamp<qint64>(memory.size - offset, 0, amount);
    if (available > 0)
        std::memcpy(out, memory.bytes.data() + offset, size_t(available));
    if (available == amount)
        return SQLITE_OK;
    // The engine expects the unread tail of a short read to be zero-filled.
    std::memset(static_cast<char*>(out) + available, 0, size_t(amount - available));
    return SQLITE_IOERR_SHORT_READ;
}

int memoryWrite(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset) {
    OpenFile* open = openFile(file);
    if (open->readOnly)
        return SQLITE_READONLY;
    MemoryFile& memory = *open->memory;
    const qint64 end = offset + amount;
    // Only growth takes the lock and is charged to the budget; a write inside the current size
    // copies straight in.
    if (end > memory.size) {
        Impl* impl = open->owner;
        const std::lock_guard lock(impl->memoryMutex);
        // For example, with memoryUsed at 15 MiB, a write that grows an empty file to 2 MiB would
        // reach 17 MiB, so the failure is noted and SQLITE_FULL is returned.
        if (end > memory.bytes.size() ||
            impl->memoryUsed + (end - memory.size) > kMemoryFileBytes) {
            impl->failure.note(QStringLiteral("the engine's temporary files outgrew their "
                                              "bound of %1 MiB")
                                   .arg(kMemoryFileBytes >> 20));
            return SQLITE_FULL;
        }
        impl->memoryUsed += end - memory.size;
        // Fills the gap between the old end and the write's offset, so later reads there see
        // zeros.
        if (offset > memory.size)
            std::memset(memory.bytes.data() + memory.size, 0, size_t(offset - memory.size));
        memory.size = end;
    }
    std::memcpy(memory.bytes.data() + offset, data, size_t(amount));
    return SQLITE_OK;
}

int memoryTruncate(sqlite3_file* file, sqlite3_int64 size) {
    OpenFile* open = openFile(file);
    if (open->readOnly)
        return SQLITE_READONLY;
    MemoryFile& memory = *open->memory;
    // Only shrinks; a larger size leaves the file as it is. The bytes past the new size stay in
    // the buffer but are never read.
    if (size < memory.size) {
        const std::lock_guard lock(open->owner->memoryMutex);
        open->owner->memoryUsed -= memory.size - size;
        memory.size = size;
    }
    return SQLITE_OK;
}

int memorySize(sqlite3_file* file, sqlite3_int64* size) {
    *size = openFile(file)->memory->size;
    return SQLITE_OK;
}

int memoryCharacteristics(sqlite3_file*) {
    return 0;
}

int memoryClose(sqlite3_file* file) {
    OpenFile* open = openFile(file);
    Impl* impl = open->owner;
    {
        // A file no name keeps is gone with its last handle.
        const std::lock_guard lock(impl->memoryMutex);
        // A count of 1 means no name in `named` and no other handle holds the file, so its bytes
        // go back to the budget.
        if (open->memory.use_count() == 1)
            impl->memoryUsed -= open->memory->size;
    }
    return fileClose(file);
}

// Version 1 leaves out the shared-memory and memory-mapping members that come after.
constexpr sqlite3_io_methods kSourceMethods = {
    1,
    fileClose,
    sourceRead,
    refuseWrite,
    refuseTruncate,
    unshared::sync,
    sourceSize,
    unshared::lock,
    unshared::lock,
    unshared::checkReservedLock,
    unshared::fileControl,
    unshared::sectorSize,
    sourceCharacteristics,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

constexpr sqlite3_io_methods kCopyMethods = {
    1,
    fileClose,
    copyRead,
    copyWrite,
    copyTruncate,
    copySync,
    copySize,
    unshared::lock,
    unshared::lock,
    unshared::checkReservedLock,
    unshared::fileControl,
    unshared::sectorSize,
    copyCharacteristics,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

constexpr sqlite3_io_methods kMemoryMethods = {
    1,
    memoryClose,
    memoryRead,
    memoryWrite,
    memoryTruncate,
    unshared::sync,
    memorySize,
    unshared::lock,
    unshared::lock,
    unshared::checkReservedLock,
    unshared::fileControl,
    unshared::sectorSize,
    memoryCharacteristics,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

int vfsOpen(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    Impl* impl = implOf(vfs);
    file->pMethods = nullptr;
    return guarded(impl, SQLITE_CANTOPEN, [&] {
        const QByteArray wanted = name ? QByteArray(name) : QByteArray();
        const sqlite3_io_methods* methods = &kMemoryMethods;
        std::shared_ptr<MemoryFile> memory;
        bool readOnly = (flags & SQLITE_OPEN_READONLY) != 0;
        if (name && wanted == impl->sourceName && impl->reader) {
            // The source's name is refused for anything but the main database, such as a journal
            // opened under the same name.
            if (!(flags & SQLITE_OPEN_MAIN_DB))
                return SQLITE_CANTOPEN;
            methods = &kSourceMethods;
            readOnly = true;
        } else if (name && wanted == impl->copyName && impl->writer) {
            methods = &kCopyMethods;
        } else if (!name || (flags & SQLITE_OPEN_DELETEONCLOSE)) {
            memory = std::make_shared<MemoryFile>();
            memory->bytes = PlainBuffer(kMemoryFileBytes);
        } else {
            const std::lock_guard lock(impl->memoryMutex);
            auto found = impl->named.find(wanted);
            if (found == impl->named.end()) {
                // A named file that does not exist is made only when the engine asks to create it.
                if (!(flags & SQLITE_OPEN_CREATE))
                    return SQLITE_CANTOPEN;
                auto made = std::make_shared<MemoryFile>();
                made->bytes = PlainBuffer(kMemoryFileBytes);
                found = impl->named.emplace(wanted, std::move(made)).first;
            }
            memory = found->second;
        }
        // `{methods}` sets base.pMethods; the engine calls xClose only when pMethods is not null,
        // which is why it was cleared before any failure could return.
        new (file) OpenFile{{methods}, impl, std::move(memory), readOnly};
        // For example, the source opened with READWRITE|CREATE|MAIN_DB reports READONLY|MAIN_DB
        // back to the engine.
        if (outFlags)
            *outFlags = readOnly ? (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) |
                                       SQLITE_OPEN_READONLY
                                 : flags;
        return SQLITE_OK;
    });
}

// Unknown names succeed. If a handle still holds the file, its bytes are returned by that handle's
// memoryClose, because its count then falls to 1.
int vfsDelete(sqlite3_vfs* vfs, const char* name, int) {
    Impl* impl = implOf(vfs);
    const std::lock_guard lock(impl->memoryMutex);
    const auto found = impl->named.find(QByteArray(name));
    if (found != impl->named.end()) {
        if (found->second.use_count() == 1)
            impl->memoryUsed -= found->second->size;
        impl->named.erase(found);
    }
    return SQLITE_OK;
}

// Only named memory files with bytes in them exist here; the source's and copy's names are
// reported absent, so no journal is ever found beside the source.
int vfsAccess(sqlite3_vfs* vfs, const char* name, int, int* result) {
    Impl* impl = implOf(vfs);
    const std::lock_guard lock(impl->memoryMutex);
    const auto found = impl->named.find(QByteArray(name));
    *result = found != impl->named.end() && found->second->size > 0;
    return SQLITE_OK;
}

int vfsFullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
    const size_t length = std::strlen(name);
    // The length plus one for the terminator must fit in `size`; otherwise the open fails with
    // SQLITE_CANTOPEN.
    if (length + 1 > size_t(size))
        return SQLITE_CANTOPEN;
    std::memcpy(out, name, length + 1);
    return SQLITE_OK;
}

// No extension libraries can be loaded through this file system.
void* vfsDlOpen(sqlite3_vfs*, const char*) {
    return nullptr;
}
void vfsDlError(sqlite3_vfs*, int size, char* out) {
    if (size > 0)
        out[0] = '\0';
}
void (*vfsDlSym(sqlite3_vfs*, void*, const char*))(void) {
    return nullptr;
}
void vfsDlClose(sqlite3_vfs*, void*) {}

int vfsGetLastError(sqlite3_vfs*, int, char*) {
    return 0;
}

} // namespace

CipherFileSystem::CipherFileSystem(WorkerPool& workers, sqlite3_vfs* base, Fault fault)
    : m(std::make_unique<Impl>(workers, std::move(fault))) {
    // The counter gives each instance a distinct name for registration; fetch_add keeps concurrent
    // constructions apart.
    static std::atomic<int> made{0};
    m->vfsName = "quillmere-cipher-" + QByteArray::number(made.fetch_add(1));
    // Time and randomness are the base's; every file is this one's own.
    PassToBase(m->files, base, m->vfsName.constData(), int(sizeof(OpenFile)), m.get());
    sqlite3_vfs& vfs = m->files.vfs;
    vfs.xOpen = vfsOpen;
    vfs.xDelete = vfsDelete;
    vfs.xAccess = vfsAccess;
    vfs.xFullPathname = vfsFullPathname;
    vfs.xDlOpen = vfsDlOpen;
    vfs.xDlError = vfsDlError;
    vfs.xDlSym = vfsDlSym;
    vfs.xDlClose = vfsDlClose;
    vfs.xGetLastError = vfsGetLastError;
}

CipherFileSystem::~CipherFileSystem() {
    // Their work on the workers refers to them: they wait for it.
    m->writer.reset();
    m->reader.reset();
}

sqlite3_vfs* CipherFileSystem::vfs() {
    return &m->files.vfs;
}

// Replaces any earlier reader. The engine must open `name` only after this call.
void CipherFileSystem::serveSource(const QByteArray& name, int fd, const FileCipher& cipher) {
    m->reader =
        std::make_unique<SourceReader>(fd, cipher, m->workers, m->failure, m->fault, m->watch);
    m->sourceName = name;
}

void CipherFileSystem::takeCopy(const QByteArray& name, int fd, const FileCipher& cipher,
                                WrittenPages* written) {
    // The writer shares this file system's `written` counter and failure record.
    m->writer = std::make_unique<CopyWriter>(fd, cipher, m->workers, m->failure, m->fault,
                                             m->pageFault, m->written, written);
    m->copyName = name;
}

void CipherFileSystem::alterWrittenPages(PageFault fault) {
    m->pageFault = std::move(fault);
}

void CipherFileSystem::watchSource(SourceWatch watch) {
    m->watch = std::move(watch);
}

void CipherFileSystem::finishCopy() {
    if (m->writer)
        m->writer->flush();
    // Checked even when there is no writer, so a failure noted while the source was read also
    // throws here.
    if (m->failure.failed())
        throw DbError(m->failure.code(), m->failure.what());
}

qint64 CipherFileSystem::copyBytesWritten() const {
    return m->written.load();
}

QString CipherFileSystem::failure() const {
    return m->failure.failed() ? m->failure.what() : QString();
}

int CipherFileSystem::failureErrno() const {
    return m->failure.error();
}

qint64 CipherFileSystem::damagedSourcePage() const {
    return m->failure.damagedPage();
}

qint64 CipherFileSystem::refusedSourcePage() const {
    return m->failure.refusedPage();
}

} // namespace qm
