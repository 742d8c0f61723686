#include "core/AddressSpace.h"

#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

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

} // namespace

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

} // namespace qm
