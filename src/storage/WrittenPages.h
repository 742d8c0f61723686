#pragma once

#include <QtGlobal>
#include <array>
#include <cstdint>
#include <vector>

namespace qm {

// What each page of a file was written as: the CRC-32C of each quarter of
// its bytes, made on the processor's own instruction.  A page read back that
// matches is the page written, byte for byte, whatever a disk that loses,
// tears or misplaces a write would have left there, at a small part of the
// cost of proving it again by its HMAC.  Pages are noted one writer at a
// time; read once the writing is over.
class WrittenPages {
public:
    // True when the processor has the instruction; otherwise nothing is
    // noted and every page is proved by its HMAC.
    static bool available();

    using Check = std::array<std::uint32_t, 4>;
    // The check of `size` bytes (a multiple of 32).
    static Check checkOf(const unsigned char* data, int size);

    // `page` (numbered from 1) is written as bytes of this check; a page
    // written again is noted again.
    void note(std::uint32_t page, const Check& check);
    // True when `page` was noted.
    bool noted(std::uint32_t page) const;
    // True when `data` is what `page` was last noted as.
    bool matches(std::uint32_t page, const unsigned char* data, int size) const;

private:
    std::vector<Check> m_checks; // by page number - 1
    std::vector<bool> m_noted;
};

} // namespace qm
