#pragma once

#include <QByteArray>
#include <functional>
#include <thread>

namespace qm {

class FileCipher;

// Runs `work` over [0, count) in contiguous ranges [begin, end), one to each
// of a few threads, and returns when all are done; the first exception one
// of them throws is thrown again here.
void InParallel(qint64 count, const std::function<void(qint64 begin, qint64 end)>& work);

// A buffer of `size` bytes, not yet written, for a whole database image:
// backed by the system's large pages where it allows, so that filling it
// costs a fault per 2 MB instead of one per 4 KB.  Throws std::bad_alloc.
QByteArray ImageBuffer(qsizetype size);
// Asks for large pages behind the part of [data, data + size) they can cover.
void PreferLargePages(void* data, qsizetype size);

// Has the memory behind [data, data + size) made ready on another thread,
// without changing its bytes, so that whoever writes it first finds it there;
// the destructor waits for that thread.  Only a help: without it the memory
// is made ready as it is first written.
class MemoryReady {
public:
    MemoryReady(void* data, qsizetype size);
    ~MemoryReady();
    MemoryReady(const MemoryReady&) = delete;
    MemoryReady& operator=(const MemoryReady&) = delete;

private:
    std::thread m_thread;
};

// Encrypts and signs every page of a plaintext database image in place, as
// the engine writes them, on a few threads: each page under a fresh random
// IV, page 1 beginning with the cipher's salt in place of the plain header's
// first 16 bytes.  The sealed image is handed to `put` on the calling thread,
// in order, a few megabytes of whole pages at a time, each piece as soon as
// it is sealed.  The image must be whole pages of the cipher's size.  Throws
// DbError, or what `put` throws, which stops the sealing.
void SealImage(QByteArray& image, const FileCipher& cipher,
               const std::function<void(const char* data, qsizetype size)>& put);

} // namespace qm
