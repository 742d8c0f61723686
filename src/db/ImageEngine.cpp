/*
 * Loads the system SQLite library privately and uses it to rebuild plaintext database images with
 * VACUUM INTO, all in memory. load resolves the calls this code makes into a static Api table and
 * registers an in-memory file system whose files are QByteArrays shared through a global name map.
 * get runs load once and caches the result. rebuild publishes the input image and an output buffer
 * under unique names in that map, opens the image read-only through the memory file system, and
 * lets the engine write the copy straight into the output buffer, which it then returns, while a
 * progress callback can stop the work.
 */
#include "db/ImageEngine.h"

#include "core/DbError.h"
#include "core/Log.h"
#include "db/ImagePages.h"
#include "db/UnsharedFile.h"

#include <QMutex>
#include <QString>
#include <algorithm>
#include <cstring>
#include <dlfcn.h>
#include <map>
#include <memory>
#include <sqlite3.h> // the shared types and codes; no call of this header's library is made here
#include <string>

namespace qm {

// The calls made of the second library, found by name in it alone.
struct ImageEngine::Api {
    int (*libversionNumber)();
    int (*openV2)(const char*, sqlite3**, int, const char*);
    int (*closeV2)(sqlite3*);
    int (*exec)(sqlite3*, const char*, int (*)(void*, int, char**, char**), void*, char**);
    const char* (*errmsg)(sqlite3*);
    void (*freeMemory)(void*);
    int (*vfsRegister)(sqlite3_vfs*, int);
    sqlite3_vfs* (*vfsFind)(const char*);
    void (*progressHandler)(sqlite3*, int, int (*)(void*), void*);
};

namespace {

// The first release that writes VACUUM INTO.
constexpr int kLeastVersion = 3027000;
// The memory file system is registered and opened under this name; it is not made the default, so
// only opens that name it use it.
constexpr char kVfsName[] = "quillmere-memory";

// ---- the files of the second engine, all in memory ----

struct MemoryFile {
    sqlite3_file base; // first, as the engine expects
    // Shared with the name map, so a named file's bytes outlive its handles until it is deleted;
    // vfsOpen builds this with placement new and fileClose destroys it by hand.
    std::shared_ptr<QByteArray> data;
    // Set from the open flags; when it is set, writes and truncation are refused and fetches are
    // allowed.
    bool readOnly;
};

// Named files live until deleted, so a file made by one open is found by
// the next; a file without a name (a temporary one) lives while it is open.
struct NamedFiles {
    QMutex mutex;
    std::map<std::string, std::shared_ptr<QByteArray>> files;
};

// A function-local static, so the map exists on first use, whether that comes from a file open or
// from rebuild.
NamedFiles& namedFiles() {
    static NamedFiles named;
    return named;
}

// Set by load before the file system is registered; the time and randomness calls below depend on
// it being non-null.
sqlite3_vfs* baseVfs = nullptr; // the library's own, for time, randomness and the like

// The cast is valid because base is the first member and the engine allocates szOsFile bytes,
// sizeof(MemoryFile), for each open file.
MemoryFile* asMemory(sqlite3_file* file) {
    return reinterpret_cast<MemoryFile*>(file);
}

int fileClose(sqlite3_file* file) {
    using Data = std::shared_ptr<QByteArray>;
    // Ends the handle built in vfsOpen: a named file's bytes stay in the map, while an unnamed
    // file's bytes go with their last reference.
    asMemory(file)->data.~Data();
    return SQLITE_OK;
}

int fileRead(sqlite3_file* file, void* out, int amount, sqlite3_int64 offset) {
    const QByteArray& data = *asMemory(file)->data;
    // Example: a 1000-byte file read at offset 900 for 200 bytes copies 100 bytes, and the clamp
    // keeps a read wholly past the end at zero.
    const qint64 available = std::clamp<qint64>(data.size() - offset, 0, amount);
    if (available > 0)
        std::memcpy(out, data.constData() + offset, size_t(available));
    if (available == amount)
        return SQLITE_OK;
    // The engine requires the unread tail to be zeroed and the short-read code returned, which it
    // treats as the end of the file rather than as an error.
    std::memset(static_cast<char*>(out) + available, 0, size_t(amount - available));
    return SQLITE_IOERR_SHORT_READ;
}

int fileWrite(sqlite3_file* file, const void* in, int amount, sqlite3_int64 offset) {
    if (asMemory(file)->readOnly)
        return SQLITE_READONLY;
    QByteArray& data = *asMemory(file)->data;
    const qint64 end = offset + amount;
    try {
        if (end > data.size()) {
            const qint64 old = data.size();
            // Doubling keeps a file that grows page by page from being copied
            // at every page.
            if (end > data.capacity()) {
                // Example: with a capacity of 4096, a write ending at 5120 reserves 8192, and one
                // ending at 10000 reserves exactly 10000.
                data.reserve(std::max(end, data.capacity() * 2));
                // The reserve may move the bytes, so the hint is given for the new block.
                PreferLargePages(data.data(), data.capacity());
            }
            data.resize(end);
            // A write that begins past the old end leaves a gap, which is zeroed so it reads as a
            // file's hole would.
            if (offset > old)
                std::memset(data.data() + old, 0, size_t(offset - old));
        }
    } catch (const std::bad_alloc&) {
        // Only the growth can throw; returning no-memory lets the engine fail the statement
        // instead of letting an exception cross it.
        return SQLITE_NOMEM;
    }
    std::memcpy(data.data() + offset, in, size_t(amount));
    return SQLITE_OK;
}

int fileTruncate(sqlite3_file* file, sqlite3_int64 size) {
    if (asMemory(file)->readOnly)
        return SQLITE_READONLY;
    QByteArray& data = *asMemory(file)->data;
    // Only shrinks; a larger size is left for the next write to reach.
    if (size < data.size())
        data.truncate(size);
    return SQLITE_OK;
}

int fileSize(sqlite3_file* file, sqlite3_int64* size) {
    *size = asMemory(file)->data->size();
    return SQLITE_OK;
}

int fileCharacteristics(sqlite3_file*) {
    // No device characteristics are claimed.
    return 0;
}

// A file opened read-only is handed out where it lies, without a copy.
int fileFetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** out) {
    const MemoryFile* memory = asMemory(file);
    const QByteArray& data = *memory->data;
    *out = memory->readOnly && offset + amount <= data.size()
               ? const_cast<char*>(data.constData()) + offset
               : nullptr;
    return SQLITE_OK;
}

int fileUnfetch(sqlite3_file*, sqlite3_int64, void*) {
    // Nothing to release, since fetched pointers point into the buffer itself.
    return SQLITE_OK;
}

// Version 3 of the method table, so the engine uses the fetch entries; sync, locking, file control
// and sector size come from the unshared helpers, with one call serving both lock and unlock.
const sqlite3_io_methods memoryMethods = {
    3,
    fileClose,
    fileRead,
    fileWrite,
    fileTruncate,
    unshared::sync,
    fileSize,
    unshared::lock,
    unshared::lock,
    unshared::checkReservedLock,
    unshared::fileControl,
    unshared::sectorSize,
    fileCharacteristics,
    nullptr, // no shared memory: no write-ahead log
    nullptr,
    nullptr,
    nullptr,
    fileFetch,
    fileUnfetch,
};

int vfsOpen(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    auto* memory = asMemory(file);
    // Cleared first so that, if the open fails, the engine does not call close on a handle that
    // was never built.
    memory->base.pMethods = nullptr;
    std::shared_ptr<QByteArray> data;
    try {
        // The engine passes no name for temporary files, so each one gets a private buffer that
        // dies with its handle.
        if (name == nullptr) {
            data = std::make_shared<QByteArray>();
        } else {
            NamedFiles& named = namedFiles();
            QMutexLocker lock(&named.mutex);
            auto found = named.files.find(name);
            if (found == named.files.end()) {
                // An unknown name without the create flag fails as a missing file would.
                if (!(flags & SQLITE_OPEN_CREATE))
                    return SQLITE_CANTOPEN;
                found = named.files.emplace(name, std::make_shared<QByteArray>()).first;
            }
            data = found->second;
        }
    } catch (const std::bad_alloc&) {
        return SQLITE_NOMEM;
    }
    // The engine hands over raw memory; the handle is built in it and
    // destroyed at the close.
    new (&memory->data) std::shared_ptr<QByteArray>(std::move(data));
    // The flags are handed back unchanged as the flags the file was opened with.
    memory->readOnly = (flags & SQLITE_OPEN_READONLY) != 0;
    memory->base.pMethods = &memoryMethods;
    if (outFlags)
        *outFlags = flags;
    return SQLITE_OK;
}

int vfsDelete(sqlite3_vfs*, const char* name, int) {
    NamedFiles& named = namedFiles();
    QMutexLocker lock(&named.mutex);
    // Deleting an unknown name is no error, and open handles keep their bytes through their own
    // shared pointers.
    named.files.erase(name);
    return SQLITE_OK;
}

int vfsAccess(sqlite3_vfs*, const char* name, int, int* result) {
    NamedFiles& named = namedFiles();
    QMutexLocker lock(&named.mutex);
    const auto found = named.files.find(name);
    *result = found != named.files.end() && !found->second->isEmpty();
    return SQLITE_OK;
}

int vfsFullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
    const size_t length = std::strlen(name);
    // Names are kept as given: copied with their terminator, or refused when they do not fit the
    // buffer.
    if (length + 1 > size_t(size))
        return SQLITE_CANTOPEN;
    std::memcpy(out, name, length + 1);
    return SQLITE_OK;
}

