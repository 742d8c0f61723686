#include "core/ReadFully.h"

#include <cerrno>
#include <unistd.h>

namespace qm {

qint64 ReadFully(int fd, void* into, qint64 size, qint64 offset) {
    auto* bytes = static_cast<unsigned char*>(into);
    qint64 done = 0;
    while (done < size) {
        const ssize_t got = ::pread(fd, bytes + done, size_t(size - done), off_t(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

} // namespace qm
