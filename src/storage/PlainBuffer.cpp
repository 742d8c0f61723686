#include "storage/PlainBuffer.h"

#include <new>
#include <sys/mman.h>
#include <utility>

namespace qm {

PlainBuffer::PlainBuffer(qsizetype size) {
    if (size <= 0)
        return;
    // Reserved, not yet taken: the system gives each page as it is first written.
    void* data = ::mmap(nullptr, size_t(size), PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (data == MAP_FAILED)
        throw std::bad_alloc();
    ::madvise(data, size_t(size), MADV_DONTDUMP);
    m_data = static_cast<unsigned char*>(data);
    m_size = size;
}

void PlainBuffer::preferLargePages() {
    // Only a hint: refused, the buffer is as good.
    if (m_data)
        ::madvise(m_data, size_t(m_size), MADV_HUGEPAGE);
}

PlainBuffer::~PlainBuffer() {
    if (m_data)
        ::munmap(m_data, size_t(m_size));
}

PlainBuffer::PlainBuffer(PlainBuffer&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0)) {}

PlainBuffer& PlainBuffer::operator=(PlainBuffer&& other) noexcept {
    if (this != &other) {
        if (m_data)
            ::munmap(m_data, size_t(m_size));
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
    }
    return *this;
}

} // namespace qm
