/*
 * Keeps, for each page number, the CRC-32C quarters that page was last written with, and opens
 * pages by comparing against those quarters. note grows its tables to reach the page number.
 * noted, matches and holds all refuse a page that was never noted. Where no WrittenPages is given,
 * both open functions leave the proof to the cipher's own methods.
 */
#include "storage/WrittenPages.h"

#include "storage/Crc32c.h"
#include "storage/FileCipher.h"

namespace qm {

WrittenPages::Check WrittenPages::checkBytewise(const unsigned char* data, int size) {
    return crc32c::quartersBytewise(data, size);
}

WrittenPages::Check WrittenPages::checkOf(const unsigned char* data, int size) {
    return crc32c::quarters(data, size);
}

void WrittenPages::note(std::uint32_t page, const Check& check) {
    // Page 0 is ignored: numbering starts at 1, and page - 1 would wrap.
    if (page == 0)
        return;
    // Growing fills the gaps with unnoted entries. Noting page 5 first leaves pages 1 to 4 unnoted
    // until they are noted themselves.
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

bool WrittenPages::holds(std::uint32_t page, const Check& check) const {
    return noted(page) && check == m_checks[page - 1];
}

bool OpenAsWritten(const FileCipher& cipher, const WrittenPages* written, unsigned char* data,
                   std::uint32_t page) {
    if (!written)
        return cipher.openInPlace(data, page);
    // A mismatch leaves data untouched; only a matching page is decrypted, through
    // openProvedInPlace.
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
    // Two pages' checks at a time: eight CRCs side by side.
    const int size = cipher.pageSize();
    for (qsizetype i = 0; i < count; i += 2) {
        unsigned char* first = data + i * size;
        // With an odd count, the last page is checked on its own.
        if (i + 1 == count) {
            opened[i] = OpenAsWritten(cipher, written, first, pages[i]);
            break;
        }
        unsigned char* second = first + size;
        WrittenPages::Check checks[2];
        crc32c::quartersOfTwo(first, second, size, checks[0], checks[1]);
        for (int j = 0; j < 2; ++j) {
            // Each page of the pair is judged and opened separately, so one can open while the
            // other stays as it was.
            opened[i + j] = written->holds(pages[i + j], checks[j]);
            if (opened[i + j])
                cipher.openProvedInPlace(data + (i + j) * size, pages[i + j]);
        }
    }
}

} // namespace qm
