#include "core/AddressSpace.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <new>
#include <pthread.h>
#include <semaphore>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace qm {

namespace {

// The pages mapped now, the first figure of /proc/self/statm; -1 unknown.
qint64 mappedPages() {
    std::FILE* statm = std::fopen("/proc/self/statm", "re");
    if (!statm)
        return -1;
    long long pages = -1;
    if (std::fscanf(statm, "%lld", &pages) != 1)
        pages = -1;
    std::fclose(statm);
    return pages;
}

// A figure of /proc/self/status, as "Threads:"; -1 unknown.
qint64 statusFigure(const char* name) {
    std::FILE* status = std::fopen("/proc/self/status", "re");
    if (!status)
        return -1;
    char line[256];
    long long figure = -1;
    const std::size_t length = std::strlen(name);
    while (std::fgets(line, sizeof line, status)) {
        if (std::strncmp(line, name, length) == 0) {
            figure = std::strtoll(line + length, nullptr, 10);
            break;
        }
    }
    std::fclose(status);
    return figure;
}

// The malloc arenas the C library has made, the main one too; -1 unknown.
int mallocArenas() {
    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* report = open_memstream(&text, &size);
    if (!report)
        return -1;
    const bool told = malloc_info(0, report) == 0;
    std::fclose(report);
    int arenas = 0;
    for (const char* at = text; told && (at = std::strstr(at, "<heap nr=")); ++at)
        ++arenas;
    std::free(text);
    return told ? arenas : -1;
}

constexpr qint64 kArenaBytes = qint64(64) << 20;

std::atomic<int>& arenaLimit() {
    // The C library's own: eight for each processor.
    static std::atomic<int> limit{0};
    return limit;
}

} // namespace

void ShareOneMallocArena() {
    if (mallopt(M_ARENA_MAX, 1) == 1)
        arenaLimit().store(1);
}

qint64 NewArenaBytes(int threads) {
    if (threads <= 0)
        return 0;
    const int arenas = mallocArenas();
    const qint64 running = statusFigure("Threads:");
    if (arenas < 0 || running < 0)
        return threads * kArenaBytes;
    int limit = arenaLimit().load();
    if (limit == 0)
        limit = 8 * int(qMax(1L, ::sysconf(_SC_NPROCESSORS_ONLN)));
    // An arena whose thread ended is taken again before one is made; each
    // running thread is taken to hold one.
    const qint64 idle = qMax<qint64>(0, arenas - running);
    const qint64 made = qMin<qint64>(qMax<qint64>(0, threads - idle), qMax(0, limit - arenas));
    return made * kArenaBytes;
}

qint64 AddressSpaceLeft() {
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return -1;
    const qint64 pages = mappedPages();
    const long pageBytes = ::sysconf(_SC_PAGESIZE);
    if (pages < 0 || pageBytes <= 0)
        return -1;
    const qint64 mapped = pages * pageBytes;
    const qint64 allowed = qint64(qMin<rlim_t>(limit.rlim_cur, rlim_t(Q_INT64_C(1) << 62)));
    return allowed > mapped ? allowed - mapped : 0;
}

namespace {

// Each probing thread waits until the last one has been made: the stacks are
// all mapped at one time, as the threads of a start are.
void* waitForRelease(void* release) {
    static_cast<std::counting_semaphore<>*>(release)->acquire();
    return nullptr;
}

} // namespace

bool CanStartThreads(int count, std::size_t stackBytes) {
    std::vector<pthread_t> threads;
    try {
        threads.reserve(std::size_t(qMax(0, count)));
    } catch (const std::bad_alloc&) {
        return false;
    }
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
        return false;
    bool made = pthread_attr_setstacksize(&attributes, stackBytes) == 0;
    std::counting_semaphore<> release(0);
    for (int i = 0; made && i < count; ++i) {
        pthread_t thread;
        made = pthread_create(&thread, &attributes, &waitForRelease, &release) == 0;
        if (made)
            threads.push_back(thread);
    }
    pthread_attr_destroy(&attributes);
    release.release(std::ptrdiff_t(threads.size()));
    for (const pthread_t thread : threads)
        pthread_join(thread, nullptr);
    return made;
}

std::size_t DefaultThreadStackBytes() {
    pthread_attr_t attributes;
    std::size_t bytes = 0;
    if (pthread_getattr_default_np(&attributes) == 0) {
        if (pthread_attr_getstacksize(&attributes, &bytes) != 0)
            bytes = 0;
        pthread_attr_destroy(&attributes);
    }
    // The C library's own default where it cannot be told.
    return bytes > 0 ? bytes : std::size_t(8) << 20;
}

bool AddressSpaceReserve::hold(std::size_t bytes) {
    release();
    void* start =
        ::mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (start == MAP_FAILED)
        return false;
    m_start = start;
    m_bytes = bytes;
    return true;
}

void AddressSpaceReserve::release() {
    // Unmapping a mapping of its own cannot fail.
    if (m_start)
        ::munmap(m_start, m_bytes);
    m_start = nullptr;
    m_bytes = 0;
}

bool SetDefaultThreadStackBytes(std::size_t bytes) {
    pthread_attr_t attributes;
    if (pthread_getattr_default_np(&attributes) != 0)
        return false;
    const bool set = pthread_attr_setstacksize(&attributes, bytes) == 0 &&
                     pthread_setattr_default_np(&attributes) == 0;
    pthread_attr_destroy(&attributes);
    return set;
}

} // namespace qm
