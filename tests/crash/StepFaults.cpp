// The C library's file-writing calls, defined in the executable so that they
// stand in for the library's own for every caller (SQLite and Qt included: the
// executable exports them).  Each counts a step and then calls the real one.
// Writes count only on regular files, so messages to a terminal or pipe do not.
#include "StepFaults.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <functional>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace qm::crash {

namespace {

// Intercepts file writes, truncations, syncs, renames, links, unlinks and copies. Once armed, each
// is counted as a step, and at one chosen step the process is killed or the call fails with EIO.
// armFault resets the counter and picks the step and fault; disarmFault stops counting and returns
// how many steps ran. Callbacks and an errno can separately fail reads, renames and links, with or
// without arming. Each wrapper resolves the library's definition through dlsym once and keeps it
// in a function-local static.
std::atomic<bool> g_armed{false};
std::function<void(const char*, const char*)> g_renameWatch;
std::function<bool(const char*, off_t)> g_readFaults;
std::function<bool(const char*, const char*)> g_renameFaults;
// Counting starts at 1 after arming: the first counted call is step 1.
std::atomic<long> g_steps{0};
// Zero lets links through; any other value is returned as errno.
std::atomic<int> g_linkRefusal{0};
// Steps start at 1, so armFault(0, ...) counts every step without faulting.
long g_faultAt = 0;
Fault g_fault = Fault::Kill;

// A failed fstat counts as not regular, so the call goes uncounted straight to the real function.
bool isRegularFile(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

// True when this step is to fail.  A kill never returns.  With
// QUILLMERE_CRASH_TRACE set, each step is named on standard error.
bool takeStep(const char* call) {
    // Unarmed calls are neither counted nor traced.
    if (!g_armed.load())
        return false;
    const long step = ++g_steps;
    // Read once, at the first armed step.
    static const bool trace = std::getenv("QUILLMERE_CRASH_TRACE") != nullptr;
    if (trace)
        std::fprintf(stderr, "step %ld: %s\n", step, call);
    // Only exactly the chosen step faults; later steps keep counting and pass through.
    if (step != g_faultAt)
        return false;
    // SIGKILL cannot be caught, so no handler, destructor or buffered flush runs after it.
    if (g_fault == Fault::Kill)
        ::raise(SIGKILL);
    // Any other fault sets EIO and the wrapper returns its failure value without calling the
    // library.
    errno = EIO;
    return true;
}

// RTLD_NEXT skips this executable's definition and finds the next one in lookup order, the C
// library's.
template <typename Fn> Fn real(const char* name) {
    return reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, name));
}

} // namespace

// g_armed is set last, after the counter, step and fault are in place.
void armFault(long step, Fault fault) {
    g_steps = 0;
    g_faultAt = step;
    g_fault = fault;
    g_armed = true;
}

// The count includes the faulted step when the fault did not kill.
long disarmFault() {
    g_armed = false;
    return g_steps.load();
}

// An empty function turns the watch off; the watch runs whether or not a fault is armed.
void watchRenames(std::function<void(const char* from, const char* to)> watch) {
    g_renameWatch = std::move(watch);
}

void failRenames(std::function<bool(const char* from, const char* to)> fails) {
    g_renameFaults = std::move(fails);
}

// Passing 0 lets links through again.
void refuseLinks(int error) {
    g_linkRefusal = error;
}

void failReads(std::function<bool(const char* path, off_t offset)> fails) {
    g_readFaults = std::move(fails);
}

namespace {

// Watches the rename; true when it is to fail.
bool watchRename(const char* from, const char* to) {
    if (g_renameWatch)
        g_renameWatch(from, to);
    // A rename failed here returns before the wrappers' QM_STEP, so it is never counted.
    if (!g_renameFaults || !g_renameFaults(from, to))
        return false;
    errno = EIO;
    return true;
}

// True when the read of `fd` at `offset` is to fail.
bool readFails(int fd, off_t offset) {
    if (!g_readFaults || !isRegularFile(fd))
        return false;
    // The descriptor's path is taken from its /proc/self/fd link.
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char path[4096];
    // readlink writes no terminator, so one byte is kept for it; a link that cannot be read lets
    // the read through.
    const ssize_t length = ::readlink(link, path, sizeof path - 1);
    if (length <= 0)
        return false;
    path[length] = '\0';
    if (!g_readFaults(path, offset))
        return false;
    errno = EIO;
    return true;
}

} // namespace

} // namespace qm::crash

using qm::crash::isRegularFile;
using qm::crash::readFails;
using qm::crash::real;
using qm::crash::takeStep;
using qm::crash::watchRename;

// Counts only descriptors on regular files; __func__ names the wrapper in the trace.
#define QM_STEP_ON_FILE(fd, failed)                                                                \
    if (isRegularFile(fd) && takeStep(__func__))                                                   \
    return failed
// Counts whatever the descriptor or path refers to.
#define QM_STEP(failed)                                                                            \
    if (takeStep(__func__))                                                                        \
    return failed