// No dynamic-library loading goes through this file system, and every such call fails.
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

int vfsRandomness(sqlite3_vfs*, int size, char* out) {
    // The time, sleep and randomness calls are borrowed from the library's default file system.
    return baseVfs->xRandomness(baseVfs, size, out);
}
int vfsSleep(sqlite3_vfs*, int microseconds) {
    return baseVfs->xSleep(baseVfs, microseconds);
}
int vfsCurrentTime(sqlite3_vfs*, double* now) {
    return baseVfs->xCurrentTime(baseVfs, now);
}
int vfsGetLastError(sqlite3_vfs*, int, char*) {
    return 0;
}
int vfsCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* now) {
    // When the base file system lacks the integer call, the day count from xCurrentTime is turned
    // into milliseconds, so 2.5 days becomes 216000000.
    if (baseVfs->iVersion >= 2 && baseVfs->xCurrentTimeInt64)
        return baseVfs->xCurrentTimeInt64(baseVfs, now);
    double days = 0;
    const int rc = baseVfs->xCurrentTime(baseVfs, &days);
    *now = sqlite3_int64(days * 86400000.0);
    return rc;
}

// Version 2, with sizeof(MemoryFile) bytes per open file and names up to 512 bytes; the three
// trailing system-call entries are left empty.
sqlite3_vfs memoryVfs = {
    2,
    int(sizeof(MemoryFile)),
    512,
    nullptr,
    kVfsName,
    nullptr,
    vfsOpen,
    vfsDelete,
    vfsAccess,
    vfsFullPathname,
    vfsDlOpen,
    vfsDlError,
    vfsDlSym,
    vfsDlClose,
    vfsRandomness,
    vfsSleep,
    vfsCurrentTime,
    vfsGetLastError,
    vfsCurrentTimeInt64,
    nullptr,
    nullptr,
    nullptr,
};

