// utimensat and futimens, defined in the executable so that they stand in
// for the C library's own for every caller; each asks the refusal set by
// RefuseFileTimes before it calls the real one.
#include "FileTimeRefusal.h"

#include <cerrno>
#include <cstdio>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace qm::test {

namespace {

std::function<bool(const char*)>& refusal() {
    static std::function<bool(const char*)> refused;
    return refused;
}

template <typename Fn> Fn real(const char* name) {
    return reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, name));
}

// The path of the open file `fd`, empty when it cannot be had.
std::string pathOf(int fd) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char path[4096];
    const ssize_t length = ::readlink(link, path, sizeof path - 1);
    return length > 0 ? std::string(path, size_t(length)) : std::string();
}

bool refused(const std::string& path) {
    return refusal() && refusal()(path.c_str());
}

} // namespace

void RefuseFileTimes(std::function<bool(const char* path)> refused) {
    refusal() = std::move(refused);
}

} // namespace qm::test

using qm::test::pathOf;
using qm::test::real;
using qm::test::refused;

extern "C" {

int utimensat(int dir, const char* path, const struct timespec times[2], int flags) noexcept {
    static const auto next =
        real<int (*)(int, const char*, const struct timespec*, int)>("utimensat");
    const std::string full =
        path[0] == '/' || dir == AT_FDCWD ? std::string(path) : pathOf(dir) + '/' + path;
    if (refused(full)) {
        errno = EPERM;
        return -1;
    }
    return next(dir, path, times, flags);
}

int futimens(int fd, const struct timespec times[2]) noexcept {
    static const auto next = real<int (*)(int, const struct timespec*)>("futimens");
    if (refused(pathOf(fd))) {
        errno = EPERM;
        return -1;
    }
    return next(fd, times);
}

} // extern "C"
