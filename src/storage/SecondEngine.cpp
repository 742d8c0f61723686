#include "storage/SecondEngine.h"

#include "core/DbError.h"
#include "core/Log.h"

#include <dlfcn.h>
#include <sqlite3.h> // the shared types and codes; no call of this header's library is made here

namespace qm {

// The calls made of the second library, found by name in it alone.
struct SecondEngine::Api {
    int (*libversionNumber)();
    int (*openV2)(const char*, sqlite3**, int, const char*);
    int (*closeV2)(sqlite3*);
    int (*exec)(sqlite3*, const char*, int (*)(void*, int, char**, char**), void*, char**);
    const char* (*errmsg)(sqlite3*);
    int (*vfsRegister)(sqlite3_vfs*, int);
    int (*vfsUnregister)(sqlite3_vfs*);
    sqlite3_vfs* (*vfsFind)(const char*);
    void (*progressHandler)(sqlite3*, int, int (*)(void*), void*);
    sqlite3_int64 (*hardHeapLimit)(sqlite3_int64);
};

namespace {

// The first release that writes VACUUM INTO and bounds its heap.
constexpr int kLeastVersion = 3031000;
constexpr char kLibrary[] = "libsqlite3.so.0";

QString& unavailableReason() {
    static QString reason;
    return reason;
}

template <typename Call> bool find(void* library, const char* name, Call& call) {
    call = reinterpret_cast<Call>(dlsym(library, name));
    if (!call)
        unavailableReason() =
            QStringLiteral("the system's SQLite library lacks %1").arg(QString::fromLatin1(name));
    return call != nullptr;
}

// A library loaded into a namespace of its own is refused by the address and
// thread sanitizers' run times, which end the process instead of failing the
// load.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

const SecondEngine::Api* load() {
    if (kSanitized) {
        unavailableReason() = QStringLiteral("the system's SQLite library is not loaded in a "
                                             "build with a sanitizer");
        return nullptr;
    }
    // Loaded already by another library of the process (a plugin, a theme, an
    // input method): its calls would then reach the encrypted engine's
    // symbols, or the other way round, whatever the namespace.
    if (void* loaded = dlopen(kLibrary, RTLD_NOW | RTLD_NOLOAD)) {
        dlclose(loaded);
        unavailableReason() = QStringLiteral("the system's SQLite library was loaded already by "
                                             "another part of the program");
        return nullptr;
    }
    // Its own namespace, its calls bound to itself: the encrypted engine
    // exports the same names.
    void* library = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL | RTLD_DEEPBIND);
    if (!library) {
        const char* why = dlerror();
        unavailableReason() = QStringLiteral("the system's SQLite library was not loaded: %1")
                                  .arg(QString::fromLocal8Bit(why ? why : "unknown reason"));
        return nullptr;
    }
    static SecondEngine::Api api{};
    const bool found = find(library, "sqlite3_libversion_number", api.libversionNumber) &&
                       find(library, "sqlite3_open_v2", api.openV2) &&
                       find(library, "sqlite3_close_v2", api.closeV2) &&
                       find(library, "sqlite3_exec", api.exec) &&
                       find(library, "sqlite3_errmsg", api.errmsg) &&
                       find(library, "sqlite3_vfs_register", api.vfsRegister) &&
                       find(library, "sqlite3_vfs_unregister", api.vfsUnregister) &&
                       find(library, "sqlite3_vfs_find", api.vfsFind) &&
                       find(library, "sqlite3_progress_handler", api.progressHandler) &&
                       find(library, "sqlite3_hard_heap_limit64", api.hardHeapLimit);
    if (found && api.libversionNumber() < kLeastVersion)
        unavailableReason() = QStringLiteral("the system's SQLite library is too old (%1)")
                                  .arg(api.libversionNumber());
    if (!found || api.libversionNumber() < kLeastVersion || !api.vfsFind(nullptr)) {
        if (unavailableReason().isEmpty())
            unavailableReason() =
                QStringLiteral("the system's SQLite library has no file system to lean on");
        dlclose(library);
        return nullptr;
    }
    api.hardHeapLimit(SecondEngine::kHeapLimit);
    // The library stays loaded for the life of the process.
    return &api;
}

struct Stepping {
    const SecondEngine::Steps* steps = nullptr;
    bool stopped = false;

