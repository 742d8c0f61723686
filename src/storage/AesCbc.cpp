#include "storage/AesCbc.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>

// The instructions are x86's: elsewhere available() is false and the
// crypto library's calls encrypt the pages.
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define QM_AES_X86 1
#endif

namespace qm {

namespace {

std::atomic<bool>& allowed() {
    static std::atomic<bool> allowed{true};
    return allowed;
}

} // namespace

bool AesCbcPages::allow(bool allowedNow) {
    return allowed().exchange(allowedNow);
}

#ifdef QM_AES_X86

namespace {

#define QM_AES_TARGET __attribute__((target("aes,sse4.1")))
#define QM_AES_CRC_TARGET __attribute__((target("aes,sse4.1,sse4.2")))

// One step of the AES-256 key schedule: the words of the key `previous`
// (the one two round keys back) folded with `assist`.
QM_AES_TARGET inline __m128i foldKey(__m128i previous, __m128i assist) {
    __m128i shifted = _mm_slli_si128(previous, 4);
    previous = _mm_xor_si128(previous, shifted);
    shifted = _mm_slli_si128(shifted, 4);
    previous = _mm_xor_si128(previous, shifted);
    shifted = _mm_slli_si128(shifted, 4);
    previous = _mm_xor_si128(previous, shifted);
    return _mm_xor_si128(previous, assist);
}

// The next two round keys: the first from the key two back and the last
// one's words turned, substituted and given the round constant `Rcon`; the
// second from the one two back and the new first's words substituted.
template <int Rcon>
QM_AES_TARGET inline void nextPair(__m128i& first, __m128i& second, __m128i* out) {
    first = foldKey(first, _mm_shuffle_epi32(_mm_aeskeygenassist_si128(second, Rcon), 0xff));
    second = foldKey(second, _mm_shuffle_epi32(_mm_aeskeygenassist_si128(first, 0x00), 0xaa));
    out[0] = first;
    out[1] = second;
}

QM_AES_TARGET void expandKey(const unsigned char* key, unsigned char* roundKeys) {
    __m128i keys[15];
    __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(key));
    __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(key + 16));
    keys[0] = first;
    keys[1] = second;
    nextPair<0x01>(first, second, keys + 2);
    nextPair<0x02>(first, second, keys + 4);
    nextPair<0x04>(first, second, keys + 6);
    nextPair<0x08>(first, second, keys + 8);
    nextPair<0x10>(first, second, keys + 10);
    nextPair<0x20>(first, second, keys + 12);
    // The last round key alone.
    keys[14] = foldKey(first, _mm_shuffle_epi32(_mm_aeskeygenassist_si128(second, 0x40), 0xff));
    for (int i = 0; i < 15; ++i)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(roundKeys + 16 * i), keys[i]);
}

// The CRC-32C state of a block of ciphertext, its two halves as the CRC
// takes eight bytes at a time.
QM_AES_CRC_TARGET inline std::uint32_t crcOfBlock(std::uint32_t state, __m128i block) {
#if defined(__x86_64__)
    state = std::uint32_t(_mm_crc32_u64(state, std::uint64_t(_mm_cvtsi128_si64(block))));
    return std::uint32_t(_mm_crc32_u64(state, std::uint64_t(_mm_extract_epi64(block, 1))));
#else
    state = _mm_crc32_u32(state, std::uint32_t(_mm_extract_epi32(block, 0)));
    state = _mm_crc32_u32(state, std::uint32_t(_mm_extract_epi32(block, 1)));
    state = _mm_crc32_u32(state, std::uint32_t(_mm_extract_epi32(block, 2)));
    return _mm_crc32_u32(state, std::uint32_t(_mm_extract_epi32(block, 3)));
#endif
}

