#include "storage/WrittenPages.h"

#include "storage/FileCipher.h"

#include <cstring>
#include <immintrin.h>

namespace qm {

namespace {

// CRC-32C (the Castagnoli polynomial, reflected) a byte at a time, for a
// processor without the instruction: the same values, only slower.
struct CrcTable {
    std::array<std::uint32_t, 256> entries{};
    constexpr CrcTable() {
        for (std::uint32_t byte = 0; byte < 256; ++byte) {
            std::uint32_t crc = byte;
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc >> 1) ^ (0x82f63b78u & (0u - (crc & 1u)));
            entries[byte] = crc;
        }
    }
};
constexpr CrcTable kCrcTable;

// Four CRCs side by side: each waits on its own last step only.
__attribute__((target("sse4.2"))) WrittenPages::Check checkByInstruction(const unsigned char* data,
                                                                         int size) {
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

} // namespace

WrittenPages::Check WrittenPages::checkBytewise(const unsigned char* data, int size) {
    const int quarter = size / 4;
    Check check{};
    for (int q = 0; q < 4; ++q) {
        std::uint32_t crc = ~0u;
        for (const unsigned char* at = data + q * quarter; at < data + (q + 1) * quarter; ++at)
            crc = (crc >> 8) ^ kCrcTable.entries[(crc ^ *at) & 0xff];
        check[size_t(q)] = ~crc;
    }
    return check;
}

WrittenPages::Check WrittenPages::checkOf(const unsigned char* data, int size) {
    static const bool instruction = __builtin_cpu_supports("sse4.2");
    return instruction ? checkByInstruction(data, size) : checkBytewise(data, size);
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

bool OpenAsWritten(const FileCipher& cipher, const WrittenPages* written, unsigned char* data,
                   std::uint32_t page) {
    if (!written)
        return cipher.openInPlace(data, page);
    if (!written->matches(page, data, cipher.pageSize()))
        return false;
    cipher.openProvedInPlace(data, page);
    return true;
}

void OpenPagesAsWritten(const FileCipher& cipher, const WrittenPages* written, unsigned char* data,
                        const std::uint32_t* pages, qsizetype count, bool* opened) {
    if (!written) {
        cipher.openPagesInPlace(data, pages, count, opened);
        return;
    }
    for (qsizetype i = 0; i < count; ++i)
        opened[i] = OpenAsWritten(cipher, written, data + i * cipher.pageSize(), pages[i]);
}

} // namespace qm