// ---- loading ----

template <typename Call> bool find(void* library, const char* name, Call& call) {
    // Each missing symbol is logged by name, and the && chain below stops at the first one
    // missing.
    call = reinterpret_cast<Call>(dlsym(library, name));
    if (!call)
        Log::write(
            QStringLiteral("The system's SQLite library lacks %1.").arg(QString::fromLatin1(name)));
    return call != nullptr;
}

// A library loaded into a namespace of its own is refused by the address
// sanitizer's run time, which ends the process instead of failing the load.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

const ImageEngine::Api* load() {
    // kSanitized is a compile-time constant, so in such a build get always returns null.
    if (kSanitized) {
        Log::write(QStringLiteral("The system's SQLite library is not loaded in a build with "
                                  "the address sanitizer."));
        return nullptr;
    }
    // Its own namespace, its calls bound to itself: the encrypted engine
    // exports the same names.
    void* library = dlopen("libsqlite3.so.0", RTLD_NOW | RTLD_LOCAL | RTLD_DEEPBIND);
    if (!library) {
        const char* why = dlerror();
        Log::write(QStringLiteral("The system's SQLite library was not loaded: %1.")
                       .arg(QString::fromLocal8Bit(why ? why : "unknown reason")));
        return nullptr;
    }
    // Static, so the returned pointer stays valid for the whole process; it is filled only once
    // because get calls load only once.
    static ImageEngine::Api api{};
    const bool found = find(library, "sqlite3_libversion_number", api.libversionNumber) &&
                       find(library, "sqlite3_open_v2", api.openV2) &&
                       find(library, "sqlite3_close_v2", api.closeV2) &&
                       find(library, "sqlite3_exec", api.exec) &&
                       find(library, "sqlite3_errmsg", api.errmsg) &&
                       find(library, "sqlite3_free", api.freeMemory) &&
                       find(library, "sqlite3_vfs_register", api.vfsRegister) &&
                       find(library, "sqlite3_vfs_find", api.vfsFind) &&
                       find(library, "sqlite3_progress_handler", api.progressHandler);
    // The version check runs only when every call was found.
    if (!found || api.libversionNumber() < kLeastVersion) {
        if (found)
            Log::write(QStringLiteral("The system's SQLite library is too old (%1).")
                           .arg(api.libversionNumber()));
        dlclose(library);
        return nullptr;
    }
    // A null name asks for the default file system, whose time and randomness calls the memory
    // file system borrows.
    baseVfs = api.vfsFind(nullptr);
    // Registered with 0, so it is not made the default and other opens in that library are
    // unaffected.
    if (!baseVfs || api.vfsRegister(&memoryVfs, 0) != SQLITE_OK) {
        Log::write(QStringLiteral("The system's SQLite library has no file system to lean on."));
        dlclose(library);
        return nullptr;
    }
    // The library stays loaded for the life of the process.
    return &api;
}

