/*
 * Computes CRC-32C states either with the SSE4.2 crc32 instruction or with a 256-entry table built
 * at compile time, choosing at run time through byInstruction; both paths give the same values.
 * extend carries a state over any run of bytes. The quarter functions split a buffer into four
 * equal parts and run their CRCs as separate chains, so the instruction's latency overlaps;
 * quartersOfTwo interleaves eight chains. finishQuarters completes quarters whose states already
 * cover the bytes below `done`. Quarter results are inverted; states passed to extend are not.
 */
#include "storage/Crc32c.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define QM_CRC_X86 1
#define QM_CRC_TARGET __attribute__((target("sse4.2")))
#endif

namespace qm::crc32c {

namespace {

// A byte at a time, for a processor without the instruction.
struct Table {
    std::array<std::uint32_t, 256> entries{};
    constexpr Table() {
        for (std::uint32_t byte = 0; byte < 256; ++byte) {
            std::uint32_t crc = byte;
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc >> 1) ^ (0x82f63b78u & (0u - (crc & 1u)));
            entries[byte] = crc;
        }
    }
};
constexpr Table kTable;

std::uint32_t extendBytewise(std::uint32_t state, const unsigned char* data, std::size_t size) {
    for (const unsigned char* at = data; at < data + size; ++at)
        state = (state >> 8) ^ kTable.entries[(state ^ *at) & 0xff];
    return state;
}

#ifdef QM_CRC_X86
// Eight bytes, little-endian as the CRC takes them.
QM_CRC_TARGET inline std::uint32_t word(std::uint32_t state, const unsigned char* at) {
#if defined(__x86_64__)
    std::uint64_t bytes = 0;
    std::memcpy(&bytes, at, sizeof bytes);
    return std::uint32_t(_mm_crc32_u64(state, bytes));
#else
    std::uint32_t low = 0;
    std::uint32_t high = 0;
    std::memcpy(&low, at, 4);
    std::memcpy(&high, at + 4, 4);
    return _mm_crc32_u32(_mm_crc32_u32(state, low), high);
#endif
}

QM_CRC_TARGET std::uint32_t extendByInstruction(std::uint32_t state, const unsigned char* data,
                                                std::size_t size) {
    std::size_t at = 0;
    // Whole 8-byte words first, then the rest a byte at a time: 13 bytes take one word and five
    // single bytes.
    for (; at + 8 <= size; at += 8)
        state = word(state, data + at);
    for (; at < size; ++at)
        state = _mm_crc32_u8(state, data[at]);
    return state;
}

// `Runs` runs of `size` bytes side by side, each in four quarters.
template <int Runs>
QM_CRC_TARGET void quartersByInstruction(const unsigned char* const* data, int size,
                                         Quarters* out) {
    // Only whole 8-byte steps of each quarter are taken, which is why the header asks for a
    // multiple of 32: 4096 bytes give quarters of 1024, 128 words each.
    const int quarter = size / 4;
    std::uint32_t crc[Runs][4];
    for (int r = 0; r < Runs; ++r)
        std::fill(crc[r], crc[r] + 4, kStart);
    // Runs and quarters are the inner loops, so the 4 × Runs chains are independent and each
    // instruction waits only on its own chain's previous step.
    for (int at = 0; at + 8 <= quarter; at += 8) {
        for (int r = 0; r < Runs; ++r) {
            for (int q = 0; q < 4; ++q)
                crc[r][q] = word(crc[r][q], data[r] + q * quarter + at);
        }
    }
    for (int r = 0; r < Runs; ++r) {
        for (int q = 0; q < 4; ++q)
            out[r][size_t(q)] = ~crc[r][q];
    }
}
#endif

} // namespace

bool byInstruction() {
#ifdef QM_CRC_X86
    // Asked of the processor once and kept in a function-local static.
    static const bool has = __builtin_cpu_supports("sse4.2");
    return has;
#else
    return false;
#endif
}

Quarters quartersBytewise(const unsigned char* data, int size) {
    const int quarter = size / 4;
    Quarters out{};
    for (int q = 0; q < 4; ++q)
        out[size_t(q)] = ~extendBytewise(kStart, data + q * quarter, size_t(quarter));
    return out;
}

std::uint32_t extend(std::uint32_t state, const unsigned char* data, std::size_t size) {
#ifdef QM_CRC_X86
    if (byInstruction())
        return extendByInstruction(state, data, size);
#endif
    return extendBytewise(state, data, size);
}

Quarters quarters(const unsigned char* data, int size) {
#ifdef QM_CRC_X86
    if (byInstruction()) {
        Quarters out;
        quartersByInstruction<1>(&data, size, &out);
        return out;
    }
#endif
    return quartersBytewise(data, size);
}

void quartersOfTwo(const unsigned char* first, const unsigned char* second, int size,
                   Quarters& firstQuarters, Quarters& secondQuarters) {
#ifdef QM_CRC_X86
    if (byInstruction()) {
        const unsigned char* data[2] = {first, second};
        Quarters out[2];
        quartersByInstruction<2>(data, size, out);
        firstQuarters = out[0];
        secondQuarters = out[1];
        return;
    }
#endif
    firstQuarters = quartersBytewise(first, size);
    secondQuarters = quartersBytewise(second, size);
}

Quarters finishQuarters(const Quarters& states, const unsigned char* data, int done, int size) {
    const int quarter = size / 4;
    Quarters out{};
    for (int q = 0; q < 4; ++q) {
        // Resumes each quarter where its state stops: with size 4096 and done 1500, quarter 0 is
        // only inverted, quarter 1 continues from 1500 to 2048, and quarters 2 and 3 run whole.
        const int begin = std::max(q * quarter, done);
        const int end = (q + 1) * quarter;
        std::uint32_t state = states[size_t(q)];
        if (begin < end)
            state = extend(state, data + begin, size_t(end - begin));
        out[size_t(q)] = ~state;
    }
    return out;
}

} // namespace qm::crc32c
