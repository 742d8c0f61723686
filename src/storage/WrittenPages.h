#pragma once

#include <QtGlobal>
#include <array>
#include <cstdint>
#include <vector>

namespace qm {

class FileCipher;

// What each page of a file was written as: the CRC-32C of each quarter of
// its bytes (on the processor's own instruction where it has one).  A page
// read back that matches is the page last written there, byte for byte,
// whatever a disk that loses, tears, repeats or misplaces a write would have
// left there (a page of another file encrypted with the same key included),
// at a small part of the cost of proving it again by its HMAC.  Pages are
// noted one writer at a time; read once the writing is over.
class WrittenPages {
public:
    using Check = std::array<std::uint32_t, 4>;
    // The check of `size` bytes (a multiple of 32).
    static Check checkOf(const unsigned char* data, int size);
    // The same a byte at a time, as a processor without the instruction
    // makes it.
    static Check checkBytewise(const unsigned char* data, int size);

    // `page` (numbered from 1) is written as bytes of this check; a page
    // written again is noted again.
    void note(std::uint32_t page, const Check& check);
    // True when `page` was noted.
    bool noted(std::uint32_t page) const;
    // True when `data` is what `page` was last noted as.
    bool matches(std::uint32_t page, const unsigned char* data, int size) const;
    // The same for bytes whose check is `check`.
    bool holds(std::uint32_t page, const Check& check) const;

private:
    std::vector<Check> m_checks; // by page number - 1
    std::vector<bool> m_noted;
};

// Proves `data` (page `page` laid out as the file holds it) and decrypts it
// where it lies, as FileCipher::openInPlace does, but by what `written` last
// noted there where it is given (a file the program has just written, on
// which a page of another file of the same key would prove by its HMAC just
// as well); false, the page left as it was, when it does not prove.
bool OpenAsWritten(const FileCipher& cipher, const WrittenPages* written, unsigned char* data,
                   std::uint32_t page);
// The same for `count` pages laid out one after another from `data`, page i
// numbered `pages[i]`, whether it proved into `opened[i]`
// (FileCipher::openPagesInPlace where `written` is null).
void OpenPagesAsWritten(const FileCipher& cipher, const WrittenPages* written, unsigned char* data,
                        const std::uint32_t* pages, qsizetype count, bool* opened);

} // namespace qm