// ---- a rebuild ----

struct Stepping {
    const ImageEngine::Steps* steps = nullptr;
    const QByteArray* written = nullptr;
    bool stopped = false;

    // The engine calls this every 4000 steps of its work; a non-zero return interrupts the
    // statement, which then fails with SQLITE_INTERRUPT.
    static int onProgress(void* self) {
        auto* stepping = static_cast<Stepping*>(self);
        // Nothing may cross the engine: an exception stops the rebuild instead.
        try {
            // The callback sees the output's current size, which grows as the copy is written.
            if ((*stepping->steps)(stepping->written->size()))
                return 0;
        } catch (...) {
        }
        // Marked so that rebuild can tell a stop from any other failure.
        stepping->stopped = true;
        return 1;
    }
};

// A connection of the second engine, closed on every way out.
class EngineConnection {
public:
    EngineConnection(const ImageEngine::Api& api) : m_api(api) {}
    ~EngineConnection() {
        if (db)
            m_api.closeV2(db);
    }
    EngineConnection(const EngineConnection&) = delete;
    EngineConnection& operator=(const EngineConnection&) = delete;

    sqlite3* db = nullptr;

    [[noreturn]] void fail(int rc, const QString& what, const QString& statement = {}) const {
        // The open leaves db null only when no memory could be had for a handle, which is why that
        // text is used.
        const QString why = db ? QString::fromUtf8(m_api.errmsg(db)) : QStringLiteral("no memory");
        throw DbError(rc, QStringLiteral("%1: %2.").arg(what, why), statement);
    }

private:
    const ImageEngine::Api& m_api;
};

} // namespace

