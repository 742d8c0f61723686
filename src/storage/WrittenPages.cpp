#include "storage/WrittenPages.h"

#include <cstring>
#include <immintrin.h>

namespace qm {

bool WrittenPages::available() {
    static const bool has = __builtin_cpu_supports("sse4.2");
    return has;
}

// Four CRCs side by side: each waits on its own last step only.
__attribute__((target("sse4.2"))) WrittenPages::Check
WrittenPages::checkOf(const unsigned char* data, int size) {
    const int quarter = size / 4;
    quint64 crc[4] = {~0u, ~0u, ~0u, ~0u};
    for (int at = 0; at + 8 <= quarter; at += 8) {
        for (int q = 0; q < 4; ++q) {
            quint64 word = 0;
            std::memcpy(&word, data + q * quarter + at, sizeof word);
            crc[q] = _mm_crc32_u64(crc[q], word);
        }
    }
    return {std::uint32_t(~crc[0]), std::uint32_t(~crc[1]), std::uint32_t(~crc[2]),
            std::uint32_t(~crc[3])};
}

void WrittenPages::note(std::uint32_t page, const Check& check) {
    if (page == 0)
        return;
    if (m_checks.size() < page) {
        m_checks.resize(page);
        m_noted.resize(page, false);
    }
    m_checks[page - 1] = check;
    m_noted[page - 1] = true;
}

bool WrittenPages::noted(std::uint32_t page) const {
    return page >= 1 && page <= m_noted.size() && m_noted[page - 1];
}

bool WrittenPages::matches(std::uint32_t page, const unsigned char* data, int size) const {
    return noted(page) && checkOf(data, size) == m_checks[page - 1];
}

} // namespace qm