// N chains, a block of each at a time: the loops unrolled whole, so that
// the blocks stay in registers and each round's instructions overlap.  With
// Crc, each quarter's CRC state of each chain's ciphertext (quarters of
// `quarter` bytes) is taken as its blocks are made: the CRC's instruction
// runs beside the AES rounds, on the blocks while they are in registers.
template <int N, bool Crc>
QM_AES_CRC_TARGET void encryptChains(unsigned char* const* data, const unsigned char* const* ivs,
                                     qsizetype size, const unsigned char* roundKeys,
                                     crc32c::Quarters* crcs, qsizetype quarter) {
    const auto* keys = reinterpret_cast<const __m128i*>(roundKeys);
    __m128i chain[N];
#pragma GCC unroll 8
    for (int p = 0; p < N; ++p)
        chain[p] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ivs[p]));
    const qsizetype part = Crc ? quarter : size;
    if constexpr (Crc) {
        for (int p = 0; p < N; ++p)
            crcs[p].fill(crc32c::kStart);
    }
    for (qsizetype from = 0; from < size; from += part) {
        const qsizetype to = std::min(size, from + part);
        std::uint32_t crc[N];
#pragma GCC unroll 8
        for (int p = 0; p < N; ++p)
            crc[p] = crc32c::kStart;
        for (qsizetype at = from; at < to; at += 16) {
            __m128i block[N];
            const __m128i first = _mm_load_si128(keys);
#pragma GCC unroll 8
            for (int p = 0; p < N; ++p) {
                const __m128i plain =
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(data[p] + at));
                block[p] = _mm_xor_si128(_mm_xor_si128(plain, chain[p]), first);
            }
#pragma GCC unroll 13
            for (int r = 1; r < 14; ++r) {
                const __m128i key = _mm_load_si128(keys + r);
#pragma GCC unroll 8
                for (int p = 0; p < N; ++p)
                    block[p] = _mm_aesenc_si128(block[p], key);
            }
            const __m128i last = _mm_load_si128(keys + 14);
#pragma GCC unroll 8
            for (int p = 0; p < N; ++p) {
                chain[p] = _mm_aesenclast_si128(block[p], last);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(data[p] + at), chain[p]);
                if constexpr (Crc)
                    crc[p] = crcOfBlock(crc[p], chain[p]);
            }
        }
        if constexpr (Crc) {
#pragma GCC unroll 8
            for (int p = 0; p < N; ++p)
                crcs[p][size_t(from / quarter)] = crc[p];
        }
    }
}

template <bool Crc>
void encryptAll(unsigned char* const* data, const unsigned char* const* ivs, int count,
                qsizetype size, const unsigned char* keys, crc32c::Quarters* crcs,
                qsizetype quarter) {
    while (count > 0) {
        const int now = count >= 8 ? 8 : count >= 4 ? 4 : count >= 2 ? 2 : 1;
        switch (now) {
        case 8:
            encryptChains<8, Crc>(data, ivs, size, keys, crcs, quarter);
            break;
        case 4:
            encryptChains<4, Crc>(data, ivs, size, keys, crcs, quarter);
            break;
        case 2:
            encryptChains<2, Crc>(data, ivs, size, keys, crcs, quarter);
            break;
        default:
            encryptChains<1, Crc>(data, ivs, size, keys, crcs, quarter);
            break;
        }
        data += now;
        ivs += now;
        if (crcs)
            crcs += now;
        count -= now;
    }
}

} // namespace

bool AesCbcPages::available() {
    static const bool has = __builtin_cpu_supports("aes") && __builtin_cpu_supports("sse4.1");
    return has && allowed().load(std::memory_order_relaxed);
}

AesCbcPages::AesCbcPages(const std::array<unsigned char, 32>& key) {
    expandKey(key.data(), m_roundKeys.data());
}

void AesCbcPages::encrypt(unsigned char* const* data, const unsigned char* const* ivs, int count,
                          qsizetype size) const {
    encryptAll<false>(data, ivs, count, size, m_roundKeys.data(), nullptr, size);
}

bool AesCbcPages::crcAlong() {
    static const bool has = __builtin_cpu_supports("sse4.2");
    return has && available();
}

void AesCbcPages::encrypt(unsigned char* const* data, const unsigned char* const* ivs, int count,
                          qsizetype size, crc32c::Quarters* crcs, qsizetype quarter) const {
    encryptAll<true>(data, ivs, count, size, m_roundKeys.data(), crcs, quarter);
}

#else

bool AesCbcPages::available() {
    return false;
}

bool AesCbcPages::crcAlong() {
    return false;
}

// Never made where available() is false.
AesCbcPages::AesCbcPages(const std::array<unsigned char, 32>&) {
    std::abort();
}

void AesCbcPages::encrypt(unsigned char* const*, const unsigned char* const*, int,
                          qsizetype) const {
    std::abort();
}

void AesCbcPages::encrypt(unsigned char* const*, const unsigned char* const*, int, qsizetype,
                          crc32c::Quarters*, qsizetype) const {
    std::abort();
}

#endif

} // namespace qm