extern "C" {

// The static lookup runs on the first call only.
ssize_t write(int fd, const void* buffer, size_t count) {
    static const auto next = real<ssize_t (*)(int, const void*, size_t)>("write");
    QM_STEP_ON_FILE(fd, -1);
    return next(fd, buffer, count);
}

ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset) {
    static const auto next = real<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    QM_STEP_ON_FILE(fd, -1);
    return next(fd, buffer, count, offset);
}

// The 64-bit-offset names are wrapped too, so callers using them are counted as well.
ssize_t pwrite64(int fd, const void* buffer, size_t count, off64_t offset) {
    static const auto next = real<ssize_t (*)(int, const void*, size_t, off64_t)>("pwrite64");
    QM_STEP_ON_FILE(fd, -1);
    return next(fd, buffer, count, offset);
}

ssize_t writev(int fd, const struct iovec* parts, int count) {
    static const auto next = real<ssize_t (*)(int, const struct iovec*, int)>("writev");
    QM_STEP_ON_FILE(fd, -1);
    return next(fd, parts, count);
}

// Truncation counts on any descriptor, not only regular files.
int ftruncate(int fd, off_t length) {
    static const auto next = real<int (*)(int, off_t)>("ftruncate");
    QM_STEP(-1);
    return next(fd, length);
}

int ftruncate64(int fd, off64_t length) {
    static const auto next = real<int (*)(int, off64_t)>("ftruncate64");
    QM_STEP(-1);
    return next(fd, length);
}

// A sync is a step, but it does not wait for the disk: a killed process
// leaves its written data with the system whether it synced or not, and the
// runs would otherwise spend most of their time waiting.
int fsync(int fd) {
    QM_STEP(-1);
    // A negative descriptor gets EBADF; any other reports success without touching the disk.
    return fd >= 0 ? 0 : (errno = EBADF, -1);
}

int fdatasync(int fd) {
    QM_STEP(-1);
    return fd >= 0 ? 0 : (errno = EBADF, -1);
}

// Reads are never steps; they fail only through failReads.
ssize_t pread(int fd, void* buffer, size_t count, off_t offset) {
    static const auto next = real<ssize_t (*)(int, void*, size_t, off_t)>("pread");
    if (readFails(fd, offset))
        return -1;
    return next(fd, buffer, count, offset);
}

ssize_t pread64(int fd, void* buffer, size_t count, off64_t offset) {
    static const auto next = real<ssize_t (*)(int, void*, size_t, off64_t)>("pread64");
    if (readFails(fd, offset))
        return -1;
    return next(fd, buffer, count, offset);
}

// The watch and its failure come before the step.
int rename(const char* from, const char* to) noexcept {
    static const auto next = real<int (*)(const char*, const char*)>("rename");
    if (watchRename(from, to))
        return -1;
    QM_STEP(-1);
    return next(from, to);
}

int renameat(int fromDir, const char* from, int toDir, const char* to) noexcept {
    static const auto next = real<int (*)(int, const char*, int, const char*)>("renameat");
    if (watchRename(from, to))
        return -1;
    QM_STEP(-1);
    return next(fromDir, from, toDir, to);
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) noexcept {
    static const auto next =
        real<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
    if (watchRename(from, to))
        return -1;
    QM_STEP(-1);
    return next(fromDir, from, toDir, to, flags);
}

int link(const char* from, const char* to) noexcept {
    static const auto next = real<int (*)(const char*, const char*)>("link");
    // The step is taken before the refusal, so a refused link is still counted.
    QM_STEP(-1);
    if (const int refused = qm::crash::g_linkRefusal.load()) {
        errno = refused;
        return -1;
    }
    return next(from, to);
}

int linkat(int fromDir, const char* from, int toDir, const char* to, int flags) noexcept {
    static const auto next = real<int (*)(int, const char*, int, const char*, int)>("linkat");
    QM_STEP(-1);
    if (const int refused = qm::crash::g_linkRefusal.load()) {
        errno = refused;
        return -1;
    }
    return next(fromDir, from, toDir, to, flags);
}

int unlink(const char* path) noexcept {
    static const auto next = real<int (*)(const char*)>("unlink");
    // Each unlink or remove is a step, whatever the path names.
    QM_STEP(-1);
    return next(path);
}

int unlinkat(int dir, const char* path, int flags) noexcept {
    static const auto next = real<int (*)(int, const char*, int)>("unlinkat");
    QM_STEP(-1);
    return next(dir, path, flags);
}

int remove(const char* path) noexcept {
    static const auto next = real<int (*)(const char*)>("remove");
    QM_STEP(-1);
    return next(path);
}

// Counted by the destination descriptor only.
ssize_t sendfile(int out, int in, off_t* offset, size_t count) noexcept {
    static const auto next = real<ssize_t (*)(int, int, off_t*, size_t)>("sendfile");
    QM_STEP_ON_FILE(out, -1);
    return next(out, in, offset, count);
}

ssize_t copy_file_range(int in, off64_t* inOffset, int out, off64_t* outOffset, size_t count,
                        unsigned flags) {
    static const auto next =
        real<ssize_t (*)(int, off64_t*, int, off64_t*, size_t, unsigned)>("copy_file_range");
    // As with sendfile, only a regular-file destination counts.
    QM_STEP_ON_FILE(out, -1);
    return next(in, inOffset, out, outOffset, count, flags);
}

} // extern "C"
