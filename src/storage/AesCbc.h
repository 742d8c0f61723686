#pragma once

#include "storage/Crc32c.h"

#include <QtGlobal>
#include <array>

namespace qm {

// AES-256 in CBC mode for encrypting several pages at once with the
// processor's AES instructions.  Each block of a chain waits for the one
// before it, so one page at a time leaves the instructions idle most of the
// time; the chains of up to eight pages, each its own IV, are taken a block
// of each at a time.  What it writes is what the crypto library's
// AES-256-CBC writes for the same key, IVs and bytes.
class AesCbcPages {
public:
    // True when the processor has the instructions and they are allowed;
    // otherwise nothing here may be called.
    static bool available();
    // Allows the instructions or not, where the processor has them (a test
    // holds the library's way to the same pages); returns what was allowed
    // before.
    static bool allow(bool allowed);

    explicit AesCbcPages(const std::array<unsigned char, 32>& key);

    static constexpr int kMostAtOnce = 8;
    // Encrypts `count` (1 to kMostAtOnce) runs of `size` bytes (a multiple
    // of 16) in place, run i at `data[i]` from the IV `ivs[i]` (16 bytes).
    void encrypt(unsigned char* const* data, const unsigned char* const* ivs, int count,
                 qsizetype size) const;
    // True when the processor has the CRC-32C instruction as well.
    static bool crcAlong();
    // The same (only where crcAlong()), and into `crcs[i]` the CRC-32C state
    // (crc32c) of each quarter of run i's ciphertext, the quarters `quarter`
    // bytes long (a multiple of 16; the last may run past `size`, its state
    // then over the bytes below `size`).
    void encrypt(unsigned char* const* data, const unsigned char* const* ivs, int count,
                 qsizetype size, crc32c::Quarters* crcs, qsizetype quarter) const;

private:
    alignas(16) std::array<unsigned char, 15 * 16> m_roundKeys{};
};

} // namespace qm