const ImageEngine* ImageEngine::get() {
    // Initialised once and thread-safely; a failed load caches null, so it is never retried.
    static const ImageEngine* engine = [] {
        const Api* api = load();
        // The engine object is never freed, just as the library stays loaded.
        return api ? new ImageEngine(api) : nullptr;
    }();
    return engine;
}

int ImageEngine::versionNumber() const {
    return m_api->libversionNumber();
}

QByteArray ImageEngine::rebuild(const QByteArray& image, int pageSize, QByteArray room,
                                const Steps& steps) const {
    static QAtomicInt made;
    // A process-wide counter keeps the names used by concurrent rebuilds apart; for example, the
    // third call uses image-2 and rebuilt-2.
    const std::string serial = std::to_string(made.fetchAndAddRelaxed(1));
    const std::string source = "image-" + serial;
    const std::string target = "rebuilt-" + serial;
    auto output = std::make_shared<QByteArray>(std::move(room));
    output->truncate(0); // written from its start; the room stays reserved
    {
        NamedFiles& named = namedFiles();
        QMutexLocker lock(&named.mutex);
        // Shared, not copied: the engine opens it read-only.
        named.files[source] = std::make_shared<QByteArray>(image);
        // The target is the output buffer itself, so what VACUUM INTO writes lands in output with
        // no copy afterwards.
        named.files[target] = output;
    }
    struct Forget {
        std::string source, target;
        // Declared before the connection, so this runs after the connection has closed, on every
        // exit including a throw.
        ~Forget() {
            NamedFiles& named = namedFiles();
            QMutexLocker lock(&named.mutex);
            named.files.erase(source);
            named.files.erase(target);
        }
    } forget{source, target};

    EngineConnection connection(*m_api);
    // Opened read-only through the memory file system, so no write can reach the image and
    // fileFetch can hand out its pages.
    int rc = m_api->openV2(source.c_str(), &connection.db, SQLITE_OPEN_READONLY, kVfsName);
    if (rc != SQLITE_OK)
        connection.fail(rc, QStringLiteral("The database image could not be opened"));
    // The image's pages are read where they lie; the copy takes the page size.
    const QByteArray settings = "PRAGMA main.mmap_size = " + QByteArray::number(image.size()) +
                                "; PRAGMA main.page_size = " + QByteArray::number(pageSize);
    // An mmap_size as large as the image lets fileFetch serve every page without a read.
    rc = m_api->exec(connection.db, settings.constData(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        connection.fail(rc, QStringLiteral("The database image could not be read"),
                        QString::fromUtf8(settings));
    Stepping stepping;
    if (steps) {
        stepping.steps = &steps;
        stepping.written = output.get();
        m_api->progressHandler(connection.db, 4000, &Stepping::onProgress, &stepping);
    }
    const QString statement =
        QStringLiteral("VACUUM INTO '%1'").arg(QString::fromStdString(target));
    // VACUUM INTO opens its target through the connection's file system, so the target name
    // resolves in the same memory map as the source.
    rc = m_api->exec(connection.db, statement.toUtf8().constData(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        // A stop by the callback is reported with its own text and SQLITE_INTERRUPT.
        if (stepping.stopped)
            throw DbError(SQLITE_INTERRUPT, QStringLiteral("The database copy was stopped."),
                          statement);
        connection.fail(rc, QStringLiteral("The database could not be copied"), statement);
    }
    // Cleared before stepping goes out of scope, so the engine keeps no pointer to it.
    m_api->progressHandler(connection.db, 0, nullptr, nullptr);
    // Moves the bytes out of the shared buffer; forget drops the map's reference to that buffer
    // just after.
    return std::move(*output);
}

} // namespace qm