    static int onProgress(void* self) {
        auto* stepping = static_cast<Stepping*>(self);
        // Nothing may cross the engine: an exception stops the copy instead.
        try {
            if ((*stepping->steps)())
                return 0;
        } catch (...) {
        }
        stepping->stopped = true;
        return 1;
    }
};

// A connection of the second engine, and its file system's registration,
// undone on every way out.
class EngineConnection {
public:
    EngineConnection(const SecondEngine::Api& api, sqlite3_vfs* files)
        : m_api(api), m_files(files) {
        if (m_api.vfsRegister(files, 0) != SQLITE_OK)
            throw DbError(SQLITE_CANTOPEN,
                          QStringLiteral("The copy's file system could not be registered."));
    }
    ~EngineConnection() {
        if (db)
            m_api.closeV2(db);
        m_api.vfsUnregister(m_files);
    }
    EngineConnection(const EngineConnection&) = delete;
    EngineConnection& operator=(const EngineConnection&) = delete;

    sqlite3* db = nullptr;

    [[noreturn]] void fail(int rc, const QString& what, const QString& statement = {}) const {
        const QString why = db ? QString::fromUtf8(m_api.errmsg(db)) : QStringLiteral("no memory");
        throw DbError(rc, QStringLiteral("%1: %2.").arg(what, why), statement);
    }

private:
    const SecondEngine::Api& m_api;
    sqlite3_vfs* m_files;
};

} // namespace

const SecondEngine* SecondEngine::get() {
    static const SecondEngine* engine = [] {
        const Api* api = load();
        if (!api)
            Log::write(QStringLiteral("Compaction does without the second engine: %1.")
                           .arg(unavailableReason()));
        return api ? new SecondEngine(api) : nullptr;
    }();
    return engine;
}

QString SecondEngine::unavailable() {
    get();
    return unavailableReason();
}

int SecondEngine::versionNumber() const {
    return m_api->libversionNumber();
}

sqlite3_vfs* SecondEngine::baseVfs() const {
    return m_api->vfsFind(nullptr);
}

std::vector<qint64> SecondEngine::copy(sqlite3_vfs* files, const QByteArray& source,
                                       const QByteArray& target, int pageSize,
                                       const std::vector<QByteArray>& afterwards,
                                       const Steps& steps,
                                       const std::function<void()>& copied) const {
    EngineConnection connection(*m_api, files);
    int rc = m_api->openV2(source.constData(), &connection.db, SQLITE_OPEN_READONLY, files->zName);
    if (rc != SQLITE_OK)
        connection.fail(rc,
                        QStringLiteral("The database could not be opened by the second engine"));
    // Whatever it keeps aside stays in memory; the copy is synced by its
    // owner once whole, not by the engine page by page.
    // (The page size last: changing where temporary storage lives forgets it.)
    const QByteArray settings = "PRAGMA temp_store = MEMORY; PRAGMA main.synchronous = OFF; "
                                "PRAGMA main.page_size = " +
                                QByteArray::number(pageSize);
    rc = m_api->exec(connection.db, settings.constData(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        connection.fail(rc, QStringLiteral("The database could not be read by the second engine"),
                        QString::fromUtf8(settings));
    Stepping stepping;
    if (steps) {
        stepping.steps = &steps;
        m_api->progressHandler(connection.db, 4000, &Stepping::onProgress, &stepping);
    }
    const QString statement =
        QStringLiteral("VACUUM INTO '%1'")
            .arg(QString::fromUtf8(target).replace(QStringLiteral("'"), QStringLiteral("''")));
    rc = m_api->exec(connection.db, statement.toUtf8().constData(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        if (stepping.stopped)
            throw DbError(SQLITE_INTERRUPT, QStringLiteral("The database copy was stopped."),
                          statement);
        connection.fail(rc, QStringLiteral("The database could not be copied"), statement);
    }
    m_api->progressHandler(connection.db, 0, nullptr, nullptr);
    if (copied)
        copied();
    std::vector<qint64> results;
    results.reserve(afterwards.size());
    for (const QByteArray& query : afterwards) {
        struct Answer {
            bool given = false;
            qint64 value = 0;
            static int take(void* self, int columns, char** values, char**) {
                auto* answer = static_cast<Answer*>(self);
                answer->given = columns == 1 && values[0] && !answer->given;
                if (answer->given)
                    answer->value = QByteArray(values[0]).toLongLong(&answer->given);
                return 0;
            }
        } answer;
        rc = m_api->exec(connection.db, query.constData(), &Answer::take, &answer, nullptr);
        if (rc != SQLITE_OK)
            connection.fail(rc,
                            QStringLiteral("The database could not be read by the second engine"),
                            QString::fromUtf8(query));
        if (!answer.given)
            throw DbError(SQLITE_MISMATCH,
                          QStringLiteral("The second engine gave no number for a question of "
                                         "the database."),
                          QString::fromUtf8(query));
        results.push_back(answer.value);
    }
    return results;
}

} // namespace qm
